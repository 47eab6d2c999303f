#!/bin/sh
# bochs_boot.sh ADAPTER IMAGE OUTPUT - boots a floppy image in Bochs,
# headless, and writes what the guest sent to port E9h into OUTPUT.
#
# ADAPTER is cirrus (Bochs's CL-GD5446 on the PCI bus, with the Cirrus VGA
# BIOS of the vgabios package) or std (Bochs's standard VGA with its VBE
# extension and the LGPL VGA BIOS that has the VESA functions). The
# configuration is generated: 32 MB of memory, the floppy as the boot
# drive, no sound, mouse or network, port E9h passed to standard output,
# and a clock that runs as fast as the host can emulate (sync=none).
# The display is Bochs's SDL2 one on SDL's dummy video driver: no window
# and no X display, and any VBE or Cirrus mode. (Of Debian's other displays
# the text one, term, makes Bochs crash in the modes above 640 x 480, and
# the VNC one, rfb, refuses them on the Cirrus adapter and opens a port.)
# Debian's Bochs is built with its debugger, which stops before the first
# instruction: a "c" on standard input lets it run. The guest ends the run
# by writing "Shutdown" to port 8900h, which Bochs treats as a panic; the
# panic's action is "fatal", so Bochs exits at once instead of asking. A
# triple fault ends the run the same way instead of resetting the machine,
# which would boot the floppy again.
# Bochs's debugger shares standard output with port E9h: the stream starts
# after the debugger's echo of "c" and ends before the line it prints when
# the simulation stops, and only that part lands in OUTPUT.
#
# Environment: BOCHS (default bochs-bin), BOCHS_TIMEOUT in seconds (default
# 120), BOCHS_MEGS memory in MB (default 32), BOCHS_KEEP=DIR keeps the
# generated configuration, Bochs's log and its whole standard output in DIR.
#
# Exit status: 0 when the guest ended the run through port 8900h, 125 when
# Bochs did not finish in time, 126 when it stopped for another reason
# (its message is printed), 2 for a wrong call.
set -eu

if [ $# -ne 3 ]; then
    echo "usage: $0 cirrus|std IMAGE OUTPUT" >&2
    exit 2
fi
adapter=$1
image=$2
output=$3
bochs=${BOCHS:-bochs-bin}
limit=${BOCHS_TIMEOUT:-120}

case $adapter in
cirrus)
    vga="vga: extension=cirrus, update_freq=5"
    vgarom=/usr/share/vgabios/vgabios.cirrus.bin
    pci="pci: enabled=1, chipset=i440fx, slot1=cirrus"
    ;;
std)
    vga="vga: extension=vbe, update_freq=5"
    vgarom=/usr/share/bochs/VGABIOS-lgpl-latest
    pci="pci: enabled=1, chipset=i440fx"
    ;;
*)
    echo "$0: adapter $adapter is neither cirrus nor std" >&2
    exit 2
    ;;
esac
if [ ! -f "$image" ]; then
    echo "$0: no image $image" >&2
    exit 2
fi
for rom in /usr/share/bochs/BIOS-bochs-latest "$vgarom"; do
    if [ ! -f "$rom" ]; then
        echo "$0: no ROM $rom (packages bochsbios, vgabios)" >&2
        exit 2
    fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Bochs locks the images it opens; a copy lets runs share one image.
cp "$image" "$tmp/floppy.img"

cat >"$tmp/bochsrc" <<CONF
megs: ${BOCHS_MEGS:-32}
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=$vgarom
$vga
$pci
floppya: image=$tmp/floppy.img, status=inserted
boot: floppy
floppy_bootsig_check: disabled=0
cpu: reset_on_triple_fault=0
display_library: sdl2
port_e9_hack: enabled=1
clock: sync=none, time0=local
mouse: enabled=0
speaker: enabled=0
sound: waveoutdrv=dummy, waveindrv=dummy, midioutdrv=dummy
log: $tmp/bochs.log
panic: action=fatal
error: action=report
info: action=ignore
debug: action=ignore
CONF

# Bochs catches SIGTERM (its debugger takes it as a break), so the time
# limit kills it.
status=0
printf 'c\n' | SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -s KILL "$limit" "$bochs" -q -f "$tmp/bochsrc" \
    >"$tmp/stdout" 2>"$tmp/stderr" || status=$?

# The E9h stream: after the debugger's "<bochs:1> c" line, up to the
# debugger's stop line "(0).[ticks] [0x...]" when there is one.
perl -0777 -ne '
    my $i = index($_, "<bochs:1> c\n");
    if ($i < 0) { exit 1 }
    $_ = substr($_, $i + 12);
    s/\(0\)\.\[\d+\] \[0x[0-9a-f]{12}\] [^\n]*\n?(?:.*)\z//s;
    print;
' "$tmp/stdout" >"$output" || : >"$output"

if [ -n "${BOCHS_KEEP:-}" ]; then
    mkdir -p "$BOCHS_KEEP"
    cp "$tmp/bochsrc" "$tmp/stdout" "$tmp/stderr" "$BOCHS_KEEP/"
    [ -f "$tmp/bochs.log" ] && cp "$tmp/bochs.log" "$BOCHS_KEEP/"
fi
if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    echo "$0: Bochs did not finish within $limit s ($adapter: $image)" >&2
    exit 125
fi
if ! grep -q 'Shutdown port: shutdown requested' "$tmp/stderr"; then
    echo "$0: Bochs stopped before the guest ended the run ($adapter: $image); it said:" >&2
    grep -v 'lt_dlhandle\|loaded plugin' "$tmp/stderr" | tail -n 20 >&2
    exit 126
fi
exit 0
