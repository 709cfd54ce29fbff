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

# The Windows tests run inside one wine session for the whole run
# (scripts/wine-session.sh: one server with its services, started before
# them and kept until they end).
bash "$top/scripts/wine-session.sh" start
trap 'bash "$top/scripts/wine-session.sh" stop' EXIT
echo "== win32"
ctest --test-dir "$top/build/win32" --output-on-failure -j "$wine_jobs" || status=1

echo "== fuzz"
bash "$top/scripts/fuzz.sh" || status=1
exit $status
