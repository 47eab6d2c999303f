#!/usr/bin/env bash
# Builds the kit and runs the whole test suite in every build type a user
# may choose (Debug, Release, RelWithDebInfo), each with GCC and with Clang,
# warnings as errors: optimisation levels and compilers find different
# faults, and each of them has to build cleanly. The "portable" build is GCC
# without SSE2 and without labels as values, so that the plain code paths
# that other targets take are the ones tested.
#
# Usage: scripts/build_types.sh [BUILD...]
#   BUILD is <compiler>-<type>, e.g. clang-Release or portable-Release;
#   without one, the six of gcc and clang and portable-Release.
# Build directories: build-types/<compiler>-<type>.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
# Clang comes with the fuzzing packages.
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

builds=("$@")
if [ ${#builds[@]} -eq 0 ]; then
    for compiler in gcc clang; do
        for type in Debug Release RelWithDebInfo; do
            builds+=("$compiler-$type")
        done
    done
    builds+=(portable-Release)
fi

for build in "${builds[@]}"; do
    compiler=${build%%-*}
    type=${build#*-}
    flags=()
    case "$compiler" in
    gcc) cc=gcc cxx=g++ ;;
    portable)
        cc=gcc cxx=g++
        flags=("-DCMAKE_CXX_FLAGS=-U__SSE2__ -DRAS_SHAPE_SWITCH_DISPATCH=1")
        ;;
    clang) cc=clang cxx=clang++ ;;
    *)
        echo "build_types.sh: unknown compiler '$compiler' in '$build' (gcc, clang or portable)" >&2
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
    dir=build-types/$build
    start=$SECONDS
    echo "== $build ($dir)"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_CXX_COMPILER="$cxx" -DRAS_TESTS=ON -DRAS_WERROR=ON "${flags[@]}" >/dev/null
    ninja -C "$dir"
    echo "== $build tests"
    ctest --test-dir "$dir" --output-on-failure -j "$JOBS"
    echo "== $build: built and tested in $((SECONDS - start)) s"
done
