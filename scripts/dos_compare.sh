# dos_compare.sh - what the scripts that compare a DOS program in an
# emulator with its Linux twin share (dos_test.sh, dos_demo_test.sh,
# boot_test.sh); sourced after they set root (the checkout), work (their
# folder under build-dos) and script (their name in messages).

out=$root/build-dos/out
host=$root/build-dos/host

die() {
    echo "$script: $*" >&2
    exit 1
}

# Builds the DOS files (scripts/dos_build.sh) and the named targets of the
# host build beside them; the output goes to $work/build.log and is shown
# only when a build fails.
build_dos_and_host() {
    mkdir -p "$work"
    local log=$work/build.log
    "$root/scripts/dos_build.sh" >"$log" 2>&1 || {
        tail -n 40 "$log"
        die "the DOS build failed (log: $log)"
    }
    if [[ ! -f $host/CMakeCache.txt ]]; then
        cmake -S "$root" -B "$host" -G Ninja -DRAS_TESTS=OFF >>"$log" 2>&1 ||
            die "cannot configure $host (log: $log)"
    fi
    ninja -C "$host" "$@" >>"$log" 2>&1 || {
        tail -n 40 "$log"
        die "cannot build $* (log: $log)"
    }
}

# The offset of the first byte at which files a and b differ; when one is
# a prefix of the other, a note that says so, and status 1.
first_difference() {
    local first
    first=$(cmp "$1" "$2" 2>/dev/null | sed -n 's/.* byte \([0-9]*\),.*/\1/p')
    if [[ -z $first ]]; then
        echo "one file is a prefix of the other ($(stat -c %s "$1") and $(stat -c %s "$2") bytes)"
        return 1
    fi
    echo $((first - 1))
}

# The unsigned byte, or the little-endian u32, at an offset of a file.
byte_at() {
    od -An -t u1 -j "$2" -N 1 "$1" | tr -d ' '
}

u32_at() {
    od -An -t u4 -j "$2" -N 4 "$1" | tr -d ' '
}

# The zero-padded name of 16 bytes at an offset of a file.
name_at() {
    dd if="$1" bs=1 skip="$2" count=16 2>/dev/null | tr -d '\0'
}

# Where two RASTEST.BIN result files (dos/programs/window_sequence.h) first
# differ: the record's step name and pixel, or the header or the DAC; the
# third argument names the emulator that wrote the first file.
describe_difference() {
    local a=$1 b=$2 emulator=$3 offset
    offset=$(first_difference "$a" "$b") || {
        echo "$offset"
        return
    }
    local header=32 w h count
    read -r w h count < <(od -An -t u4 -j 20 -N 12 "$a")
    local record=$((16 + w * h))
    if ((offset < header)); then
        echo "in the header, byte $offset"
    elif ((offset >= header + count * record)); then
        local entry=$(((offset - header - count * record) / 3))
        echo "in the DAC, entry $entry"
    else
        local index=$(((offset - header) / record))
        local within=$(((offset - header) % record))
        local step
        step=$(name_at "$a" $((header + index * record)))
        if ((within < 16)); then
            echo "record $index ($step), in its name"
        else
            local pixel=$((within - 16))
            echo "record $index ($step), pixel ($((pixel % w)), $((pixel / w))):" \
                "$emulator $(byte_at "$a" "$offset"), simulated $(byte_at "$b" "$offset")"
        fi
    fi
}

# Compares the RASTEST.BIN that a run of MODULE left (RESULT; errorlevel
# STATUS, its output in LOG) with rastest_sim's on PROFILE, written to SIM,
# and prints "ok" or counts a failure. LABEL names the run ("RD08.DLL on
# Bochs cirrus"), EMULATOR the emulator in the difference report. Needs
# rastest_sim and modules set.
compare_rastest() {
    local label=$1 module=$2 profile=$3 result=$4 sim=$5 status=$6 log=$7 emulator=$8
    if [[ ! -f $result ]]; then
        report_failure "$label: no RASTEST.BIN (errorlevel $status)" "$log"
        return
    fi
    if ! "$rastest_sim" "$modules" "$module" "$profile" "$sim" >>"$log" 2>&1; then
        report_failure "$module on simulated $profile" "$log"
        return
    fi
    if cmp -s "$result" "$sim" && [[ $status == 0 ]]; then
        echo "ok   $label = simulated $profile"
    else
        report_failure "$label (errorlevel $status) differs from simulated $profile: $(describe_difference "$result" "$sim" "$emulator")" "$log"
    fi
}

# One row of a probe table: the answer that RASTEST /PROBE printed into
# LOG (errorlevel STATUS) on MACHINE beside rastest_sim's on PROFILE; a
# missing answer, or one other than EXPECTED, is a failure. Needs
# rastest_sim and modules set.
probe_row() {
    local machine=$1 profile=$2 expected=$3 log=$4 status=$5 answer simulated note
    answer=$(sed -n 's/.*probe: \([A-Z0-9]*\.DLL\).*/\1/p' "$log" | head -n 1)
    simulated=$("$rastest_sim" "$modules" --probe "$profile" 2>&1)
    if [[ -z $answer || $status != 0 ]]; then
        report_failure "probe on $machine did not answer (errorlevel $status)" "$log"
        return
    fi
    note=same
    [[ $answer == "$simulated" ]] || note=differs
    printf '%-14s %-14s %-10s %-14s %s\n' "$machine" "$answer" "$profile" "$simulated" "$note"
    if [[ $answer != "$expected" ]]; then
        echo "FAIL probe on $machine answered $answer, expected $expected"
        failures=$((failures + 1))
    fi
}

# Prints "FAIL text" and the log indented, and counts the failure.
failures=0
report_failure() {
    echo "FAIL $1"
    sed 's/^/    /' "$2"
    failures=$((failures + 1))
}
