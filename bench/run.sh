#!/usr/bin/env bash
# Runs the benchmarks: builds the engine and the bench programs in a Release
# build of their own (build/bench, or BENCH_BUILD_DIR), generates the data in
# a temporary folder, times the engine's import and export protocols beside
# the Rust csv crate, libcsv and Python's csv module, prints the table and
# removes the data. The Rust program (bench/rust) is built offline from the
# crate sources Debian installs (librust-csv-dev).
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

# The Rust peer: cargo and the csv crate's sources from Debian when missing.
rust_need=()
command -v cargo >/dev/null 2>&1 || rust_need+=(cargo)
[ -d /usr/share/cargo/registry ] && ls -d /usr/share/cargo/registry/csv-1.* >/dev/null 2>&1 ||
    rust_need+=(librust-csv-dev)
if [ ${#rust_need[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
        "${rust_need[@]}" >/dev/null
fi
(cd "$top/bench/rust" && cargo build --release --offline --quiet --target-dir "$bdir/rust")
rust=$bdir/rust/release/bench-csv-rust

work=$(mktemp -d "${TMPDIR:-/tmp}/sepatext-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$top/bench/harness.py" --bin "$bdir/bench" --engine "$bdir/libsepatext.so" \
    --rust "$rust" --work "$work" "$@"
