#!/usr/bin/env bash
# Builds the fuzz targets (build/fuzz: clang with libFuzzer, sanitizers
# on) and runs each one on a copy of its checked-in corpus for a bounded
# time, all five at once; fails on any finding (a crash, a leak, a broken
# rule, a timeout), among them any input of the corpus that fails again.
# SEPATEXT_FUZZ_SECONDS sets each target's time (30). What a run found is
# kept in build/fuzz/run/TARGET/findings, its log beside it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bdir=$top/build/fuzz
seconds=${SEPATEXT_FUZZ_SECONDS:-30}
jobs=$(nproc 2>/dev/null || echo 2)
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
if [ ! -f "$bdir/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$bdir" "${gen[@]}" -DCMAKE_TOOLCHAIN_FILE="$top/tests/fuzz/clang-i686.cmake" \
        -DSEPATEXT_FUZZ=ON -DSEPATEXT_TESTS=OFF >/dev/null
fi
cmake --build "$bdir" -j "$jobs" --target fuzz_targets

targets=(recognize read map write threads)
pids=()
for t in "${targets[@]}"; do
    work=$bdir/run/$t
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/findings"
    # New inputs go to the copy; the checked-in corpus is only read.
    (cd "$work" && exec "$bdir/fuzz_$t" -max_total_time="$seconds" -max_len=70000 -timeout=30 \
        -rss_limit_mb=2048 -dict="$top/tests/fuzz/sepatext.dict" -artifact_prefix="$work/findings/" \
        -print_final_stats=1 "$work/corpus" "$top/tests/fuzz/corpus/$t") >"$work/log.txt" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    log=$bdir/run/$t/log.txt
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
        echo "fuzz_$t: $runs runs, $rate per second, $cov"
    else
        echo "fuzz_$t: FOUND A FAULT (log: $log)"
        grep -E 'fuzz check failed|ERROR|SUMMARY|Test unit written' "$log" | head -20 || true
        status=1
    fi
done
exit $status
