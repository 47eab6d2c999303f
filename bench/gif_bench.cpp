// ras_gif_bench - the GIF decoder against giflib's DGifSlurp on the same
// bytes held in memory, beside a memcpy of the decoded pixels.
//
//   ras_gif_bench [benchmark flags] [--ras_data=DIR]
//
// DIR holds picture.gif, written by gif_writer at build time; it defaults to
// the build's own. Before timing, the decoder's pixels and palette are
// checked against giflib's and against the picture the file was made from.
#include "bench_support.h"
#include "raster.h"
#include "workloads.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
const double kPixels = double(kWidth) * kHeight;

Bytes g_file;

struct MemoryReader {
    const Bytes *file;
    size_t at;
};

int ReadMemory(GifFileType *gif, GifByteType *out, int n) {
    auto *r = static_cast<MemoryReader *>(gif->UserData);
    const size_t left = r->file->size() - r->at;
    const size_t k = size_t(n) < left ? size_t(n) : left;
    std::memcpy(out, r->file->data() + r->at, k);
    r->at += k;
    return int(k);
}

// Decodes the file with giflib; the raster of its first image, or an empty
// one when giflib refuses the file.
Bytes GiflibDecode(const Bytes &file) {
    MemoryReader reader{&file, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&reader, ReadMemory, &error);
    Bytes out;
    if (gif && DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const SavedImage &image = gif->SavedImages[0];
        out.assign(image.RasterBits, image.RasterBits + size_t(image.ImageDesc.Width) *
                                                            size_t(image.ImageDesc.Height));
    }
    if (gif) {
        DGifCloseFile(gif, &error);
    }
    return out;
}

void Processed(benchmark::State &state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}

bool Check() {
    const Bytes want = MakePicture(kWidth, kHeight, SEED_PICTURE);
    Bytes pixels(want.size(), 0);
    Picture p(pixels.data(), kWidth, kHeight);
    std::unique_ptr<uint8_t[]> work(new uint8_t[RAS_GIF_WORK_SIZE]);
    const int32_t n = int32_t(g_file.size());
    uint8_t palette[768];
    return RAS_GIF_resolution(g_file.data(), n) == (uint32_t(kWidth) << 16 | kHeight) &&
           RAS_GIF_palette(g_file.data(), n, palette) == 0 &&
           std::memcmp(palette, MakePaletteG6().data(), 768) == 0 &&
           RAS_GIF_draw(&p.pane, g_file.data(), n, work.get()) >= 0 && pixels == want &&
           GiflibDecode(g_file) == want;
}

void RasGifDraw(benchmark::State &state) {
    Bytes pixels(size_t(kWidth) * kHeight, 0);
    Picture p(pixels.data(), kWidth, kHeight);
    std::unique_ptr<uint8_t[]> work(new uint8_t[RAS_GIF_WORK_SIZE]);
    const int32_t n = int32_t(g_file.size());
    uint8_t palette[768];
    for (auto _ : state) {
        uint32_t res = RAS_GIF_resolution(g_file.data(), n);
        benchmark::DoNotOptimize(res);
        RAS_GIF_palette(g_file.data(), n, palette);
        int32_t r = RAS_GIF_draw(&p.pane, g_file.data(), n, work.get());
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    Processed(state);
}

void GiflibSlurp(benchmark::State &state) {
    for (auto _ : state) {
        MemoryReader reader{&g_file, 0};
        int error = 0;
        GifFileType *gif = DGifOpen(&reader, ReadMemory, &error);
        int r = DGifSlurp(gif);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[0]);
        DGifCloseFile(gif, &error);
    }
    Processed(state);
}

void LimitMemcpyOut(benchmark::State &state) {
    LimitMemcpy(state, size_t(kPixels));
    Processed(state);
}

} // namespace

int main(int argc, char **argv) {
    std::string dir = RAS_BENCH_DATA_DIR;
    TakeFlag(&argc, argv, "ras_data", dir);
    g_file = ReadFile(dir + "/picture.gif");
    if (g_file.empty() || !Check()) {
        std::fprintf(stderr, "ras_gif_bench: %s/picture.gif missing or decoded wrongly\n",
                     dir.c_str());
        return 1;
    }
    benchmark::RegisterBenchmark("W09_gif_decode_640x480/limit_memcpy_out", LimitMemcpyOut);
    benchmark::RegisterBenchmark("W09_gif_decode_640x480/ras_gif_draw", RasGifDraw);
    benchmark::RegisterBenchmark("W09_gif_decode_640x480/giflib_DGifSlurp", GiflibSlurp);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
