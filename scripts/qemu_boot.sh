#!/bin/sh
# qemu_boot.sh ADAPTER IMAGE OUTPUT - boots a floppy image in QEMU,
# headless, and writes what the guest sent to port E9h into OUTPUT.
#
# ADAPTER is QEMU's -vga type: cirrus (a Cirrus CL-GD5446 with its own
# video BIOS) or std (a standard VGA with SeaBIOS's VESA BIOS). The machine
# is a PC with QEMU's own processor emulation (no KVM), no network, serial
# or parallel port, and isa-debug-exit at port F4h, through which the guest
# ends the run; a reset ends it too instead of booting the floppy again.
#
# Environment: QEMU (default qemu-system-i386), QEMU_TIMEOUT in seconds
# (default 120), QEMU_MEMORY in MB (default 16), QEMU_MONITOR a path P:
# QEMU's monitor on the FIFOs P.in and P.out (scripts/qemu_screen.sh).
#
# Exit status: 0 when QEMU ended (through port F4h or otherwise: the
# output tells which), 125 when it did not finish in time (its last output
# is printed), 2 for a wrong call.
set -eu

if [ $# -ne 3 ]; then
    echo "usage: $0 cirrus|std IMAGE OUTPUT" >&2
    exit 2
fi
adapter=$1
image=$2
output=$3
qemu=${QEMU:-qemu-system-i386}
limit=${QEMU_TIMEOUT:-120}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
: > "$output"
monitor=
if [ -n "${QEMU_MONITOR:-}" ]; then
    monitor="-monitor pipe:$QEMU_MONITOR"
fi
status=0
# shellcheck disable=SC2086 # $monitor is two words or none
timeout "$limit" "$qemu" -machine pc -accel tcg -m "${QEMU_MEMORY:-16}" -display none \
    -vga "$adapter" -drive "file=$image,format=raw,if=floppy" -boot a \
    -debugcon "file:$output" -device isa-debug-exit,iobase=0xf4,iosize=1 \
    -serial none -parallel none -nic none -no-reboot $monitor \
    > "$tmp/qemu.out" 2>&1 || status=$?
if [ $status -eq 124 ]; then
    echo "$0: QEMU did not finish within $limit s ($adapter)" >&2
    tail -n 20 "$tmp/qemu.out" >&2
    exit 125
fi
# QEMU's own messages, if any, for the caller's report of a failed run.
tail -n 20 "$tmp/qemu.out" >&2
exit 0
