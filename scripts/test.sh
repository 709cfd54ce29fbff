#!/usr/bin/env bash
# Installs what is missing, builds both targets and runs every test on both:
# natively for build/posix, under wine for build/win32.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh"
jobs=$(nproc 2>/dev/null || echo 2)

# One wine prefix for the Windows tests, set up before they start, and one
# wine server kept running for all of them.
export WINEPREFIX=$top/build/win32/wineprefix WINEDEBUG=-all
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
fi
wineserver -p 60 >/dev/null 2>&1 || true
# The prefix's services start with its first program: started here, they
# hold none of the tests' output pipes open (ctest would wait for them).
WINEDLLOVERRIDES="mscoree,mshtml=" wine cmd /c exit </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

status=0
for target in posix win32; do
    echo "== $target"
    ctest --test-dir "$top/build/$target" --output-on-failure -j "$jobs" || status=1
done
exit $status
