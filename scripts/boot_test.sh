#!/usr/bin/env bash
# boot_test.sh EMULATOR - runs the kit's DOS programs from the boot disk
# (no DOS: dos/platform/boot) in QEMU or Bochs and compares them with the
# simulated adapter.
#
#   scripts/boot_test.sh qemu     (scripts/qemu_test.sh)
#   scripts/boot_test.sh bochs    (scripts/bochs_test.sh, after its own checks)
#
# Both emulators have a Cirrus CL-GD5446 with a Cirrus video BIOS (adapter
# cirrus), which runs RD08, the Cirrus module, and a standard VGA with a
# VESA BIOS (adapter std: SeaBIOS's in QEMU, the LGPL VGA BIOS in Bochs),
# which runs RD01-RD04. Both Cirrus BIOSes have VESA functions too, with
# 16 KB windows, so they run RD01-RD03 as well; they have no mode 100h, and
# RD04 there must end as recorded below. Each RASTEST.BIN must equal
# rastest_sim's on the matching simulated profile byte for byte; in QEMU,
# whose monitor can take the screen, RASTEST runs with /WAIT and the screen
# must show the last screen read back through the DAC, pixel for pixel
# (scripts/qemu_screen.sh). Then the
# probe on both adapters, whose answers must be the ones recorded below
# (docs/dos.md says why they are what they are); HWTEST (without its file
# check, which needs files that can be read back, and with the VESA
# checks) on both; and a missing module, which must be DOS error 2 from
# the loader's INT 21h. The runs go in parallel (QEMU_JOBS or BOCHS_JOBS at
# once, default 6), each bounded by QEMU_TIMEOUT or BOCHS_TIMEOUT (default
# 90 s).
#
# Exit status: 0 when every check passed, 1 otherwise.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
emulator=${1:-}
source "$root/scripts/setup.sh"

# Screen pairs: adapter, module, simulated profile. Probe runs: adapter, the
# simulated profile of the same adapter kind, and what the probe answers in
# the emulator. Refusals: adapter, module, errorlevel and the line that
# RASTEST must print.
pairs=(
    "cirrus RD08.DLL cirrus"
    "std RD01.DLL vesa"
    "std RD02.DLL vesa"
    "std RD03.DLL vesa"
    "std RD04.DLL vesa"
    "cirrus RD01.DLL vesa"
    "cirrus RD02.DLL vesa"
    "cirrus RD03.DLL vesa"
)
# No mode 100h in the Cirrus BIOSes: 4F02h leaves text mode, the module
# examines no BIOS status, and RASTEST finds the screen unwritten.
refusals=(
    "cirrus RD04.DLL 2 RASTEST RD04.DLL: pixel (0, 0) read back as 255, drawn as 0"
)
screens=0
case $emulator in
qemu)
    name=QEMU
    need_packages "${QEMU_PACKAGES[@]}"
    export QEMU_TIMEOUT=${QEMU_TIMEOUT:-90}
    jobs_max=${QEMU_JOBS:-6}
    screens=1
    probes=(
        "cirrus cirrus RD08.DLL"
        "std vesa RD04.DLL"
    )
    ;;
bochs)
    name=Bochs
    need_packages "${BOCHS_PACKAGES[@]}"
    export BOCHS_TIMEOUT=${BOCHS_TIMEOUT:-90}
    jobs_max=${BOCHS_JOBS:-6}
    # Bochs's Cirrus keeps GR0F as written, so the probe's first step, the
    # Ahead one, fires there.
    probes=(
        "cirrus cirrus RD06.DLL"
        "std vesa RD04.DLL"
    )
    ;;
*)
    echo "usage: $0 qemu|bochs" >&2
    exit 2
    ;;
esac
work=$root/build-dos/$emulator
script=${emulator}_test
source "$root/scripts/dos_compare.sh"
source "$root/scripts/qemu_screen.sh"

build_dos_and_host rastest_sim ras_modules bootdisk
rastest_sim=$host/dos/linux_tools/rastest_sim
modules=$host/modules
for f in RASTEST.EXE HWTEST.EXE RDPROBE.DLL BOOTDISK.BIN; do
    [[ -f $out/$f ]] || die "$out/$f is missing"
done

# A fresh drive (the files of the boot disk) for one run, named $1, with
# the files named after it; the run's log goes beside it.
fresh_drive() {
    local drive=$work/$1
    shift
    rm -rf "$drive" "$drive".* "$drive"-diff.png && mkdir -p "$drive" && for f in "$@"; do
        cp "$out/$f" "$drive/"
    done
}

