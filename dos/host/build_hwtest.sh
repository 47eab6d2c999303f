#!/bin/sh
# build_hwtest.sh [OUTDIR] - builds HWTEST.EXE into OUTDIR (default
# build-dos/out) with clang, ld.lld, llvm-objcopy and nasm directly, for as
# long as the cross build has no rule for programs. The steps are those of
# any program run by the kit's DOS host:
#   1. compile the program's sources with start.S, dos_file.cpp, the
#      hardware layer and the runtime for i386, flat, no operating system;
#   2. link them at 0x110000 by dos/program.ld (header first);
#   3. copy the loaded bytes out as a flat binary;
#   4. assemble the stub around it: nasm -f bin -DPROGRAM=<binary>.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build-dos/out}
work=$root/build-dos/hwtest
mkdir -p "$out" "$work"

flags="--target=i386-pc-none-elf -march=i486 -O2 -std=c++20 -fno-exceptions -fno-rtti
 -fno-threadsafe-statics -fno-stack-protector -fno-pic -ffunction-sections -fdata-sections
 -nostdlibinc -isystem $root/dos/libc/include -Wall -Wextra -Werror
 -I$root/include -I$root/dos -I$root/dos/host"
objects=
for source in dos/host/hwtest.cpp dos/host/dos_file.cpp dos/hw_dos.cpp; do
    object=$work/$(basename "$source").o
    # shellcheck disable=SC2086
    clang++-14 $flags -c "$root/$source" -o "$object"
    objects="$objects $object"
done
# The runtime's own copies must stay loops, not calls of themselves.
# shellcheck disable=SC2086
clang++-14 $flags -ffreestanding -c "$root/dos/libc/runtime.cpp" -o "$work/runtime.o"
clang-14 --target=i386-pc-none-elf -c "$root/dos/host/start.S" -o "$work/start.o"
builtins=$(clang++-14 --target=i386-pc-linux-gnu --rtlib=compiler-rt -print-libgcc-file-name)

# shellcheck disable=SC2086
ld.lld-14 --gc-sections -T "$root/dos/program.ld" -o "$work/hwtest.elf" \
    "$work/start.o" $objects "$work/runtime.o" "$builtins"
llvm-objcopy-14 -O binary "$work/hwtest.elf" "$work/hwtest.bin"
nasm -f bin -DPROGRAM="\"$work/hwtest.bin\"" -o "$out/HWTEST.EXE" "$root/dos/stub/stub.asm"
echo "$out/HWTEST.EXE"
