#!/bin/sh
# Runs a program on the first N processors this one may use (taskset), for
# the tests of the processor count: on_cpus.sh N PROGRAM [ARGS...]. Exits
# 77 (the entry is skipped) when fewer than N processors are there.
n=$1
shift
list=$(taskset -cp $$ 2>/dev/null | sed 's/.*: *//')
cpus=$(echo "$list" | awk -v n="$n" -F, '{
    out = ""; k = 0
    for (i = 1; i <= NF && k < n; i++) {
        split($i, r, "-"); lo = r[1] + 0; hi = (r[2] == "" ? lo : r[2] + 0)
        for (c = lo; c <= hi && k < n; c++) { out = out (k ? "," : "") c; k++ }
    }
    if (k < n) exit 1
    print out
}') || { echo "fewer than $n processors here: skipped"; exit 77; }
[ -n "$cpus" ] || { echo "no taskset here: skipped"; exit 77; }
exec taskset -c "$cpus" "$@"
