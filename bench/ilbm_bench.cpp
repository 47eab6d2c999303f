// ras_ilbm_bench - the IFF picture decoder on picture.lbm (the 640 x 480
// picture with palette G, eight planes, ByteRun1, written by ppmtoilbm),
// beside a memcpy of the decoded pixels.
//
//   ras_ilbm_bench [benchmark flags] [--ras_data=DIR]
//
// DIR holds picture.lbm, written at build time; it defaults to the build's
// own. Before timing, the decoded pixels and palette are checked against the
// picture and palette the file was made from. Bytes per second in the output
// are bytes of decoded picture.
#include "bench_support.h"
#include "raster.h"
#include "workloads.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int64_t kPixels = int64_t(kWidth) * kHeight;

Bytes g_file;

// The file image and the window that receives it, 2048 bytes apart (mod
// 4096) like the limit row's buffers.
struct Case {
    BufPair buffers{g_file.size(), size_t(kPixels)};
    Picture picture{buffers.b(), kWidth, kHeight};
    int32_t length = int32_t(g_file.size());
    Case() { std::memcpy(buffers.a(), g_file.data(), g_file.size()); }
};

void Processed(benchmark::State &state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
    state.SetBytesProcessed(int64_t(state.iterations()) * kPixels);
}

bool Check() {
    Case c;
    uint8_t palette[768];
    return RAS_ILBM_resolution(c.buffers.a(), c.length) == (uint32_t(kWidth) << 16 | kHeight) &&
           RAS_ILBM_palette(c.buffers.a(), c.length, palette) == 0 &&
           std::memcmp(palette, MakePaletteG6().data(), 768) == 0 &&
           RAS_ILBM_draw(&c.picture.pane, c.buffers.a(), c.length) >= 0 &&
           std::memcmp(c.buffers.b(), MakePicture(kWidth, kHeight, SEED_PICTURE).data(),
                       size_t(kPixels)) == 0;
}

void RasIlbmDraw(benchmark::State &state) {
    Case c;
    const uint8_t *image = c.buffers.a();
    uint8_t palette[768];
    for (auto _ : state) {
        uint32_t res = RAS_ILBM_resolution(image, c.length);
        benchmark::DoNotOptimize(res);
        RAS_ILBM_palette(image, c.length, palette);
        int32_t r = RAS_ILBM_draw(&c.picture.pane, image, c.length);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    Processed(state);
    state.counters["file_bytes"] = double(c.length);
}

void LimitMemcpyOut(benchmark::State &state) {
    LimitMemcpy(state, size_t(kPixels));
    Processed(state);
}

} // namespace

int main(int argc, char **argv) {
    std::string dir = RAS_BENCH_DATA_DIR;
    TakeFlag(&argc, argv, "ras_data", dir);
    g_file = ReadFile(dir + "/picture.lbm");
    if (g_file.empty() || !Check()) {
        std::fprintf(stderr, "ras_ilbm_bench: %s/picture.lbm missing or decoded wrongly\n",
                     dir.c_str());
        return 1;
    }
    benchmark::RegisterBenchmark("W12_ilbm_decode_640x480/limit_memcpy_out", LimitMemcpyOut);
    benchmark::RegisterBenchmark("W12_ilbm_decode_640x480/ras_ilbm_draw", RasIlbmDraw);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
