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
    RAS_WINDOW window{buffers.b(), kWidth - 1, kHeight - 1, nullptr, nullptr};
    RAS_PANE pane{&window, 0, 0, kWidth - 1, kHeight - 1};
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
    const Bytes g = MakePaletteG();
    bool ok = RAS_ILBM_resolution(c.buffers.a(), c.length) == (uint32_t(kWidth) << 16 | kHeight) &&
              RAS_ILBM_palette(c.buffers.a(), c.length, palette) == 0 &&
              RAS_ILBM_draw(&c.pane, c.buffers.a(), c.length) >= 0 &&
              std::memcmp(c.buffers.b(), MakePicture(kWidth, kHeight, SEED_PICTURE).data(),
                          size_t(kPixels)) == 0;
    for (int i = 0; ok && i < 768; i++) {
        ok = palette[i] == g[size_t(i)] >> 2;
    }
    return ok;
}

void RasIlbmDraw(benchmark::State &state) {
    Case c;
    const uint8_t *image = c.buffers.a();
    uint8_t palette[768];
    for (auto _ : state) {
        uint32_t res = RAS_ILBM_resolution(image, c.length);
        benchmark::DoNotOptimize(res);
        RAS_ILBM_palette(image, c.length, palette);
        int32_t r = RAS_ILBM_draw(&c.pane, image, c.length);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    Processed(state);
    state.counters["file_bytes"] = double(c.length);
}

void LimitMemcpyOut(benchmark::State &state) {
    BufPair b{size_t(kPixels), size_t(kPixels)};
    std::memset(b.a(), 1, size_t(kPixels));
    for (auto _ : state) {
        std::memcpy(b.b(), b.a(), size_t(kPixels));
        benchmark::ClobberMemory();
    }
    Processed(state);
}

} // namespace

int main(int argc, char **argv) {
    const std::string dir = TakeDataDirFlag(&argc, argv, RAS_BENCH_DATA_DIR);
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
