#!/usr/bin/env bash
# dos_demo_test.sh - runs DEMO.EXE in DOSBox and compares it with the Linux
# demo on the simulated adapter.
#
#   scripts/dos_demo_test.sh
#
# Builds the DOS files (scripts/dos_build.sh) and the Linux demo (in the
# host build), then for each emulated adapter and the module made for it
# runs DEMO /NOWAIT /RESULT in DOSBox and the Linux demo with --module and
# --result on the matching simulated profile: the two result files (each
# screenshot point's retrace count, screen and DAC) must be identical byte
# for byte. Then runs DEMO with a damaged sprite table, a damaged font block
# and a damaged module, and with too little memory for its windows: each
# must end with errorlevel 1 and one line that names the file and the
# reason, the same reason as the Linux demo gives for the same sprite table
# or font. Every run must leave the BIOS in text mode 3 (VMODE, run after
# DEMO in the same DOSBox session, returns the mode byte at 0040:0049).
# Last, without /NOWAIT, DEMO must wait for a key after the sequence and
# end on one (typed with xdotool into DOSBox's window on Xvfb).
# DOSBOX_TIMEOUT bounds each DOSBox run.
#
# Exit status: 0 when every pair matched and every refusal was as
# described, 1 otherwise.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build-dos/demo-test
script=dos_demo_test
source "$root/scripts/dos_compare.sh"
source "$root/scripts/setup.sh"
source "$root/scripts/dosbox_display.sh"
trap display_stop EXIT
# The sequence takes about 6.5 seconds of retraces; a hung run must not
# hold the whole test.
export DOSBOX_TIMEOUT=${DOSBOX_TIMEOUT:-40}

# DOSBox machine, module, simulated profile.
pairs=(
    "svga_et4000 RD14.DLL tseng"
    "svga_paradise RD15.DLL paradise"
    "vesa_nolfb RD03.DLL vesa"
)

build_dos_and_host demo ras_modules
demo=$host/examples/demo
for f in DEMO.EXE VMODE.EXE SPRITES.SHP FONT8X16.FNT RDPROBE.DLL; do
    [[ -f $out/$f ]] || die "$out/$f is missing"
done

