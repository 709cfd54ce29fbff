#!/usr/bin/env bash
# Runs the benchmarks: builds the engine and the bench programs in a Release
# build of their own (build/bench, or BENCH_BUILD_DIR), generates the data in
# a temporary folder, times the engine's import and export protocols beside
# libcsv and Python's csv module, prints the table and removes the data.
# Extra arguments go to bench/harness.py (e.g. --reps 1).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"

bdir=${BENCH_BUILD_DIR:-$top/build/bench}
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
# Configured every time, so that a libcsv installed since is found.
cmake -S "$top" -B "$bdir" "${gen[@]}" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/posix-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DSEPATEXT_TESTS=OFF -USEPATEXT_HAVE_LIBCSV >/dev/null
cmake --build "$bdir" --target bench_programs -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/sepatext-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$top/bench/harness.py" --bin "$bdir/bench" --engine "$bdir/libsepatext.so" \
    --work "$work" "$@"
