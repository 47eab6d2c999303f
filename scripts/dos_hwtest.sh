#!/bin/sh
# dos_hwtest.sh [OUTDIR] - runs HWTEST.EXE (from OUTDIR, default
# build-dos/out) in DOSBox on each emulated adapter the kit is tested on,
# and once with a deliberate fault to check the host's exception report.
# The adapters with a VESA BIOS (svga_s3, vesa_nolfb) must pass the VESA
# checks; on the others they are skipped with a note.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-dos/out}
if [ ! -f "$out/HWTEST.EXE" ]; then
    echo "$0: no $out/HWTEST.EXE (run scripts/dos_build.sh first)" >&2
    exit 2
fi
drive=$(mktemp -d)
trap 'rm -rf "$drive"' EXIT
cp "$out/HWTEST.EXE" "$drive/"

passed=0
failed=0
for machine in svga_et4000 svga_paradise svga_s3 vesa_nolfb vgaonly; do
    case $machine in
    svga_s3 | vesa_nolfb) args=VBE ;;
    *) args= ;;
    esac
    echo "== HWTEST $args on $machine"
    if "$root/scripts/dosbox_run.sh" "$machine" "$drive" HWTEST $args; then
        passed=$((passed + 1))
    else
        echo "FAIL: HWTEST on $machine"
        failed=$((failed + 1))
    fi
done

echo "== HWTEST FAULT on vgaonly"
status=0
"$root/scripts/dosbox_run.sh" vgaonly "$drive" HWTEST FAULT > "$drive/fault.log" 2>&1 || status=$?
cat "$drive/fault.log"
if [ $status -eq 255 ] && grep -q "exception 0D at EIP 0011.*, error code 00000040" "$drive/fault.log"; then
    passed=$((passed + 1))
else
    echo "FAIL: the fault was not reported as exception 0D with error code 40h and errorlevel 255"
    failed=$((failed + 1))
fi

echo "hwtest: $passed passed, $failed failed"
[ $failed -eq 0 ]
