#!/usr/bin/env bash
# Builds the kit for DOS: the host tools it needs in a main build
# (build-dos/host), then the cross build (build-dos/cross, configured with
# dos/i386-dos.cmake) of the raster library, the driver and probe modules
# and the programs. The finished DOS files land in build-dos/out:
# RD01.DLL ... RD15.DLL, RDPROBE.DLL, HWTEST.EXE, RASTEST.EXE, RTTEST.EXE,
# DEMO.EXE and VMODE.EXE, the boot disk's loader BOOTDISK.BIN, and the example sprites SPRITES.SHP and the fonts
# FONT8X8.FNT and FONT8X16.FNT, made by the host tools. Run again, it
# rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
need_packages "${BUILD_PACKAGES[@]}" "${DOS_PACKAGES[@]}"

root=$PWD/build-dos
host=$root/host
cross=$root/cross
out=$root/out

cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAS_TESTS=OFF -DRAS_WERROR=ON >/dev/null
host_tools=(modtool CELCUT ras_fonts bootdisk)
ninja -C "$host" "${host_tools[@]}"

cmake -S dos -B "$cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/dos/i386-dos.cmake" \
    -DRAS_MODTOOL="$host/dos/linux_tools/modtool" -DRAS_CELCUT="$host/tool/CELCUT" \
    -DRAS_FONT_DIR="$host/fonts" -DRAS_DOS_OUT="$out" >/dev/null
ninja -C "$cross"
echo "DOS files in $out:"
ls "$out"
