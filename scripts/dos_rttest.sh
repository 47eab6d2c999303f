#!/bin/sh
# dos_rttest.sh [OUTDIR] - runs RTTEST.EXE (from OUTDIR, default
# build-dos/out) in DOSBox: the runtime's heap, files, keyboard, clock and
# formatted output on DOS, then RTTEST EXIT, which must end with errorlevel
# 7 through exit() and leave RTEXIT.TXT written by a stream that the
# runtime closed. The runtime does not depend on the adapter, so one
# machine is enough. Each run is bounded by DOSBOX_TIMEOUT (default 60 s
# here); a hang fails the script.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-dos/out}
if [ ! -f "$out/RTTEST.EXE" ]; then
    echo "$0: no $out/RTTEST.EXE (run scripts/dos_build.sh first)" >&2
    exit 2
fi
drive=$(mktemp -d)
trap 'rm -rf "$drive"' EXIT
cp "$out/RTTEST.EXE" "$drive/"
export DOSBOX_TIMEOUT=${DOSBOX_TIMEOUT:-60}
failed=0

echo "== RTTEST on svga_et4000"
status=0
"$root/scripts/dosbox_run.sh" svga_et4000 "$drive" RTTEST > "$drive/run.log" 2>&1 || status=$?
cat "$drive/run.log"
if [ $status -ne 0 ] || ! grep -q "^RTTEST: 0 failed" "$drive/run.log"; then
    echo "FAIL: RTTEST ended with errorlevel $status"
    failed=$((failed + 1))
fi

echo "== RTTEST EXIT on svga_et4000"
status=0
"$root/scripts/dosbox_run.sh" svga_et4000 "$drive" RTTEST EXIT > "$drive/exit.log" 2>&1 || status=$?
cat "$drive/exit.log"
if [ $status -ne 7 ] || grep -q "exit returned" "$drive/exit.log"; then
    echo "FAIL: RTTEST EXIT ended with errorlevel $status, not 7 through exit()"
    failed=$((failed + 1))
elif [ "$(cat "$drive/RTEXIT.TXT" 2>/dev/null)" != "before exit" ]; then
    echo "FAIL: RTEXIT.TXT does not hold what the unclosed stream wrote"
    failed=$((failed + 1))
fi

if [ $failed -ne 0 ]; then
    echo "rttest: $failed failed"
    exit 1
fi
echo "rttest: passed"
