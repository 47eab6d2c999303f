#!/bin/sh
# qemu_run.sh ADAPTER DIR COMMAND... - runs one DOS command of the kit in
# QEMU without DOS, from the boot disk, with the files of DIR on it, and
# exits with the command's errorlevel.
#
# ADAPTER is QEMU's -vga type: cirrus (a Cirrus CL-GD5446 with its own
# video BIOS) or std (a standard VGA with SeaBIOS's VESA BIOS). The boot
# disk (build-dos/out/BOOTDISK.BIN, written into a 1.44 MB image by the
# main build's bootdisk tool) holds every file of DIR; the command's first
# word names the program among them. The loader's port E9h output is read
# back by `bootdisk --extract`: the files the program created land in DIR,
# its console text is printed here, then "errorlevel N".
#
# Environment: QEMU (default qemu-system-i386), QEMU_TIMEOUT in seconds
# (default 120), QEMU_MEMORY in MB (default 16), QEMU_LOG a path that
# receives the port's output (else it goes to a temporary file),
# QEMU_MONITOR a path P: QEMU's monitor on the FIFOs P.in and P.out
# (scripts/qemu_screenshot.sh), BOOTDISK the tool (default
# build-dos/host/dos/linux_tools/bootdisk), BOOTDISK_BIN the boot code
# (default build-dos/out/BOOTDISK.BIN).
# Exit status: the errorlevel; 125 when QEMU did not finish in time, 126
# when the program left no errorlevel (the loader failed, the machine
# stopped or reset).
set -eu

if [ $# -lt 3 ]; then
    echo "usage: $0 ADAPTER DIR COMMAND..." >&2
    exit 2
fi
adapter=$1
dir=$2
shift 2
command="$*"
root=$(cd "$(dirname "$0")/.." && pwd)
qemu=${QEMU:-qemu-system-i386}
limit=${QEMU_TIMEOUT:-120}
tool=${BOOTDISK:-$root/build-dos/host/dos/linux_tools/bootdisk}
boot=${BOOTDISK_BIN:-$root/build-dos/out/BOOTDISK.BIN}

if [ ! -d "$dir" ]; then
    echo "$0: no directory $dir" >&2
    exit 2
fi
for f in "$tool" "$boot"; do
    if [ ! -f "$f" ]; then
        echo "$0: no $f (run scripts/dos_build.sh first)" >&2
        exit 2
    fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
log=${QEMU_LOG:-$tmp/port.log}
: > "$log"

# Every file of DIR goes on the disk.
set --
for f in "$dir"/*; do
    [ -f "$f" ] && set -- "$@" "$f"
done
"$tool" "$boot" "$tmp/disk.img" "$command" "$@" || exit 2

monitor=
if [ -n "${QEMU_MONITOR:-}" ]; then
    monitor="-monitor pipe:$QEMU_MONITOR"
fi
status=0
# shellcheck disable=SC2086 # $monitor is two words or none
timeout "$limit" "$qemu" -machine pc -accel tcg -m "${QEMU_MEMORY:-16}" -display none \
    -vga "$adapter" -drive "file=$tmp/disk.img,format=raw,if=floppy" -boot a \
    -debugcon "file:$log" -device isa-debug-exit,iobase=0xf4,iosize=1 \
    -serial none -parallel none -nic none -no-reboot $monitor \
    > "$tmp/qemu.out" 2>&1 || status=$?

errorlevel=0
"$tool" --extract "$log" "$dir" 2> "$tmp/extract.err" || errorlevel=$?
if [ $status -eq 124 ]; then
    echo "$0: QEMU did not finish within $limit s ($adapter: $command)" >&2
    exit 125
fi
if [ $errorlevel -ge 125 ] && [ $errorlevel -le 127 ]; then
    echo "$0: the command left no errorlevel ($adapter: $command)" >&2
    cat "$tmp/extract.err" >&2
    tail -n 20 "$tmp/qemu.out" >&2
    exit 126
fi
echo "errorlevel $errorlevel"
exit "$errorlevel"
