#!/bin/sh
# dos_rttest.sh [OUTDIR] - runs RTTEST.EXE (from OUTDIR, default
# build-dos/out) in DOSBox: the runtime's heap, files, keyboard, clock and
# formatted output on DOS. The runtime does not depend on the adapter, so
# one machine is enough. The run is bounded by DOSBOX_TIMEOUT (default 60 s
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

echo "== RTTEST on svga_et4000"
status=0
"$root/scripts/dosbox_run.sh" svga_et4000 "$drive" RTTEST > "$drive/run.log" 2>&1 || status=$?
cat "$drive/run.log"
if [ $status -eq 0 ] && grep -q "^RTTEST: 0 failed" "$drive/run.log"; then
    echo "rttest: passed"
else
    echo "FAIL: RTTEST ended with errorlevel $status"
    exit 1
fi
