#!/usr/bin/env bash
# dos_kit_test.sh - the installed DOS kit used from outside, as a user would:
# builds the kit for DOS (scripts/dos_build.sh), installs the cross build
# into a temporary prefix, builds a copy of examples/dos (BOUNCE.EXE) in a
# temporary folder against that prefix alone, and runs it in DOSBox.
#
#   scripts/dos_kit_test.sh
#
# Fails when the install names a path of the source or build tree, when
# the example's build refers to one, when BOUNCE does not end with
# errorlevel 0 within the time limit (with a module named on svga_et4000,
# through the probe on svga_s3, and ended by a key on svga_paradise), when
# its frames come faster than a retrace, when a missing module or a damaged
# shape table is not refused with one line and errorlevel 1, or when a run
# leaves the screen in another mode than text mode 3. The program of
# docs/dos.md's "Writing your own DOS program" and a small C program are
# built and run the same way.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cross=$root/build-dos/cross
# One run shows 300 frames at the retrace rate, about 5 seconds.
export DOSBOX_TIMEOUT=${DOSBOX_TIMEOUT:-60}

die() {
    echo "dos_kit_test: $*" >&2
    exit 1
}

# The run that ends on a key press has DOSBox's window on a virtual X
# display, where xdotool presses the key.
source "$root/scripts/setup.sh"
source "$root/scripts/dosbox_display.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/quadrel-dos-kit.XXXXXX")
trap 'display_stop; rm -rf "$work"' EXIT
case $work/ in
"$root"/*) die "the temporary folder $work lies inside the tree; set TMPDIR elsewhere" ;;
esac
prefix=$work/prefix

log=$work/build.log
"$root/scripts/dos_build.sh" >"$log" 2>&1 || {
    tail -n 40 "$log"
    die "the DOS build failed"
}

echo "== cmake --install into $prefix"
cmake --install "$cross" --prefix "$prefix" >"$log" 2>&1 || {
    cat "$log"
    die "the install failed"
}
leaks=$(grep -rIl "$root" "$prefix")
[[ -z $leaks ]] || die "installed files name the tree ($root): $leaks"

# Configures and builds the project in $1 into $2 against the prefix alone,
# with warnings as errors; $3 says what it is in the message of a failure.
build_outside() {
    local source=$1 build=$2 what=$3
    shift 3
    cmake -S "$source" -B "$build" -G Ninja "$@" \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/QuadrelRasterDos/i386-dos.cmake" \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >"$log" 2>&1 &&
        cmake --build "$build" >>"$log" 2>&1 || {
        cat "$log"
        die "cannot build $what"
    }
}

echo "== examples/dos built outside the tree against the prefix"
cp -r "$root/examples/dos" "$work/src"
build_outside "$work/src" "$work/build" "the example"
if grep -l "$root" "$work/build/build.ninja" "$work/build/CMakeCache.txt" >/dev/null; then
    die "the example's build refers to the tree ($root)"
fi
[[ -f $work/build/BOUNCE.EXE && -f $work/build/SPRITES.SHP && -f $work/build/RD14.DLL ]] ||
    die "the example's build folder lacks BOUNCE.EXE, SPRITES.SHP or the modules"

echo "== the program of docs/dos.md built the same way"
# The C++ program and the CMakeLists.txt of "Writing your own DOS program".
mkdir "$work/hello"
for kind in cpp:hello.cpp cmake:CMakeLists.txt; do
    awk -v fence="\`\`\`${kind%%:*}" '/^## Writing your own DOS program/ { s = 1 }
        s && $0 == fence { c = 1; next } c && /^```$/ { exit } c' \
        "$root/docs/dos.md" >"$work/hello/${kind#*:}"
    [[ -s $work/hello/${kind#*:} ]] || die "docs/dos.md has no ${kind%%:*} block to build"
done
build_outside "$work/hello" "$work/hello/build" "the program of docs/dos.md" \
    -DCMAKE_BUILD_TYPE=Release

echo "== a C program built the same way"
# The package with C alone: the toolchain's C compiler finds the builtins,
# and a C dos_main links with the library.
mkdir "$work/cprog"
cat >"$work/cprog/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.22)
project(cprog LANGUAGES C)
add_compile_options(-Wall -Wextra)
find_package(QuadrelRasterDos REQUIRED)
ras_dos_program(CPROG cprog.c)
CMAKE
cat >"$work/cprog/cprog.c" <<'C'
#include "raster.h"
#include <stdint.h>
#include <stdio.h>

int32_t dos_main(const char *command_tail) {
    uint8_t pixels[4 * 4];
    RAS_WINDOW window = {pixels, 3, 3, 0, 0};
    RAS_PANE pane = {&window, 0, 0, 3, 3};
    RAS_pane_wipe(&pane, 7);
    printf("CPROG %s: %d\n", command_tail, (int)RAS_pixel_read(&pane, 2, 1));
    return 0;
}
C
build_outside "$work/cprog" "$work/cprog/build" "the C program" -DCMAKE_BUILD_TYPE=Release

# A fresh DOS drive: the example's build folder as a user would run it,
# with the program of the docs beside it, and VMODE.EXE of the kit's own
# build, which reports the BIOS video mode.
vmode=$root/build-dos/out/VMODE.EXE
[[ -f $vmode ]] || die "$vmode is missing"
fresh_drive() {
    rm -rf "$1" && mkdir -p "$1" &&
        cp "$work/build"/*.EXE "$work/build"/*.DLL "$work/build"/*.SHP "$work/hello/build/HELLO.EXE" \
            "$work/cprog/build/CPROG.EXE" "$vmode" "$1"/
}

# Runs the command and then VMODE in one DOSBox session. Sets output (the
# command's console output), level (its errorlevel: 0, 1, or 2 for 2 and
# more) and mode (VMODE's answer, the BIOS video mode afterwards; 125 or
# 126 when DOSBox did not finish).
run_program() {
    local machine=$1 drive=$2
    shift 2
    sed 's/$/\r/' >"$drive/T.BAT" <<BATCH
@echo off
$* > OUT.TXT
if errorlevel 2 goto two
if errorlevel 1 goto one
echo 0 > LEVEL.TXT
goto mode
:two
echo 2 > LEVEL.TXT
goto mode
:one
echo 1 > LEVEL.TXT
:mode
VMODE
BATCH
    "$root/scripts/dosbox_run.sh" "$machine" "$drive" CALL T >"$drive/run.log" 2>&1
    mode=$?
    output=$(tr -d '\r' <"$drive/OUT.TXT" 2>/dev/null)
    level=$(tr -dc '0-9' <"$drive/LEVEL.TXT" 2>/dev/null)
}

# Presses the space bar in DOSBox's window on the X display once the
# program has run for three seconds.
press_key_later() {
    sleep 3
    display_press_key
}
display_start || die "no virtual display for DOSBox's window"

# Runs: DOSBox machine, command, expected errorlevel, the one line (besides
# the probe's answer) expected, as an extended regular expression, and
# "key" for a run that a key press ends. Each must leave the BIOS in text
# mode 3.
runs=(
    "svga_paradise|BOUNCE RD15.DLL|0|BOUNCE RD15\.DLL: 640 x 400, 12 sprites, [1-9][0-9]* frames in [0-9]+ ms|key"
    "svga_et4000|BOUNCE RD14.DLL /NOWAIT|0|BOUNCE RD14\.DLL: 640 x 400, 12 sprites, 300 frames in [0-9]+ ms"
    "svga_s3|BOUNCE /NOWAIT|0|BOUNCE RD04\.DLL: 640 x 400, 12 sprites, 300 frames in [0-9]+ ms"
    "svga_et4000|BOUNCE RD99.DLL /NOWAIT|1|BOUNCE: RD99\.DLL: no such file"
    "svga_et4000|BOUNCE RD14.DLL /NOWAIT|1|BOUNCE: SPRITES\.SHP: entry 0: .* \(byte [0-9]+\)"
    "svga_et4000|HELLO RD14.DLL|0|HELLO: done"
    "vgaonly|CPROG word|0|CPROG word: 7"
)
failures=0
for case_ in "${runs[@]}"; do
    IFS='|' read -r machine command expected_level expected key <<<"$case_"
    drive=$work/drive
    fresh_drive "$drive"
    if [[ $expected == *SPRITES* ]]; then
        # The table cut short inside its first shape.
        head -c 100 "$work/build/SPRITES.SHP" >"$drive/SPRITES.SHP"
    fi
    echo "== $command on $machine"
    if [[ $key == key ]]; then
        press_key_later &
        presser=$!
        DISPLAY=$display DOSBOX_VIDEO=x11 run_program "$machine" "$drive" "$command"
        wait "$presser"
    else
        run_program "$machine" "$drive" "$command"
    fi
    printf '%s\n' "$output" | sed 's/^/    /'
    echo "    errorlevel $level, then BIOS video mode $mode"
    lines=$(printf '%s\n' "$output" | grep -vc '^probe: ')
    if [[ $level != "$expected_level" ]] || ! grep -qxE "$expected" <<<"$output" || ((lines != 1)); then
        echo "FAIL $command on $machine: expected errorlevel $expected_level and one line matching '$expected'"
        sed 's/^/    /' "$drive/run.log"
        failures=$((failures + 1))
    elif ((mode != 3)); then
        echo "FAIL $command on $machine left the BIOS in video mode $mode, not text mode 3"
        failures=$((failures + 1))
    fi
    # The frames wait for the retrace: 300 of them at 70 Hz take about 4.3 s,
    # and none takes less than 10 ms at any rate up to 100 Hz.
    read -r frames ms < <(sed -n 's/.*, \([0-9]*\) frames in \([0-9]*\) ms$/\1 \2/p' <<<"$output")
    if [[ -n ${ms:-} ]] && ((ms < frames * 10)); then
        echo "FAIL $command on $machine: $frames frames in $ms ms, faster than any retrace"
        failures=$((failures + 1))
    fi
done

echo "dos_kit_test: $failures failure(s)"
((failures == 0))
