#!/usr/bin/env bash
# Installs what is missing, builds both targets and runs every test on both:
# natively for build/posix, under wine for build/win32. Then runs each fuzz
# target for a bounded time on its corpus (scripts/fuzz.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh"
jobs=$(nproc 2>/dev/null || echo 2)
# At most this many Windows tests at once: each is a wine process (the
# sepatext entry starts many in turn), and on a busy machine more of them
# only wait on each other and on the one wine server.
wine_jobs=$((jobs < 4 ? jobs : 4))

status=0
echo "== posix"
ctest --test-dir "$top/build/posix" --output-on-failure -j "$jobs" || status=1

# One wine prefix for the Windows tests, set up before they start, and one
# wine server for the whole run: started here, with the prefix's services,
# and kept until the run ends rather than until it has been idle a while.
# So no test starts the server or the services itself: tests starting it
# at once race each other ("recvmsg: Connection reset by peer"), and
# services a test started hold its output open after it has ended.
export WINEPREFIX=$top/build/win32/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wineserver -k >/dev/null 2>&1 || true # a server left by an earlier run
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
fi
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
echo "== win32"
ctest --test-dir "$top/build/win32" --output-on-failure -j "$wine_jobs" || status=1

echo "== fuzz"
bash "$top/scripts/fuzz.sh" || status=1
exit $status
