#!/usr/bin/env bash
# dos_test.sh - runs the DOS build in DOSBox and compares it with the
# simulated adapter.
#
#   scripts/dos_test.sh
#
# Builds the DOS files (scripts/dos_build.sh) and the Linux twin of the test
# program (rastest_sim, with the Linux modules), then for each emulated
# adapter and the module made for it runs RASTEST in DOSBox, runs rastest_sim
# with the same module on the matching simulated profile, and compares the
# two result files byte for byte: every screen read back and the DAC must be
# identical. Then asks the probe on each emulated adapter and prints its
# answers beside the simulated profile's; those may differ (the emulators'
# registers are not the chips'), which is printed, not failed, but each
# DOSBox answer must be the one recorded below.
#
# Exit status: 0 when every pair matched and the probe answered as
# recorded, 1 on any mismatch, any other answer or any run that did not
# complete.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build-dos/test
script=dos_test
source "$root/scripts/dos_compare.sh"
# One run takes a few seconds; a hung one must not hold the whole test.
export DOSBOX_TIMEOUT=${DOSBOX_TIMEOUT:-30}

# Screen pairs: DOSBox machine, module, simulated profile.
pairs=(
    "svga_et4000 RD14.DLL tseng"
    "svga_paradise RD15.DLL paradise"
    "vesa_nolfb RD01.DLL vesa"
    "vesa_nolfb RD02.DLL vesa"
    "vesa_nolfb RD03.DLL vesa"
    "vesa_nolfb RD04.DLL vesa"
    "svga_s3 RD01.DLL vesa"
    "svga_s3 RD02.DLL vesa"
    "svga_s3 RD03.DLL vesa"
    "svga_s3 RD04.DLL vesa"
)
# Probe runs: DOSBox machine, the simulated profile of the same adapter
# kind, and what the probe answers in DOSBox. Where that differs from the
# simulated profile's answer, DOSBox's registers are not the chip's (the
# docs/dos.md says which and why); a change of either answer fails the test.
probes=(
    "svga_et4000 tseng RD08.DLL"
    "svga_paradise paradise RD06.DLL"
    "svga_s3 vesa RD04.DLL"
    "vesa_nolfb vesa RD04.DLL"
    "vgaonly vga RD00.DLL"
)

build_dos_and_host rastest_sim ras_modules
rastest_sim=$host/dos/linux_tools/rastest_sim
modules=$host/modules
for f in RASTEST.EXE RDPROBE.DLL; do
    [[ -f $out/$f ]] || die "$out/$f is missing"
done

# A fresh DOS drive holding the program and the modules.
fresh_drive() {
    rm -rf "$1" && mkdir -p "$1" && cp "$out"/RASTEST.EXE "$out"/*.DLL "$1"/
}

start=$SECONDS
for pair in "${pairs[@]}"; do
    read -r machine module profile <<<"$pair"
    drive=$work/${machine}_${module%.DLL}
    fresh_drive "$drive"
    log=$drive/run.log
    "$root/scripts/dosbox_run.sh" "$machine" "$drive" RASTEST "$module" >"$log" 2>&1
    status=$?
    compare_rastest "$module on $machine" "$module" "$profile" "$drive/RASTEST.BIN" \
        "$drive/SIM.BIN" "$status" "$log" DOSBox
done

echo
printf '%-14s %-14s %-10s %-14s %s\n' machine "DOSBox probe" profile "simulated" ""
for probe in "${probes[@]}"; do
    read -r machine profile expected <<<"$probe"
    drive=$work/${machine}_probe
    fresh_drive "$drive"
    log=$drive/run.log
    "$root/scripts/dosbox_run.sh" "$machine" "$drive" RASTEST /PROBE >"$log" 2>&1
    status=$?
    probe_row "$machine" "$profile" "$expected" "$log" "$status"
done

echo
echo "dos_test: $failures failure(s), $((SECONDS - start)) s in DOSBox and the simulator"
((failures == 0))
