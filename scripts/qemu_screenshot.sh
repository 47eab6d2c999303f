#!/usr/bin/env bash
# qemu_screenshot.sh [ADAPTER MODULE OUT.png] - RASTEST's last screen with a
# module in QEMU, from the boot disk, as a PNG; by default RD08 on QEMU's
# Cirrus adapter into docs/images/qemu-rd08.png.
#
# Runs RASTEST MODULE /WAIT and takes QEMU's screen through its monitor
# while the last one stays (scripts/qemu_screen.sh); says so when it is not
# the last screen read back; ImageMagick turns it into the PNG.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
adapter=${1:-cirrus}
module=${2:-RD08.DLL}
png=${3:-$root/docs/images/qemu-rd08.png}
source "$root/scripts/setup.sh"
need_packages "${QEMU_PACKAGES[@]}"
"$root/scripts/dos_build.sh" >/dev/null

source "$root/scripts/qemu_screen.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/drive"
cp "$root/build-dos/out/RASTEST.EXE" "$root/build-dos/out/$module" "$tmp/drive/"
shot=$tmp/screen.ppm
qemu_run_with_screen "$adapter" "$tmp/drive" "$shot" RASTEST "$module" /WAIT || true
if [[ ! -s $shot ]]; then
    echo "$0: no screen was taken" >&2
    exit 1
fi
# The screen must be what RASTEST read back last, shown through the DAC.
if ! differ=$(screen_matches_result "$tmp/drive/RASTEST.BIN" "$shot"); then
    echo "$0: the screen shows $differ pixels other than the last one read back" >&2
fi
mkdir -p "$(dirname "$png")"
convert "$shot" "$png"
echo "$png: $(identify -format '%w x %h' "$png")"
