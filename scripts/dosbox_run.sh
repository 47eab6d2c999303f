#!/bin/sh
# dosbox_run.sh MACHINE DIR COMMAND... - runs one DOS command in DOSBox,
# headless, with DIR as drive C:, and exits with the command's errorlevel.
#
# MACHINE is a DOSBox machine type (svga_et4000, svga_paradise, svga_s3,
# vesa_nolfb, vgaonly, ...). The configuration is generated: 16 MB of
# memory with no XMS, EMS or UMB (the kit's DOS host owns the machine),
# the fastest normal core, no sound. DOSBox reports no exit code, so a
# generated batch file records the errorlevel with an "if errorlevel"
# ladder in a file on the drive; the command's standard output goes to a
# file there too and is printed here.
#
# Environment: DOSBOX (default dosbox), DOSBOX_TIMEOUT in seconds
# (default 120), DOSBOX_MEMSIZE in MB (default 16), DOSBOX_KEEP=1 keeps
# the generated files in DIR, DOSBOX_VIDEO the SDL video driver (default
# dummy: no window; x11 shows DOSBox's window on DISPLAY, as
# scripts/dos_screenshot.sh does). The
# generated files have fixed names, so one DIR serves one run at a time.
set -eu

if [ $# -lt 3 ]; then
    echo "usage: $0 MACHINE DIR COMMAND..." >&2
    exit 2
fi
machine=$1
dir=$2
shift 2
command="$*"
dosbox=${DOSBOX:-dosbox}
limit=${DOSBOX_TIMEOUT:-120}

if [ ! -d "$dir" ]; then
    echo "$0: no directory $dir" >&2
    exit 2
fi
dir=$(cd "$dir" && pwd)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Upper-case 8.3 names, since DOSBox shows the host's names as they are.
batch=QRUN.BAT
level=QLEVEL.TXT
output=QOUT.TXT
rm -f "$dir/$batch" "$dir/$level" "$dir/$output"

{
    printf '@echo off\r\n'
    printf 'c:\r\n'
    printf '%s > %s\r\n' "$command" "$output"
    n=255
    while [ $n -ge 1 ]; do
        printf 'if errorlevel %d goto l%d\r\n' $n $n
        n=$((n - 1))
    done
    printf 'echo 0 > %s\r\n' "$level"
    printf 'goto done\r\n'
    n=255
    while [ $n -ge 1 ]; do
        printf ':l%d\r\necho %d > %s\r\ngoto done\r\n' $n $n "$level"
        n=$((n - 1))
    done
    printf ':done\r\n'
} > "$dir/$batch"

cat > "$tmp/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
autolock=false
waitonerror=false

[dosbox]
machine=$machine
memsize=${DOSBOX_MEMSIZE:-16}
captures=$tmp

[render]
frameskip=0
aspect=false

[cpu]
core=normal
cputype=auto
cycles=max

[mixer]
nosound=true

[midi]
mpu401=none
mididevice=none

[sblaster]
sbtype=none

[gus]
gus=false

[speaker]
pcspeaker=false
tandy=off

[joystick]
joysticktype=none

[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled

[dos]
xms=false
ems=false
umb=false
keyboardlayout=auto

[ipx]
ipx=false

[autoexec]
mount c "$dir"
c:
call $batch
exit
CONF

status=0
HOME=$tmp SDL_VIDEODRIVER=${DOSBOX_VIDEO:-dummy} SDL_AUDIODRIVER=dummy \
    timeout "$limit" "$dosbox" -conf "$tmp/dosbox.conf" -exit \
    > "$tmp/dosbox.log" 2>&1 || status=$?

if [ -f "$dir/$output" ]; then
    tr -d '\r' < "$dir/$output"
fi
if [ $status -eq 124 ]; then
    echo "$0: DOSBox did not finish within $limit s ($machine: $command)" >&2
    tail -n 20 "$tmp/dosbox.log" >&2
    exit 125
fi
if [ ! -f "$dir/$level" ]; then
    echo "$0: the command left no errorlevel ($machine: $command); DOSBox said:" >&2
    tail -n 20 "$tmp/dosbox.log" >&2
    exit 126
fi
errorlevel=$(tr -dc '0-9' < "$dir/$level")
if [ "${DOSBOX_KEEP:-0}" != 1 ]; then
    rm -f "$dir/$batch" "$dir/$level" "$dir/$output"
fi
echo "errorlevel $errorlevel"
exit "$errorlevel"
