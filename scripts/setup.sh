#!/usr/bin/env bash
# Installs what the builds and tests need on a Debian machine, when it is
# missing: the i386 architecture, g++ multilib, the mingw-w64 i686 cross
# compiler, wine32, the GoogleTest sources, CMake, Ninja, Python 3, libcsv,
# clang with its i386 runtime (libFuzzer and the sanitizers, for the fuzz
# targets) and the ja_JP.UTF-8 locale. Safe to run again; does nothing when
# all is there.
set -euo pipefail

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have_cmd cmake || need+=(cmake)
have_cmd python3 || need+=(python3)
have_cmd i686-w64-mingw32-g++ || need+=(g++-mingw-w64-i686)
have_pkg g++-multilib || need+=(g++-multilib)
have_pkg wine32:i386 || need+=(wine wine32:i386)
have_cmd wine || need+=(wine)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
have_pkg libcsv-dev:i386 || need+=(libcsv-dev:i386)
have_pkg locales || need+=(locales)
have_cmd ninja || need+=(ninja-build)
# The fuzz targets: clang, and libFuzzer for i386, which Debian ships in
# libclang-rt-N-dev (pulled in by libclang-rt-dev).
have_cmd clang || need+=(clang)
fuzzer_rt() {
    local dir
    dir=$(clang -m32 -print-runtime-dir 2>/dev/null) && [ -f "$dir/libclang_rt.fuzzer-i386.a" ]
}
have_cmd clang && fuzzer_rt || need+=(libclang-rt-dev)

if [ ${#need[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $SUDO dpkg --add-architecture i386
    fi
    echo "setup: installing ${need[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# Wine takes its ANSI code page from the locale: ja_JP.UTF-8 gives 932.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    if [ -f /etc/locale.gen ]; then
        $SUDO sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
        $SUDO locale-gen >/dev/null 2>&1 || true
    fi
fi
