#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under the sanitizers and runs each
# for a bounded time (seconds, default 60) from its seed corpus, with the
# libFuzzer options of fuzz/<target>.options when there is one (one option a
# line, # for comments). Any finding fails the script; the crashing input is
# left in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
need_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
seconds=${1:-60}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRAS_FUZZ=ON -DRAS_SANITIZE=ON -DRAS_WERROR=ON -DRAS_TESTS=OFF >/dev/null
ninja -C build-fuzz
mkdir -p build-fuzz/findings
for src in fuzz/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    corpus=build-fuzz/corpus/$name
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
    options=()
    [ -f "fuzz/$name.options" ] && mapfile -t options < <(grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "fuzz/$name.options")
    echo "== $name for ${seconds}s ${options[*]}"
    "build-fuzz/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 "${options[@]}" \
        -artifact_prefix=build-fuzz/findings/ "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
done
