#!/usr/bin/env bash
# bochs_test.sh - boots the kit's checks in Bochs, without DOS, on its
# Cirrus and its standard VGA adapter.
#
#   scripts/bochs_test.sh
#
# First a boot sector of our own (dos/emulator/adapter_report.asm) on each
# adapter: it proves the boot (scripts/bochs_boot.sh: the E9h stream and
# the end through port 8900h) and pins what each adapter's registers and
# VGA BIOS answer. Then the boot disk's checks (scripts/boot_test.sh bochs,
# the ones QEMU runs too): RASTEST's screens compared byte for byte with the
# simulated adapter's, the probe, HWTEST and the refusals.
#
# Exit status: 0 when every check passed, 1 otherwise.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build-dos/bochs
source "$root/scripts/setup.sh"
need_packages "${BOCHS_PACKAGES[@]}"
export BOCHS_TIMEOUT=${BOCHS_TIMEOUT:-60}

failures=0
fail() {
    echo "FAIL $1"
    [[ -n ${2:-} && -f $2 ]] && sed 's/^/    /' "$2"
    failures=$((failures + 1))
}

# What the boot sector reports on each adapter, two lines: SR06 after the
# Cirrus unlock, CR27 (B8h: a CL-GD5446), GR0F after 20h and A7h were
# written (Bochs's Cirrus keeps every bit, so the probe's Ahead step fires
# there), the VESA BIOS's 4F00h status, signature and version; then for
# the modes 100h, 101h, 103h and 105h 4F01h's status, the attributes and
# the window granularity in KB (the Cirrus BIOS has no mode 100h), and the
# status of 4F05h.
reports=(
    "cirrus|SR06=12 CR27=B8 GR0F=20 A7 4F00=004F VESA 0200|0100=014F 0000 0000 0101=004F 00BF 0010 0103=004F 00BF 0010 0105=004F 00BF 0010 4F05=004F"
    "std|SR06=00 CR27=00 GR0F=00 00 4F00=004F VESA 0200|0100=004F 00BF 0020 0101=004F 00BF 0020 0103=004F 00BF 0020 0105=004F 00BF 0020 4F05=004F"
)

start=$SECONDS
mkdir -p "$work"
nasm -f bin -o "$work/adapter_report.bin" "$root/dos/emulator/adapter_report.asm" ||
    fail "cannot assemble the adapter report"
# A 1.44 MB floppy with the boot sector in front.
truncate -s 0 "$work/adapter_report.img"
truncate -s 1474560 "$work/adapter_report.img"
dd if="$work/adapter_report.bin" of="$work/adapter_report.img" conv=notrunc status=none
for report in "${reports[@]}"; do
    IFS='|' read -r adapter registers vesa <<<"$report"
    log=$work/report_$adapter.log
    "$root/scripts/bochs_boot.sh" "$adapter" "$work/adapter_report.img" "$log" 2>"$log.err"
    status=$?
    answer=$(head -n 2 "$log")
    if ((status != 0)); then
        fail "the adapter report on $adapter did not end through the shutdown port ($status)" "$log.err"
    elif [[ $answer != "$registers"$'\n'"$vesa" ]]; then
        fail "the adapter report on $adapter answered" "$log"
    else
        echo "ok   $adapter: $registers"
        echo "     $vesa"
    fi
done

echo "adapter reports: $failures failure(s), $((SECONDS - start)) s in Bochs"
echo
"$root/scripts/boot_test.sh" bochs || failures=$((failures + 1))
((failures == 0))
