#!/usr/bin/env bash
# qemu_test.sh - runs the kit's DOS programs in QEMU from the boot disk
# (no DOS: dos/platform/boot) and compares them with the simulated adapter.
#
#   scripts/qemu_test.sh
#
# QEMU's Cirrus CL-GD5446 (-vga cirrus, with its own video BIOS) runs RD08,
# the Cirrus module; its standard VGA with SeaBIOS's VESA BIOS (-vga std)
# runs RD01-RD04. Each RASTEST.BIN must equal rastest_sim's on the matching
# simulated profile byte for byte. Then the probe on both adapters, whose
# answers must be the ones recorded below; HWTEST (without its file check,
# which needs files that can be read back, and with the VESA checks) on
# both; and a missing module, which must be DOS error 2 from the loader's
# INT 21h. The runs go in parallel (QEMU_JOBS at once, default 6), each
# bounded by QEMU_TIMEOUT (default 90 s).
#
# Exit status: 0 when every check passed, 1 otherwise.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build-dos/qemu
script=qemu_test
source "$root/scripts/dos_compare.sh"
source "$root/scripts/setup.sh"
need_packages "${QEMU_PACKAGES[@]}"
export QEMU_TIMEOUT=${QEMU_TIMEOUT:-90}
jobs_max=${QEMU_JOBS:-6}

# Screen pairs: QEMU adapter, module, simulated profile.
pairs=(
    "cirrus RD08.DLL cirrus"
    "std RD01.DLL vesa"
    "std RD02.DLL vesa"
    "std RD03.DLL vesa"
    "std RD04.DLL vesa"
)
# Probe runs: QEMU adapter, the simulated profile of the same adapter kind,
# and what the probe answers in QEMU.
probes=(
    "cirrus cirrus RD08.DLL"
    "std vesa RD04.DLL"
)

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
    rm -rf "$drive" "$drive.log" && mkdir -p "$drive" && for f in "$@"; do
        cp "$out/$f" "$drive/"
    done
}

# Runs qemu_run.sh ADAPTER NAME COMMAND... in the background, at most
# jobs_max at once; the errorlevel goes to NAME.status.
run() {
    local adapter=$1 name=$2
    shift 2
    while (($(jobs -rp | wc -l) >= jobs_max)); do
        wait -n
    done
    (
        "$root/scripts/qemu_run.sh" "$adapter" "$work/$name" "$@" >"$work/$name.log" 2>&1
        echo $? >"$work/$name.status"
    ) &
}

status_of() {
    cat "$work/$1.status" 2>/dev/null || echo none
}

start=$SECONDS
for pair in "${pairs[@]}"; do
    read -r adapter module profile <<<"$pair"
    name=${adapter}_${module%.DLL}
    fresh_drive "$name" RASTEST.EXE "$module"
    run "$adapter" "$name" RASTEST "$module"
done
for probe in "${probes[@]}"; do
    read -r adapter profile expected <<<"$probe"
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
    name=${adapter}_${module%.DLL}
    drive=$work/$name
    log=$work/$name.log
    status=$(status_of "$name")
    if [[ ! -f $drive/RASTEST.BIN ]]; then
        report_failure "$module on $adapter: no RASTEST.BIN (errorlevel $status)" "$log"
        continue
    fi
    if ! "$rastest_sim" "$modules" "$module" "$profile" "$work/$name.sim" >>"$log" 2>&1; then
        report_failure "$module on simulated $profile" "$log"
        continue
    fi
    if cmp -s "$drive/RASTEST.BIN" "$work/$name.sim" && [[ $status == 0 ]]; then
        echo "ok   $module on QEMU $adapter = simulated $profile"
    else
        report_failure "$module on QEMU $adapter (errorlevel $status) differs from simulated $profile: $(describe_difference "$drive/RASTEST.BIN" "$work/$name.sim" QEMU)" "$log"
    fi
done

for adapter in cirrus std; do
    name=${adapter}_hwtest
    if [[ $(status_of "$name") == 0 ]] && grep -q "^HWTEST: 0 failed" "$work/$name.log"; then
        echo "ok   HWTEST NOFILES VBE on QEMU $adapter"
    else
        report_failure "HWTEST on QEMU $adapter (errorlevel $(status_of "$name"))" "$work/$name.log"
    fi
done

if [[ $(status_of missing) == 1 ]] && grep -q "RD05.DLL: cannot open (DOS error 2)" "$work/missing.log"; then
    echo "ok   a module missing from the disk: DOS error 2, errorlevel 1"
else
    report_failure "a missing module on QEMU cirrus (errorlevel $(status_of missing))" "$work/missing.log"
fi

echo
printf '%-14s %-14s %-10s %-14s %s\n' adapter "QEMU probe" profile simulated ""
for probe in "${probes[@]}"; do
    read -r adapter profile expected <<<"$probe"
    name=${adapter}_probe
    probe_row "QEMU $adapter" "$profile" "$expected" "$work/$name.log" "$(status_of "$name")"
done

echo
echo "qemu_test: $failures failure(s), $((SECONDS - start)) s in QEMU and the simulator"
((failures == 0))
