#!/usr/bin/env bash
# Builds the kit and runs the whole test suite twice: once plainly and once
# under AddressSanitizer and UndefinedBehaviorSanitizer.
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
