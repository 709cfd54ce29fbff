#!/usr/bin/env bash
# Runs the benchmark of the sepatext command (bench/host_bench.py): builds
# the command and the engine for Linux in a build of their own
# (build/bench-host, or BENCH_HOST_BUILD_DIR), installs the peers miller and
# csvkit from Debian when they are missing, writes the data into a
# temporary folder, prints the table and removes the data.
# Extra arguments go to bench/host_bench.py (e.g. --reps 1, --bytes 1e8,
# --no-peers).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"

bdir=${BENCH_HOST_BUILD_DIR:-$top/build/bench-host}
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
# The project's own build type (-O2), the one the tests run.
cmake -S "$top" -B "$bdir" "${gen[@]}" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/posix-i686.cmake" \
    -DSEPATEXT_TESTS=OFF >/dev/null
cmake --build "$bdir" --target sepatext -j "$(( $(nproc 2>/dev/null || echo 2) / 2 + 1 ))" >/dev/null

need=()
command -v mlr >/dev/null 2>&1 || need+=(miller)
command -v csvformat >/dev/null 2>&1 || need+=(csvkit)
if [ ${#need[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
        "${need[@]}" >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/sepatext-host-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$top/bench/host_bench.py" --sepatext "$bdir/sepatext" --work "$work" "$@"
