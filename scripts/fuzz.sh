#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under the sanitizers and runs each
# for a bounded time (seconds, default 60) from its seed corpus, with the
# libFuzzer options of fuzz/<target>.options when there is one (one option a
# line, # for comments), as many at once as the machine has cores. Any
# finding fails the script; the crashing input is left in
# build-fuzz/findings/, the target's whole output in build-fuzz/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
need_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
seconds=${1:-60}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRAS_FUZZ=ON -DRAS_SANITIZE=ON -DRAS_WERROR=ON -DRAS_TESTS=OFF >/dev/null
ninja -C build-fuzz
mkdir -p build-fuzz/findings build-fuzz/logs
# One target a core: each runs on one, so as many run at once as the machine
# has cores, each into its log, shown when the target ends.
fuzz_one() {
    local name=$1 corpus=build-fuzz/corpus/$1 seeds=() options=()
    mkdir -p "$corpus"
    [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
    [ -f "fuzz/$name.options" ] && mapfile -t options < <(grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "fuzz/$name.options")
    echo "== $name for ${seconds}s ${options[*]}"
    echo
    "build-fuzz/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 "${options[@]}" \
        -artifact_prefix=build-fuzz/findings/ "$corpus" "${seeds[@]}"
}
names=()
for src in fuzz/*_fuzz.cpp; do
    names+=("$(basename "$src" .cpp)")
done
# Waits for target j and shows how it ended: its first line and its last 12.
failed=()
finish() {
    local name=${names[$1]} log=build-fuzz/logs/${names[$1]}.log
    wait "${pids[$1]}" || failed+=("$name")
    head -n 1 "$log"
    tail -n 12 "$log"
}
pids=()
for i in "${!names[@]}"; do
    fuzz_one "${names[$i]}" >"build-fuzz/logs/${names[$i]}.log" 2>&1 &
    pids[$i]=$!
    # Waits for the oldest running target once every core has one.
    if [ $((i + 1)) -ge "$JOBS" ]; then
        finish $((i + 1 - JOBS))
    fi
done
first=$((${#names[@]} >= JOBS ? ${#names[@]} - JOBS + 1 : 0))
for ((j = first; j < ${#names[@]}; j++)); do
    finish "$j"
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz.sh: findings in ${failed[*]} (inputs in build-fuzz/findings/)" >&2
    exit 1
fi
