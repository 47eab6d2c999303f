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
need_packages "${SCREENSHOT_PACKAGES[@]}"
"$root/scripts/dos_build.sh" >/dev/null

drive=$(mktemp -d)
display=:$((90 + RANDOM % 100))
xvfb_pid=
dosbox_pid=
cleanup() {
    [ -n "$dosbox_pid" ] && kill -- -"$dosbox_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$drive"
}
trap cleanup EXIT
cp "$root"/build-dos/out/* "$drive"/

Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
# A process group of its own, so that DOSBox and its timeout end together.
DISPLAY=$display DOSBOX_VIDEO=x11 DOSBOX_TIMEOUT=$((seconds + 30)) \
    setsid "$root/scripts/dosbox_run.sh" "$machine" "$drive" "$@" >/dev/null 2>&1 &
dosbox_pid=$!
sleep "$seconds"
window=$(DISPLAY=$display xdotool search --name DOSBox | head -n 1)
if [ -z "$window" ]; then
    echo "$0: no DOSBox window after $seconds s" >&2
    exit 1
fi
DISPLAY=$display import -window "$window" "$output"
echo "$output: $(identify -format '%w x %h' "$output")"