# run [--screen] ADAPTER NAME COMMAND... runs the emulator's run script in
# the background, at most jobs_max at once; the errorlevel goes to
# NAME.status. With --screen (QEMU) the command runs with /WAIT and its
# last screen goes to NAME.ppm.
run() {
    local screen=0
    if [[ $1 == --screen ]]; then
        screen=1
        shift
    fi
    local adapter=$1 name=$2
    shift 2
    while (($(jobs -rp | wc -l) >= jobs_max)); do
        wait -n
    done
    (
        if ((screen)); then
            qemu_run_with_screen "$adapter" "$work/$name" "$work/$name.ppm" "$@" /WAIT
        else
            "$root/scripts/boot_run.sh" "$emulator" "$adapter" "$work/$name" "$@"
        fi >"$work/$name.log" 2>&1
        echo $? >"$work/$name.status"
    ) &
}

status_of() {
    cat "$work/$1.status" 2>/dev/null || echo none
}

start=$SECONDS
for pair in "${pairs[@]}"; do
    read -r adapter module profile <<<"$pair"
    fresh_drive "${adapter}_${module%.DLL}" RASTEST.EXE "$module"
    ((screens)) && screen=--screen || screen=
    run $screen "$adapter" "${adapter}_${module%.DLL}" RASTEST "$module"
done
for refusal in "${refusals[@]}"; do
    read -r adapter module _ <<<"$refusal"
    fresh_drive "${adapter}_${module%.DLL}" RASTEST.EXE "$module"
    run "$adapter" "${adapter}_${module%.DLL}" RASTEST "$module"
done
for probe in "${probes[@]}"; do
    read -r adapter _ <<<"$probe"
    fresh_drive "${adapter}_probe" RASTEST.EXE RDPROBE.DLL
    run "$adapter" "${adapter}_probe" RASTEST /PROBE
done
for adapter in cirrus std; do
    fresh_drive "${adapter}_hwtest" HWTEST.EXE
    run "$adapter" "${adapter}_hwtest" HWTEST NOFILES VBE
done
fresh_drive missing RASTEST.EXE RD08.DLL
run cirrus missing RASTEST RD05.DLL
wait

for pair in "${pairs[@]}"; do
    read -r adapter module profile <<<"$pair"
    run_name=${adapter}_${module%.DLL}
    compare_rastest "$module on $name $adapter" "$module" "$profile" \
        "$work/$run_name/RASTEST.BIN" "$work/$run_name.sim" "$(status_of "$run_name")" \
        "$work/$run_name.log" "$name"
    ((screens)) && [[ -f $work/$run_name/RASTEST.BIN ]] || continue
    if [[ ! -s $work/$run_name.ppm ]]; then
        report_failure "$module on $name $adapter: no screen was taken" "$work/$run_name.log"
    elif ! differ=$(screen_matches_result "$work/$run_name/RASTEST.BIN" "$work/$run_name.ppm" \
        "$work/$run_name-diff.png"); then
        report_failure "$module on $name $adapter: the screen shows $differ pixels other than the last one read back (see $work/$run_name-diff.png)" "$work/$run_name.log"
    else
        echo "ok   $module on $name $adapter: the screen is the last one read back"
    fi
done

for refusal in "${refusals[@]}"; do
    read -r adapter module level line <<<"$refusal"
    run_name=${adapter}_${module%.DLL}
    if [[ $(status_of "$run_name") == "$level" ]] && grep -qxF "$line" "$work/$run_name.log"; then
        echo "ok   $module on $name $adapter: errorlevel $level, $line"
    else
        report_failure "$module on $name $adapter (errorlevel $(status_of "$run_name")), expected errorlevel $level and: $line" "$work/$run_name.log"
    fi
done

for adapter in cirrus std; do
    run_name=${adapter}_hwtest
    if [[ $(status_of "$run_name") == 0 ]] && grep -q "^HWTEST: 0 failed" "$work/$run_name.log"; then
        echo "ok   HWTEST NOFILES VBE on $name $adapter"
    else
        report_failure "HWTEST on $name $adapter (errorlevel $(status_of "$run_name"))" "$work/$run_name.log"
    fi
done

if [[ $(status_of missing) == 1 ]] && grep -q "RD05.DLL: cannot open (DOS error 2)" "$work/missing.log"; then
    echo "ok   a module missing from the disk: DOS error 2, errorlevel 1"
else
    report_failure "a missing module on $name cirrus (errorlevel $(status_of missing))" "$work/missing.log"
fi

echo
printf '%-14s %-14s %-10s %-14s %s\n' adapter "$name probe" profile simulated ""
for probe in "${probes[@]}"; do
    read -r adapter profile expected <<<"$probe"
    probe_row "$name $adapter" "$profile" "$expected" "$work/${adapter}_probe.log" "$(status_of "${adapter}_probe")"
done

echo
echo "${emulator}_test: $failures failure(s), $((SECONDS - start)) s in $name and the simulator"
((failures == 0))