fresh_drive() {
    rm -rf "$1" && mkdir -p "$1" &&
        cp "$out"/DEMO.EXE "$out"/VMODE.EXE "$out"/SPRITES.SHP "$out"/FONT8X16.FNT "$out"/*.DLL "$1"/
}

# Where two result files first differ: the header, or the record's name,
# retrace count, pixel or DAC entry.
describe_difference() {
    local a=$1 b=$2 offset
    offset=$(first_difference "$a" "$b") || {
        echo "$offset"
        return
    }
    local header=32 w h
    read -r w h < <(od -An -t u4 -j 20 -N 8 "$a")
    local record=$((20 + w * h + 768))
    if ((offset < header)); then
        echo "in the header, byte $offset"
        return
    fi
    local index=$(((offset - header) / record)) within=$(((offset - header) % record))
    local at=$((header + index * record))
    local name
    name=$(name_at "$a" "$at")
    local values="DOSBox $(byte_at "$a" "$offset"), simulated $(byte_at "$b" "$offset")"
    if ((within < 16)); then
        echo "record $index ($name), in its name"
    elif ((within < 20)); then
        echo "record $index ($name), its retrace count: DOSBox $(u32_at "$a" $((at + 16)))," \
            "simulated $(u32_at "$b" $((at + 16)))"
    elif ((within < 20 + w * h)); then
        local pixel=$((within - 20))
        echo "record $index ($name), pixel ($((pixel % w)), $((pixel / w))): $values"
    else
        echo "record $index ($name), DAC entry $(((within - 20 - w * h) / 3)): $values"
    fi
}

# Runs DEMO with the arguments in DOSBox on the drive, and then VMODE in the
# same session. Sets message (DEMO's output), level (its errorlevel), mode
# (the BIOS video mode afterwards) and stopped (why DOSBox did not finish,
# or empty); DOSBox's own output goes to the drive's run.log.
run_demo() {
    local machine=$1 drive=$2
    shift 2
    sed 's/$/\r/' >"$drive/T.BAT" <<BATCH
@echo off
DEMO $* > DEMO.TXT
if errorlevel 2 goto other
if errorlevel 1 goto one
echo 0 > LEVEL.TXT
goto mode
:other
echo 2 or more > LEVEL.TXT
goto mode
:one
echo 1 > LEVEL.TXT
:mode
VMODE > VMODE.TXT
BATCH
    "$root/scripts/dosbox_run.sh" "$machine" "$drive" CALL T >"$drive/run.log" 2>&1
    mode=$?
    stopped=""
    ((mode == 125 || mode == 126)) && stopped="DOSBox did not finish (run.log)"
    level=$(tr -d '\r ' <"$drive/LEVEL.TXT" 2>/dev/null)
    message=$(tr -d '\r' <"$drive/DEMO.TXT" 2>/dev/null)
    cat "$drive/DEMO.TXT" >>"$drive/run.log" 2>/dev/null
}

start=$SECONDS
for pair in "${pairs[@]}"; do
    read -r machine module profile <<<"$pair"
    drive=$work/${machine}_${module%.DLL}
    fresh_drive "$drive"
    begin=$SECONDS
    run_demo "$machine" "$drive" "$module" /NOWAIT /RESULT
    took=$((SECONDS - begin))
    log=$drive/run.log
    if [[ -n $stopped || $level != 0 || $mode != 3 || ! -f $drive/DEMO.BIN ]]; then
        report_failure "DEMO $module on $machine: ${stopped:-errorlevel $level, mode $mode after it}" \
            "$log"
        continue
    fi
    if ! "$demo" --adapter "$profile" --module "$module" --modules "$host/modules" \
        --result "$drive/SIM.BIN" "$drive/sim" >>"$log" 2>&1; then
        report_failure "the Linux demo with $module on simulated $profile" "$log"
        continue
    fi
    if cmp -s "$drive/DEMO.BIN" "$drive/SIM.BIN"; then
        echo "ok   $module on $machine = simulated $profile ($took s in DOSBox:" \
            "${message#DEMO *: })"
    else
        report_failure "$module on $machine differs from simulated $profile: $(describe_difference "$drive/DEMO.BIN" "$drive/SIM.BIN")" "$log"
    fi
done

# Checks the last run_demo: errorlevel 1, one line "DEMO: file: words...",
# text mode 3 afterwards; prints ok or counts the failure.
check_refusal() {
    local what=$1 file=$2 words=$3 drive=$4 lines problem=""
    lines=$(printf '%s\n' "$message" | grep -c .)
    if [[ -n $stopped ]]; then
        problem=$stopped
    elif [[ $level != 1 ]]; then
        problem="errorlevel $level, not 1"
    elif ((lines != 1)) || [[ $message != "DEMO: $file: $words"* ]]; then
        problem="the message is not one line 'DEMO: $file: $words...'"
    elif [[ $mode -ne 3 ]]; then
        problem="the BIOS video mode afterwards is $mode, not 3"
    elif [[ $file != *.DLL ]]; then
        # The Linux demo's words for the same file.
        local option=--sprites linux
        [[ $file == *.FNT ]] && option=--font
        linux=$("$demo" "$option" "$drive/$file" "$drive/sim" 2>&1 >/dev/null)
        [[ ${linux#"demo: $drive/$file: "} == "${message#"DEMO: $file: "}" ]] ||
            problem="the Linux demo says '$linux'"
    fi
    if [[ -n $problem ]]; then
        report_failure "$what: $problem" "$drive/run.log"
    else
        echo "ok   $what: '$message', errorlevel 1, text mode 3"
    fi
}

# Refusals: the file damaged, how, and the words after "FILE: " (the Linux
# demo gives the same for a sprite table or a font; a module's reason comes
# from the DOS loader).
refusals=(
    "SPRITES.SHP 200 damaged sprite table, entry"
    "FONT8X16.FNT 2000 damaged font block"
    "RD14.DLL 3000 cannot load the driver module:"
)
echo
for refusal in "${refusals[@]}"; do
    read -r file keep words <<<"$refusal"
    drive=$work/damaged_${file%.*}
    fresh_drive "$drive"
    head -c "$keep" "$out/$file" >"$drive/$file"
    run_demo svga_et4000 "$drive" RD14.DLL /NOWAIT
    check_refusal "damaged $file" "$file" "$words" "$drive"
done

# 2 MB of memory: the heap holds the files but not the three windows of
# 640 x 480, which are asked for once the driver has set its mode.
drive=$work/small_memory
fresh_drive "$drive"
DOSBOX_MEMSIZE=2 run_demo vesa_nolfb "$drive" RD03.DLL /NOWAIT
check_refusal "2 MB of memory" RD03.DLL "no memory for the windows of its 640 x 480 mode" "$drive"

# Without /NOWAIT DEMO waits for a key after the sequence: DOSBox with its
# window on a virtual X display, still running after the sequence's 6.5 s,
# a key typed into the window, and then errorlevel 0.
drive=$work/key
fresh_drive "$drive"
display_start || die "no virtual display for DOSBox's window"
# A process group of its own, so that DOSBox and its timeout end together.
DISPLAY=$display DOSBOX_VIDEO=x11 setsid "$root/scripts/dosbox_run.sh" svga_et4000 "$drive" \
    DEMO RD14.DLL >"$drive/run.log" 2>&1 &
dosbox=$!
sleep 12
if ! kill -0 "$dosbox" 2>/dev/null; then
    wait "$dosbox"
    report_failure "DEMO without /NOWAIT ended before a key was pressed (errorlevel $?)" \
        "$drive/run.log"
else
    display_press_key
    for _ in $(seq 20); do
        kill -0 "$dosbox" 2>/dev/null || break
        sleep 0.5
    done
    if kill -0 "$dosbox" 2>/dev/null; then
        kill -- -"$dosbox" 2>/dev/null
        report_failure "DEMO did not end 10 s after a key" "$drive/run.log"
    elif wait "$dosbox"; then
        echo "ok   DEMO waits for a key: '$(grep '^DEMO' "$drive/run.log")'"
    else
        report_failure "DEMO ended with errorlevel $? after a key" "$drive/run.log"
    fi
fi
display_stop

echo
echo "dos_demo_test: $failures failure(s), $((SECONDS - start)) s in DOSBox and the simulator"
((failures == 0))
