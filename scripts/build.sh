#!/usr/bin/env bash
# Configures and builds both targets: build/posix (32-bit Linux) and
# build/win32 (32-bit Windows, cross-compiled). Extra arguments go to the
# configure step of both.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
for target in posix win32; do
    case $target in
        posix) tc=$top/cmake/posix-i686.cmake ;;
        win32) tc=$top/cmake/mingw-i686.cmake ;;
    esac
    bdir=$top/build/$target
    if [ ! -f "$bdir/CMakeCache.txt" ]; then
        cmake -S "$top" -B "$bdir" "${gen[@]}" -DCMAKE_TOOLCHAIN_FILE="$tc" "$@" >/dev/null
    fi
    cmake --build "$bdir" -j "$jobs"
done
