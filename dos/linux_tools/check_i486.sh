#!/bin/sh
# check_i486.sh FILE... - fails when a linked DOS file holds an instruction
# that a 486 lacks (SSE, MMX, CMOV, and the like), naming the first ones.
status=0
for file in "$@"; do
    found=$(llvm-objdump-14 -d --no-show-raw-insn "$file" |
        grep -E '%(x|y)mm|%mm[0-7]|[[:space:]](cmov|fcomi|fucomi|rdtsc|cpuid|sysenter|movnti|lfence|sfence|mfence)' |
        head -n 5)
    if [ -n "$found" ]; then
        echo "$file: instructions a 486 does not have:" >&2
        echo "$found" >&2
        status=1
    fi
done
exit $status
