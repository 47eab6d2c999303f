#!/usr/bin/env bash
# Builds the kit and runs the whole test suite twice: once plainly and once
# under AddressSanitizer and UndefinedBehaviorSanitizer; then builds the kit
# for DOS and runs it in DOSBox: the driver modules' screens compared byte
# for byte with the same test on the simulated adapter, the host's own check
# (HWTEST) on each emulated adapter and the runtime's (RTTEST), DEMO's
# result files compared with the Linux demo's, and the installed DOS kit
# building and running a program from outside the tree; last the programs
# without DOS, from the boot disk, in QEMU and in Bochs: RD08 on their
# Cirrus adapters, RD01-RD04 on their VESA BIOSes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

for variant in plain sanitized; do
    dir=build
    flags=(-DRAS_TESTS=ON -DRAS_WERROR=ON)
    if [ "$variant" = sanitized ]; then
        dir=build-asan
        flags+=(-DRAS_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    fi
    echo "== $variant build ($dir)"
    cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
    ninja -C "$dir"
    echo "== $variant tests"
    ctest --test-dir "$dir" --output-on-failure -j "$JOBS"
done

echo "== DOS build in DOSBox"
scripts/dos_test.sh
scripts/dos_hwtest.sh
scripts/dos_rttest.sh
scripts/dos_demo_test.sh
scripts/dos_kit_test.sh
echo "== DOS build in QEMU, from the boot disk"
scripts/qemu_test.sh
echo "== DOS build in Bochs, from the boot disk"
scripts/bochs_test.sh
