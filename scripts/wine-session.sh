#!/usr/bin/env bash
# Starts (start) or ends (stop) the wine session of the Windows tests: one
# wine server for the build's prefix (build/win32/wineprefix), with the
# prefix's services, kept until it is stopped rather than until it has
# been idle a while. With the session up no test starts the server or the
# services itself: tests starting them at once race each other ("wine
# client error: recvmsg: Connection reset by peer"), and services a test
# started hold its output open after it has ended, so that ctest waits on
# it. scripts/test.sh runs the Windows tests inside a session; for
# ctest --test-dir build/win32 by hand, start one first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=$top/build/win32/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
case ${1:-start} in
start)
    wineserver -k >/dev/null 2>&1 || true # a server left by an earlier run
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i </dev/null >/dev/null 2>&1 || true
        # The server that made the prefix is ended, so that the session's
        # own, without an idle timeout, can start.
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
    fi
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    ;;
stop)
    wineserver -k >/dev/null 2>&1 || true
    ;;
*)
    echo "usage: $0 [start|stop]" >&2
    exit 2
    ;;
esac
