#!/usr/bin/env bash
# Builds the kit and runs the whole test suite in every build type a user
# may choose (Debug, Release, RelWithDebInfo), each with GCC and with Clang,
# warnings as errors: optimisation levels and compilers find different
# faults, and each of them has to build cleanly. The "portable" build is GCC
# without SSE2 and without labels as values, so that the plain code paths
# that other targets take are the ones tested. The 32-bit builds run the
# suite as i386 code, the word size at which the kit runs on DOS: "gcc32"
# and "clang32" plainly, "sanitized32" with GCC under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#
# Usage: scripts/build_types.sh [BUILD...]
#   BUILD is <compiler>-<type>, e.g. clang-Release or gcc32-Debug; without
#   one, the six of gcc and clang, portable-Release, gcc32-RelWithDebInfo,
#   sanitized32-RelWithDebInfo and clang32-Release.
# Build directories: build-types/<compiler>-<type>, each with its log
# build-types/<compiler>-<type>.log. Where the machine has the cores,
# several builds run at once (one per 4 cores), each told on one line when
# it ends; a failed build's log is shown whole.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

builds=("$@")
if [ ${#builds[@]} -eq 0 ]; then
    for compiler in gcc clang; do
        for type in Debug Release RelWithDebInfo; do
            builds+=("$compiler-$type")
        done
    done
    builds+=(portable-Release gcc32-RelWithDebInfo sanitized32-RelWithDebInfo clang32-Release)
fi

# The configure flags of one build, into the array flags; the compilers
# into cc and cxx.
configure_flags() {
    local compiler=$1 type=$2
    flags=(-DCMAKE_BUILD_TYPE="$type" -DRAS_TESTS=ON -DRAS_WERROR=ON)
    local i386=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/i386-linux.cmake")
    case "$compiler" in
    gcc) cc=gcc cxx=g++ ;;
    portable)
        cc=gcc cxx=g++
        flags+=("-DCMAKE_CXX_FLAGS=-U__SSE2__ -DRAS_SHAPE_SWITCH_DISPATCH=1")
        ;;
    clang) cc=clang cxx=clang++ ;;
    gcc32) cc=gcc cxx=g++ flags+=("${i386[@]}") ;;
    sanitized32) cc=gcc cxx=g++ flags+=("${i386[@]}" -DRAS_SANITIZE=ON) ;;
    clang32) cc=clang cxx=clang++ flags+=("${i386[@]}") ;;
    *)
        echo "build_types.sh: unknown compiler '$compiler' in '$build' (gcc, clang, portable, gcc32, sanitized32 or clang32)" >&2
        exit 2
        ;;
    esac
    case "$type" in
    Debug | Release | RelWithDebInfo) ;;
    *)
        echo "build_types.sh: unknown build type '$type' in '$build' (Debug, Release or RelWithDebInfo)" >&2
        exit 2
        ;;
    esac
    flags+=(-DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx")
}

# Every build is checked before any starts, and the packages that the
# chosen ones need are installed (Clang comes with the fuzzing packages).
need_i386=""
for build in "${builds[@]}"; do
    configure_flags "${build%%-*}" "${build#*-}"
    case "$build" in *32-*) need_i386=yes ;; esac
done
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
[ -n "$need_i386" ] && need_foreign_packages "${I386_PACKAGES[@]}"

parallel=$((JOBS / 4))
[ "$parallel" -lt 1 ] && parallel=1
[ "$parallel" -gt ${#builds[@]} ] && parallel=${#builds[@]}
jobs_each=$((JOBS / parallel))
[ "$jobs_each" -lt 1 ] && jobs_each=1

# One build from configure to the last test, its output into its log.
run_build() {
    local build=$1 dir=build-types/$1 start=$SECONDS status=0
    configure_flags "${build%%-*}" "${build#*-}"
    {
        cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null &&
            ninja -C "$dir" -j "$jobs_each" &&
            ctest --test-dir "$dir" --output-on-failure -j "$jobs_each"
    } >"$dir.log" 2>&1 || status=$?
    echo "$((SECONDS - start))" >"$dir.seconds"
    return "$status"
}

mkdir -p build-types
echo "== ${#builds[@]} builds, $parallel at a time, $jobs_each jobs each"
failed=()
running=()
finish_one() {
    # Waits for the first of the running builds to end and reports it.
    local pid build
    wait -n -p pid "${running[@]%%:*}" && status=0 || status=$?
    for entry in "${running[@]}"; do
        if [ "${entry%%:*}" = "$pid" ]; then
            build=${entry#*:}
        fi
    done
    local rest=()
    for entry in "${running[@]}"; do
        [ "${entry%%:*}" = "$pid" ] || rest+=("$entry")
    done
    running=("${rest[@]+"${rest[@]}"}")
    if [ "$status" -eq 0 ]; then
        echo "== $build: built and tested in $(cat "build-types/$build.seconds") s:" \
            "$(grep -m1 'tests passed' "build-types/$build.log" || true)"
    else
        echo "== $build FAILED after $(cat "build-types/$build.seconds") s; its log:"
        cat "build-types/$build.log"
        failed+=("$build")
    fi
}
start=$SECONDS
for build in "${builds[@]}"; do
    [ ${#running[@]} -ge "$parallel" ] && finish_one
    run_build "$build" &
    running+=("$!:$build")
done
while [ ${#running[@]} -gt 0 ]; do
    finish_one
done
echo "== all builds in $((SECONDS - start)) s"
if [ ${#failed[@]} -gt 0 ]; then
    echo "build_types.sh: failed: ${failed[*]}" >&2
    exit 1
fi
