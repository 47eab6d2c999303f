// ras_gif_bench - the GIF decoder against giflib's DGifSlurp and libavcodec's
// GIF decoder on the same bytes held in memory, beside a memcpy of the
// decoded pixels.
//
//   ras_gif_bench [benchmark flags] [--ras_data=DIR]
//
// DIR holds picture.gif, written by gif_writer at build time; it defaults to
// the build's own. Before timing, the decoder's pixels and palette are
// checked against giflib's and against the picture the file was made from;
// libavcodec's frame (4-byte BGRA pixels, not indices) is checked against the
// picture through palette G.
#include "bench_support.h"
#include "raster.h"
#include "workloads.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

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

// A libavcodec GIF decoder context, opened once with one thread and reused
// for every decode, and the whole file as one packet.
struct AvGif {
    AVCodecContext *ctx = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    bool ok = false;
    explicit AvGif(const Bytes &file) {
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_GIF);
        ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!ctx || !frame || !packet || av_new_packet(packet, int(file.size())) < 0) {
            return;
        }
        std::memcpy(packet->data, file.data(), file.size());
        ctx->thread_count = 1;
        ok = avcodec_open2(ctx, codec, nullptr) == 0;
    }
    ~AvGif() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
    AvGif(const AvGif &) = delete;
    AvGif &operator=(const AvGif &) = delete;
    // Decodes the file once; the frame, or null when libavcodec fails.
    const AVFrame *Decode() {
        if (avcodec_send_packet(ctx, packet) < 0 || avcodec_receive_frame(ctx, frame) < 0) {
            return nullptr;
        }
        return frame;
    }
};

// libavcodec's pixels, BGRA in memory, against the picture's colours in
// palette G (8-bit levels).
bool CheckAv(AvGif &av) {
    const AVFrame *f = av.ok ? av.Decode() : nullptr;
    if (!f || f->width != kWidth || f->height != kHeight) {
        return false;
    }
    const Bytes want = MakePicture(kWidth, kHeight, SEED_PICTURE);
    for (int32_t y = 0; y < kHeight; y++) {
        const uint8_t *row = f->data[0] + ptrdiff_t(y) * f->linesize[0];
        for (int32_t x = 0; x < kWidth; x++) {
            const uint32_t i = want[size_t(y) * kWidth + size_t(x)];
            const uint8_t *px = row + 4 * x;
            if (px[2] != i || px[1] != uint8_t(3 * i) || px[0] != uint8_t(255 - i)) {
                return false;
            }
        }
    }
    return true;
}

void LibavcodecGif(benchmark::State &state, AvGif *av) {
    for (auto _ : state) {
        const AVFrame *f = av->Decode();
        benchmark::DoNotOptimize(f);
        av_frame_unref(av->frame);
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
    av_log_set_level(AV_LOG_ERROR);
    AvGif av(g_file);
    if (!CheckAv(av)) {
        std::fprintf(stderr, "ras_gif_bench: libavcodec decoded %s/picture.gif wrongly\n",
                     dir.c_str());
        return 1;
    }
    benchmark::RegisterBenchmark("W09_gif_decode_640x480/limit_memcpy_out", LimitMemcpyOut);
    benchmark::RegisterBenchmark("W09_gif_decode_640x480/ras_gif_draw", RasGifDraw);
    benchmark::RegisterBenchmark("W09_gif_decode_640x480/giflib_DGifSlurp", GiflibSlurp);
    benchmark::RegisterBenchmark("W09_gif_decode_640x480/libavcodec_gif_bgra", LibavcodecGif, &av);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
