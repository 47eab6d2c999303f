#!/usr/bin/env bash
# Builds the benchmarks (Release, RAS_BENCH=ON), which also generates their
# input files, and runs them pinned to one core:
#   1. ras_bench: shape encoding, shape drawing (W04 unclipped, W05 clipped,
#      W17 translated), PCX decoding and CELCUT runs, with the Allegro, SDL2
#      and memcpy rows, REPS interleaved repetitions, then its summary
#      (per-row medians and how RAS_shape_draw stands against its targets);
#   2. the drawing primitives and the shape transform (ras_draw_bench), the
#      GIF, IFF and FLIC decoders and the refreshes of every driver module of
#      drivers/catalogue.txt (ras_driver_bench ends with one line per module:
#      the driver's share against memcpy and its bank selections per refresh
#      against the banks its screen spans, marking the modules that miss;
#      then the 640 x 480 VESA module's shadow refreshes against memcmp and
#      its stencil refreshes against memcpy of the same runs);
#   3. hyperfine on the CELCUT jobs (process level), when hyperfine exists;
#   4. GNU time's peak resident set of the 4,096-shape job, as a cross-check.
#
# With RAS_BENCH_I386=1 all of it runs as 32-bit x86 code built with the DOS
# build's code generation (cmake/i386-linux.cmake, -march=i486: no SSE, MMX
# or CMOV), in build-bench-i386, so that the code DOS runs is timed beside
# the 64-bit figures. That build has no Allegro (its i386 package cannot be
# installed beside the amd64 one): the Allegro rows report that it is not in
# the build. Before anything runs, dos/linux_tools/check_i486.sh confirms that the
# library, the driver modules and the benchmark programs hold no instruction
# that a 486 lacks.
#
# usage: bench/run.sh [REPS]        (default 10)
# environment: RAS_BENCH_I386 (1: the 32-bit build described above),
#              RAS_BENCH_BUILD (build directory, default build-bench, or
#              build-bench-i386 with RAS_BENCH_I386=1),
#              RAS_BENCH_CPU (core to pin to, default the last one),
#              RAS_BENCH_FILTER (benchmark filter regex, default all rows),
#              RAS_BENCH_BUILD_ONLY (1: build, and check the 32-bit code,
#              then stop; CI does so for both word sizes).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
i386=${RAS_BENCH_I386:-0}
if [ "$i386" = 1 ]; then
    build=${RAS_BENCH_BUILD:-$root/build-bench-i386}
else
    build=${RAS_BENCH_BUILD:-$root/build-bench}
fi
reps=${1:-10}
cpu=${RAS_BENCH_CPU:-$(($(nproc) - 1))}

source "$root/scripts/setup.sh"
need_packages "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
config=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DRAS_BENCH=ON -DRAS_TESTS=OFF -DRAS_WERROR=ON)
if [ "$i386" = 1 ]; then
    # llvm for the objdump that check_i486.sh reads the code with.
    need_packages llvm
    need_foreign_packages "${I386_PACKAGES[@]}" "${I386_BENCH_PACKAGES[@]}"
    config+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386-linux.cmake" -DRAS_I386_MARCH=i486)
fi

programs=(ras_bench ras_draw_bench ras_gif_bench ras_ilbm_bench ras_flic_bench ras_driver_bench)
cmake -S "$root" -B "$build" "${config[@]}" >/dev/null
ninja -C "$build" "${programs[@]}"
if [ "$i386" = 1 ]; then
    sh "$root/dos/linux_tools/check_i486.sh" "$build/raster/libraster.a" "$build"/modules/*.DLL \
        "${programs[@]/#/$build/bench/}"
    echo "No SSE, MMX or CMOV in the library, the driver modules or the benchmark programs"
fi
[ "${RAS_BENCH_BUILD_ONLY:-0}" = 1 ] && exit 0

pin=()
if command -v taskset >/dev/null && taskset -c "$cpu" true 2>/dev/null; then
    pin=(taskset -c "$cpu")
    echo "Pinned to core $cpu"
else
    echo "Not pinned (taskset unavailable or core $cpu refused)"
fi
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
if [ "$i386" = 1 ]; then
    echo "Code: 32-bit x86, -march=i486"
else
    echo "Code: 64-bit x86"
fi

data=$build/bench/data
celcut=$build/tool/CELCUT

"${pin[@]}" "$build/bench/ras_bench" \
    --benchmark_filter="${RAS_BENCH_FILTER:-.}" \
    --benchmark_repetitions="$reps" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$build/bench/results.json" --benchmark_out_format=json \
    --ras_data="$data" --ras_celcut="$celcut"
echo "All repetitions as JSON: $build/bench/results.json"

# The drawing primitives beside their limits and Allegro and SDL2; the GIF,
# IFF and FLIC decoders, each beside its limit (and giflib for GIF,
# libavcodec for FLIC); and the driver modules' refreshes beside memcpy.
for program in ras_draw_bench ras_gif_bench ras_ilbm_bench ras_flic_bench ras_driver_bench; do
    echo
    "${pin[@]}" "$build/bench/$program" \
        --benchmark_repetitions="$reps" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true
done

cd "$data"
if command -v hyperfine >/dev/null; then
    echo
    echo "CELCUT, process level (hyperfine, pinned like the rows above)"
    # Without entries CELCUT may stop with an error: only its start-up counts.
    "${pin[@]}" hyperfine -N -i --warmup 5 --runs 100 "$celcut empty.rsp empty.shp"
    "${pin[@]}" hyperfine -N --warmup 5 --runs 100 "$celcut cut64.rsp cut64.shp"
    "${pin[@]}" hyperfine -N --warmup 2 --runs 20 \
        "$celcut sheet1.rsp sheet1.shp" "$celcut sheet.rsp sheet.shp"
fi
if [ -x /usr/bin/time ]; then
    echo
    echo "CELCUT sheet.rsp: peak resident set (GNU time), sheet.pcx is $(stat -c %s sheet.pcx) bytes"
    /usr/bin/time -f '%M KiB peak RSS, %e s wall, %U s user, %S s system' \
        "${pin[@]}" "$celcut" sheet.rsp sheet.shp >/dev/null
fi
