#!/bin/sh
# boot_run.sh EMULATOR ADAPTER DIR COMMAND... - runs one DOS command of the
# kit in QEMU or Bochs without DOS, from the boot disk, with the files of
# DIR on it, and exits with the command's errorlevel.
#
# EMULATOR is qemu or bochs; ADAPTER cirrus or std, as
# scripts/qemu_boot.sh and scripts/bochs_boot.sh, which boot the disk,
# describe for each. The boot disk (build-dos/out/BOOTDISK.BIN, written
# into a 1.44 MB image by the main build's bootdisk tool) holds every file
# of DIR; the command's first word names the program among them. The
# loader's port E9h output is read back by `bootdisk --extract`: the files
# the program created land in DIR, its console text is printed here, then
# "errorlevel N".
#
# Environment: the emulator's own (see its boot script), BOOT_LOG a path
# that receives the port's output (else it goes to a temporary file),
# BOOTDISK the tool (default build-dos/host/dos/linux_tools/bootdisk),
# BOOTDISK_BIN the boot code (default build-dos/out/BOOTDISK.BIN).
# Exit status: the errorlevel; 125 when the emulator did not finish in
# time, 126 when the program left no errorlevel (the loader failed, the
# machine stopped or reset).
set -eu

if [ $# -lt 4 ]; then
    echo "usage: $0 qemu|bochs ADAPTER DIR COMMAND..." >&2
    exit 2
fi
emulator=$1
adapter=$2
dir=$3
shift 3
command="$*"
root=$(cd "$(dirname "$0")/.." && pwd)
tool=${BOOTDISK:-$root/build-dos/host/dos/linux_tools/bootdisk}
boot=${BOOTDISK_BIN:-$root/build-dos/out/BOOTDISK.BIN}

case $emulator in
qemu | bochs) ;;
*)
    echo "$0: no emulator $emulator (qemu or bochs)" >&2
    exit 2
    ;;
esac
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
log=${BOOT_LOG:-$tmp/port.log}

# Every file of DIR goes on the disk.
set --
for f in "$dir"/*; do
    [ -f "$f" ] && set -- "$@" "$f"
done
"$tool" "$boot" "$tmp/disk.img" "$command" "$@" || exit 2

status=0
"$root/scripts/${emulator}_boot.sh" "$adapter" "$tmp/disk.img" "$log" 2>"$tmp/boot.err" ||
    status=$?

errorlevel=0
"$tool" --extract "$log" "$dir" 2>"$tmp/extract.err" || errorlevel=$?
if [ $status -eq 125 ]; then
    cat "$tmp/boot.err" >&2
    exit 125
fi
if [ $errorlevel -ge 125 ] && [ $errorlevel -le 127 ]; then
    echo "$0: the command left no errorlevel ($emulator $adapter: $command)" >&2
    cat "$tmp/extract.err" "$tmp/boot.err" >&2
    exit 126
fi
echo "errorlevel $errorlevel"
exit "$errorlevel"
