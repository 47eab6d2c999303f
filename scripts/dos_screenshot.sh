#!/usr/bin/env bash
# dos_screenshot.sh MACHINE SECONDS OUTPUT.png COMMAND... - a picture of
# DOSBox's screen while a DOS program runs.
#
# Builds the DOS files (scripts/dos_build.sh), copies build-dos/out to a
# fresh drive and runs COMMAND there in DOSBox (scripts/dosbox_run.sh) with
# its window on a virtual X display (Xvfb). After SECONDS it grabs the
# window into OUTPUT.png and ends DOSBox. Example, the demo's first scene
# through RD15 on DOSBox's Paradise:
#
#   scripts/dos_screenshot.sh svga_paradise 3 docs/images/dosbox-demo.png DEMO RD15.DLL
set -euo pipefail
if [ $# -lt 4 ]; then
    echo "usage: $0 MACHINE SECONDS OUTPUT.png COMMAND..." >&2
    exit 2
fi
machine=$1
seconds=$2
output=$(realpath -m "$3")
shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/setup.sh"
source "$root/scripts/dosbox_display.sh"
"$root/scripts/dos_build.sh" >/dev/null

drive=$(mktemp -d)
dosbox_pid=
cleanup() {
    [ -n "$dosbox_pid" ] && kill -- -"$dosbox_pid" 2>/dev/null
    display_stop
    rm -rf "$drive"
}
trap cleanup EXIT
cp "$root"/build-dos/out/* "$drive"/

display_start
# A process group of its own, so that DOSBox and its timeout end together.
DISPLAY=$display DOSBOX_VIDEO=x11 DOSBOX_TIMEOUT=$((seconds + 30)) \
    setsid "$root/scripts/dosbox_run.sh" "$machine" "$drive" "$@" >/dev/null 2>&1 &
dosbox_pid=$!
sleep "$seconds"
display_grab "$output"
echo "$output: $(identify -format '%w x %h' "$output")"
