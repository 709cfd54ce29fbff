#!/usr/bin/env bash
# Runs the benchmarks: builds the engine and the bench programs in a Release
# build of their own (build/bench, or BENCH_BUILD_DIR), generates the data in
# a temporary folder, times the engine's import and export protocols beside
# the Rust csv crate, libcsv, Python's csv module, DuckDB and Polars, prints
# the table and removes the data. The Rust program (bench/rust) is built
# offline from the crate sources Debian installs (librust-csv-dev); DuckDB
# and Polars come from the npm registry, installed under the build folder
# when missing. The engine of today (BENCH_TODAY, a revision: the last
# engine of one thread only; "none" leaves it out) is built from that
# revision's sources beside it, so that one thread is compared with it in
# the same run.
# Extra arguments go to bench/harness.py (e.g. --reps 1).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"

bdir=${BENCH_BUILD_DIR:-$top/build/bench}
today_rev=${BENCH_TODAY:-1bfbaf19d68c06f41a684400876eae41deec7b60}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 6 ] || jobs=6 # the machine is shared with other builds
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
# Configured every time, so that a libcsv installed since is found.
cmake -S "$top" -B "$bdir" "${gen[@]}" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/posix-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DSEPATEXT_TESTS=OFF -USEPATEXT_HAVE_LIBCSV >/dev/null
cmake --build "$bdir" --target bench_programs -j "$jobs" >/dev/null

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
apt_install() {
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

# The Rust peer: cargo and the csv crate's sources from Debian when missing.
rust_need=()
command -v cargo >/dev/null 2>&1 || rust_need+=(cargo)
[ -d /usr/share/cargo/registry ] && ls -d /usr/share/cargo/registry/csv-1.* >/dev/null 2>&1 ||
    rust_need+=(librust-csv-dev)
[ ${#rust_need[@]} -eq 0 ] || apt_install "${rust_need[@]}"
(cd "$top/bench/rust" && cargo build --release --offline --quiet --target-dir "$bdir/rust")
rust=$bdir/rust/release/bench-csv-rust

# DuckDB and Polars from the npm registry, at the versions named here, into
# a folder of the build (never into the sources). npm leaves out Polars's
# native part on Node.js 20, whose version its package does not list, so
# it is named itself; it runs there as it is.
peers=$bdir/npm
node_peers=()
case $(uname -m) in
    x86_64) polars_native=nodejs-polars-linux-x64-gnu@0.25.2 ;;
    aarch64) polars_native=nodejs-polars-linux-arm64-gnu@0.25.2 ;;
    *) polars_native="" ;;
esac
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    apt_install nodejs npm || true
fi
if command -v npm >/dev/null 2>&1; then
    want=(@duckdb/node-api@1.5.6-r.1 nodejs-polars@0.25.2 $polars_native)
    have=yes
    for p in "${want[@]}"; do
        name=${p%@*}
        [ -d "$peers/node_modules/$name" ] || have=no
    done
    if [ $have = no ]; then
        mkdir -p "$peers"
        [ -f "$peers/package.json" ] || echo '{"private": true}' >"$peers/package.json"
        (cd "$peers" && npm install --no-audit --no-fund --save-exact --loglevel=error \
            "${want[@]}" >/dev/null 2>&1) ||
            echo "bench: DuckDB and Polars could not be installed with npm; left out" >&2
    fi
    [ -d "$peers/node_modules" ] && node_peers=(--node-modules "$peers/node_modules")
fi

# The engine of today, from its revision's sources.
today=()
if [ "$today_rev" != none ]; then
    if rev=$(git -C "$top" rev-parse --verify --quiet "$today_rev^{commit}"); then
        tdir=$bdir/today-${rev:0:12}
        if [ ! -f "$tdir/build/libsepatext.so" ]; then
            rm -rf "$tdir" && mkdir -p "$tdir/src"
            git -C "$top" archive "$rev" | tar -x -C "$tdir/src"
            cmake -S "$tdir/src" -B "$tdir/build" "${gen[@]}" \
                -DCMAKE_TOOLCHAIN_FILE="$tdir/src/cmake/posix-i686.cmake" \
                -DCMAKE_BUILD_TYPE=Release -DSEPATEXT_TESTS=OFF >/dev/null
            cmake --build "$tdir/build" --target sepatext_engine -j "$jobs" >/dev/null
        fi
        today=(--today "$tdir/build/libsepatext.so")
    else
        echo "bench: revision $today_rev is not here; today's engine left out" >&2
    fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/sepatext-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$top/bench/harness.py" --bin "$bdir/bench" --engine "$bdir/libsepatext.so" \
    --rust "$rust" "${today[@]}" "${node_peers[@]}" --work "$work" "$@"
