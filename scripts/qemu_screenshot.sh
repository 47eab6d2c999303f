#!/usr/bin/env bash
# qemu_screenshot.sh [ADAPTER MODULE OUT.png] - RASTEST's last screen with a
# module in QEMU, from the boot disk, as a PNG; by default RD08 on QEMU's
# Cirrus adapter into docs/images/qemu-rd08.png.
#
# Runs RASTEST MODULE /WAIT through scripts/qemu_run.sh with QEMU's monitor
# on two FIFOs; once the loader's port output holds the result file's last
# write (the DAC, 768 bytes), the screen stays for five seconds, and the
# monitor's screendump takes it. ImageMagick turns it into the PNG.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
adapter=${1:-cirrus}
module=${2:-RD08.DLL}
png=${3:-$root/docs/images/qemu-rd08.png}
source "$root/scripts/setup.sh"
need_packages "${QEMU_PACKAGES[@]}"
"$root/scripts/dos_build.sh" >/dev/null

tmp=$(mktemp -d)
runner=
cleanup() {
    [[ -n $runner ]] && kill "$runner" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
mkdir "$tmp/drive"
cp "$root/build-dos/out/RASTEST.EXE" "$root/build-dos/out/$module" "$tmp/drive/"
mkfifo "$tmp/monitor.in" "$tmp/monitor.out"
QEMU_MONITOR=$tmp/monitor QEMU_LOG=$tmp/port.log \
    "$root/scripts/qemu_run.sh" "$adapter" "$tmp/drive" RASTEST "$module" /WAIT \
    >"$tmp/run.log" 2>&1 &
runner=$!
# QEMU opens the FIFOs read-write; keep the monitor's answers drained.
exec 3<>"$tmp/monitor.out"
cat <&3 >"$tmp/monitor.log" &
drain=$!

shot=$tmp/screen.ppm
for ((i = 0; i < 1200; i++)); do
    if [[ -f $tmp/port.log ]] &&
        grep -aA 30 "^@@QB WRITE RASTEST.BIN [0-9]* 768$" "$tmp/port.log" | grep -q "^@@QB END"; then
        sleep 1
        echo "screendump $shot" >"$tmp/monitor.in"
        break
    fi
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.1
done
for ((i = 0; i < 50; i++)); do
    [[ -s $shot ]] && break
    sleep 0.1
done
wait "$runner" || true
runner=
kill "$drain" 2>/dev/null || true
cat "$tmp/run.log"
if [[ ! -s $shot ]]; then
    echo "$0: no screen was taken" >&2
    exit 1
fi
mkdir -p "$(dirname "$png")"
convert "$shot" "$png"
echo "$png: $(identify -format '%w x %h' "$png")"
