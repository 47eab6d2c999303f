# dos_compare.sh - what the scripts that compare a DOS program in DOSBox
# with its Linux twin share (dos_test.sh, dos_demo_test.sh); sourced after
# they set root (the checkout), work (their folder under build-dos) and
# script (their name in messages).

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

# Prints "FAIL text" and the log indented, and counts the failure.
failures=0
report_failure() {
    echo "FAIL $1"
    sed 's/^/    /' "$2"
    failures=$((failures + 1))
}
