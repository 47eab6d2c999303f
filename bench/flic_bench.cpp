// ras_flic_bench - the FLIC frame decoder against libavcodec's FLIC decoder and
// Allegro 4's FLI player on the same files, beside a memcpy of every decoded
// frame.
//
//   ras_flic_bench [benchmark flags] [--ras_data=DIR]
//
// The two animations are built in memory at start-up from the generators:
// 100 frames of 320 x 200, each the picture P(320, 200, 0x5EED0001) with 16
// moving squares of 16 x 16 on top, palette G. anim.flc holds a COLOR_256 and
// BYTE_RUN first frame, DELTA_FLC frames after it and a ring frame; anim.fli
// a COLOR_64 and BYTE_RUN first frame and DELTA_FLI frames. When DIR is given
// both files are also written there. Before timing, every frame decoded by
// FLIC_frame_draw, by libavcodec (pal8) and by Allegro is checked against the
// picture it was made from. One op decodes the first 100 frames from the start.
#include "allegro_fli.h"
#include "allegro_peer.h"
#include "bench_support.h"
#include "flic_writer.h"
#include "raster.h"
#include "workloads.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 320, kHeight = 200;
constexpr size_t kFramePixels = size_t(kWidth) * kHeight;
constexpr int kFrames = 100;
constexpr uint32_t kSeedAnimation = 0x5EED0001;

std::vector<Bytes> g_pictures; // frame k (1 to 100) at index k - 1
Bytes g_flc, g_fli;

// Frame k: the base picture with square j (0 to 15) of colour (16j + k) & 255
// at ((37j + 3k) % 304, (23j + 2k) % 184).
std::vector<Bytes> MakeAnimation() {
    const Bytes base = MakePicture(kWidth, kHeight, kSeedAnimation);
    std::vector<Bytes> frames;
    for (int k = 1; k <= kFrames; k++) {
        Bytes f = base;
        for (int j = 0; j < 16; j++) {
            const int x0 = (37 * j + 3 * k) % 304, y0 = (23 * j + 2 * k) % 184;
            for (int y = y0; y < y0 + 16; y++) {
                std::memset(&f[size_t(y) * kWidth + size_t(x0)], (16 * j + k) & 255, 16);
            }
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

Bytes WriteAnimation(bool flc, const Bytes &palette6) {
    std::vector<flic::Frame> frames;
    for (int i = 0; i < kFrames; i++) {
        flic::Frame f{g_pictures[size_t(i)].data(), palette6.data()};
        f.palette_chunk = flc ? flic::PaletteChunk::k256 : flic::PaletteChunk::k64;
        f.pixel_chunk = i == 0 ? flic::PixelChunk::kByteRun
                        : flc  ? flic::PixelChunk::kDeltaFlc
                               : flic::PixelChunk::kDeltaFli;
        frames.push_back(f);
    }
    flic::Options opt;
    opt.flc = flc;
    opt.ring_frame = flc;
    opt.ring_chunk = flic::PixelChunk::kDeltaFlc;
    return flic::Write(kWidth, kHeight, frames, opt);
}

void Processed(benchmark::State &state) {
    const int64_t pixels = int64_t(state.iterations()) * kFrames * int64_t(kFramePixels);
    state.SetItemsProcessed(pixels);
    state.SetBytesProcessed(pixels);
}

// The file image (written to by the decoder: an FLI's first-frame field) and
// the window, 2048 bytes apart (mod 4096) like the limit row's buffers.
struct Case {
    const Bytes &file;
    BufPair buffers{file.size(), kFramePixels};
    Picture picture{buffers.b(), kWidth, kHeight};
    explicit Case(const Bytes &f) : file(f) { std::memcpy(buffers.a(), f.data(), f.size()); }
    FLIC_STATE Start() const {
        return FLIC_STATE{buffers.a(), nullptr, nullptr, int32_t(file.size())};
    }
};

bool CheckOurs(const Bytes &file, const Bytes &palette6) {
    Case c(file);
    FLIC_STATE st = c.Start();
    for (int i = 0; i < kFrames; i++) {
        uint8_t palette[768] = {};
        const int32_t r = FLIC_frame_draw(&c.picture.pane, &st, palette);
        if (r != (i == 0 ? FLIC_NEW_PALETTE : 0) ||
            (i == 0 && std::memcmp(palette, palette6.data(), 768) != 0) ||
            std::memcmp(c.buffers.b(), g_pictures[size_t(i)].data(), kFramePixels) != 0) {
            std::fprintf(stderr, "FLIC_frame_draw: frame %d differs (result %d)\n", i + 1, int(r));
            return false;
        }
    }
    return true;
}

void RasFlicFrameDraw(benchmark::State &state, const Bytes *file) {
    Case c(*file);
    uint8_t palette[768];
    for (auto _ : state) {
        FLIC_STATE st = c.Start();
        for (int i = 0; i < kFrames; i++) {
            int32_t r = FLIC_frame_draw(&c.picture.pane, &st, palette);
            benchmark::DoNotOptimize(r);
        }
        benchmark::ClobberMemory();
    }
    Processed(state);
    state.counters["file_bytes"] = double(file->size());
}

// libavformat reads the file from memory through these callbacks.
struct MemoryInput {
    const Bytes *file;
    int64_t at;
};

int ReadPacket(void *opaque, uint8_t *buf, int size) {
    auto *in = static_cast<MemoryInput *>(opaque);
    const int64_t left = int64_t(in->file->size()) - in->at;
    if (left <= 0) {
        return AVERROR_EOF;
    }
    const int n = int(left < size ? left : size);
    std::memcpy(buf, in->file->data() + in->at, size_t(n));
    in->at += n;
    return n;
}

int64_t SeekInput(void *opaque, int64_t offset, int whence) {
    auto *in = static_cast<MemoryInput *>(opaque);
    const int64_t size = int64_t(in->file->size());
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += in->at;
        break;
    case SEEK_END:
        offset += size;
        break;
    default:
        return -1;
    }
    if (offset < 0 || offset > size) {
        return -1;
    }
    in->at = offset;
    return offset;
}

// The file's packets, demuxed once by libavformat, and a decoder context
// (one thread) opened from the stream's parameters and reused by every op.
class AvFlic {
  public:
    explicit AvFlic(const Bytes &file) : input_{&file, 0} {
        constexpr int kIoSize = 4096;
        auto *io_buf = static_cast<uint8_t *>(av_malloc(kIoSize));
        io_ = avio_alloc_context(io_buf, kIoSize, 0, &input_, ReadPacket, nullptr, SeekInput);
        fmt_ = avformat_alloc_context();
        if (!io_ || !fmt_) {
            return;
        }
        fmt_->pb = io_;
        if (avformat_open_input(&fmt_, nullptr, av_find_input_format("flic"), nullptr) < 0 ||
            avformat_find_stream_info(fmt_, nullptr) < 0 || fmt_->nb_streams < 1) {
            return;
        }
        const AVStream *stream = fmt_->streams[0];
        AVPacket *pkt = av_packet_alloc();
        while (av_read_frame(fmt_, pkt) >= 0) {
            if (pkt->stream_index == stream->index) {
                packets_.push_back(av_packet_clone(pkt));
            }
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_FLIC);
        ctx_ = avcodec_alloc_context3(codec);
        frame_ = av_frame_alloc();
        if (!ctx_ || !frame_ || avcodec_parameters_to_context(ctx_, stream->codecpar) < 0) {
            return;
        }
        ctx_->thread_count = 1;
        ok_ = avcodec_open2(ctx_, codec, nullptr) == 0 && packets_.size() >= size_t(kFrames);
    }
    ~AvFlic() {
        for (AVPacket *p : packets_) {
            av_packet_free(&p);
        }
        av_frame_free(&frame_);
        avcodec_free_context(&ctx_);
        avformat_close_input(&fmt_);
        if (io_) {
            av_freep(&io_->buffer);
        }
        avio_context_free(&io_);
    }
    AvFlic(const AvFlic &) = delete;
    AvFlic &operator=(const AvFlic &) = delete;

    bool ok() const { return ok_; }
    size_t packet_count() const { return packets_.size(); }

    // Decodes the first 100 packets from a flushed decoder; each decoded
    // frame goes to seen (when given) before the next packet is sent.
    template <typename Seen> int Decode(Seen &&seen) {
        avcodec_flush_buffers(ctx_);
        int frames = 0;
        for (int i = 0; i < kFrames; i++) {
            if (avcodec_send_packet(ctx_, packets_[size_t(i)]) < 0) {
                return -1;
            }
            while (avcodec_receive_frame(ctx_, frame_) == 0) {
                seen(frame_, frames++);
            }
        }
        return frames;
    }

  private:
    MemoryInput input_;
    AVIOContext *io_ = nullptr;
    AVFormatContext *fmt_ = nullptr;
    AVCodecContext *ctx_ = nullptr;
    AVFrame *frame_ = nullptr;
    std::vector<AVPacket *> packets_;
    bool ok_ = false;
};

// Pixels of every frame, and the first frame's palette against the 6-bit
// palette widened to 8 bits as v << 2 | v >> 4 (how the FLC stores it and how
// libavcodec widens the FLI's 6-bit levels).
bool CheckAv(AvFlic &av, const Bytes &palette6) {
    bool ok = true;
    const int n = av.Decode([&](const AVFrame *f, int i) {
        if (!ok) {
            return;
        }
        if (i >= kFrames || f->format != AV_PIX_FMT_PAL8 || f->width != kWidth ||
            f->height != kHeight) {
            ok = false;
        }
        for (int y = 0; ok && y < kHeight; y++) {
            ok = std::memcmp(f->data[0] + ptrdiff_t(y) * f->linesize[0],
                             &g_pictures[size_t(i)][size_t(y) * kWidth], size_t(kWidth)) == 0;
        }
        const char *what = ok ? "palette" : "pixels";
        const auto *pal = reinterpret_cast<const uint32_t *>(f->data[1]);
        for (int e = 0; ok && i == 0 && e < 256; e++) {
            uint32_t rgb = 0;
            for (int c = 0; c < 3; c++) {
                const uint32_t v = palette6[size_t(3 * e + c)];
                rgb = rgb << 8 | (v << 2 | v >> 4);
            }
            ok = (pal[e] & 0xFFFFFF) == rgb;
        }
        if (!ok) {
            std::fprintf(stderr, "libavcodec: frame %d differs (%s)\n", i + 1, what);
        }
    });
    return ok && n == kFrames;
}

void LibavcodecFlic(benchmark::State &state, AvFlic *av) {
    for (auto _ : state) {
        int n = av->Decode([](const AVFrame *f, int) { benchmark::DoNotOptimize(f->data[0]); });
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    Processed(state);
}

// Allegro's player opened on the file in memory and stepped through the
// first 100 frames; opening it again is how it starts from the first frame.
void AllegroNextFliFrame(benchmark::State &state, const Bytes *file) {
    for (auto _ : state) {
        int32_t n = allegro_peer::PlayFli(file->data(), kFrames, nullptr, kWidth, kHeight);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    Processed(state);
}

void LimitMemcpyOut(benchmark::State &state) {
    LimitMemcpy(state, kFramePixels, kFrames);
    Processed(state);
}

} // namespace

int main(int argc, char **argv) {
    std::string dir; // the animations are written only when a directory is given
    TakeFlag(&argc, argv, "ras_data", dir);

    const Bytes palette6 = MakePaletteG6();
    g_pictures = MakeAnimation();
    g_flc = WriteAnimation(true, palette6);
    g_fli = WriteAnimation(false, palette6);
    if (!dir.empty() && !(WriteFile(dir + "/anim.flc", g_flc.data(), g_flc.size()) &&
                          WriteFile(dir + "/anim.fli", g_fli.data(), g_fli.size()))) {
        std::fprintf(stderr, "ras_flic_bench: cannot write the animations to %s\n", dir.c_str());
        return 1;
    }

    av_log_set_level(AV_LOG_ERROR);
    AvFlic av_flc(g_flc), av_fli(g_fli);
    // Every check runs, so that one report names all the decoders that differ.
    const bool ours_flc = CheckOurs(g_flc, palette6), ours_fli = CheckOurs(g_fli, palette6);
    const bool av_flc_ok = av_flc.ok() && CheckAv(av_flc, palette6);
    const bool av_fli_ok = av_fli.ok() && CheckAv(av_fli, palette6);
    if (!(ours_flc && ours_fli && av_flc_ok && av_fli_ok)) {
        std::fprintf(stderr, "ras_flic_bench: decoded wrongly:%s%s%s%s\n",
                     ours_flc ? "" : " FLIC_frame_draw(anim.flc)",
                     ours_fli ? "" : " FLIC_frame_draw(anim.fli)",
                     av_flc_ok ? "" : " libavcodec(anim.flc)",
                     av_fli_ok ? "" : " libavcodec(anim.fli)");
        return 1;
    }
    // Allegro's rows run only when its player decodes both files right.
    Bytes all_pictures;
    for (const Bytes &p : g_pictures) {
        all_pictures.insert(all_pictures.end(), p.begin(), p.end());
    }
    const bool allegro = allegro_peer::StartFli();
    const bool al_flc = allegro && allegro_peer::PlayFli(g_flc.data(), kFrames, all_pictures.data(),
                                                         kWidth, kHeight) == kFrames;
    const bool al_fli = allegro && allegro_peer::PlayFli(g_fli.data(), kFrames, all_pictures.data(),
                                                         kWidth, kHeight) == kFrames;
    if (!al_flc || !al_fli) {
        std::fprintf(stderr, "ras_flic_bench: %s; its rows are left out\n",
                     allegro ? "Allegro's player decoded wrongly" : allegro_peer::StartError());
    }
    std::printf("anim.flc: %zu bytes, %zu packets; anim.fli: %zu bytes, %zu packets\n",
                g_flc.size(), av_flc.packet_count(), g_fli.size(), av_fli.packet_count());

    benchmark::RegisterBenchmark("W10_flc_decode_100f/limit_memcpy_out", LimitMemcpyOut);
    benchmark::RegisterBenchmark("W10_flc_decode_100f/ras_flic_frame_draw", RasFlicFrameDraw,
                                 &g_flc);
    benchmark::RegisterBenchmark("W10_flc_decode_100f/libavcodec_flic_pal8", LibavcodecFlic,
                                 &av_flc);
    if (al_flc) {
        benchmark::RegisterBenchmark("W10_flc_decode_100f/allegro_next_fli_frame",
                                     AllegroNextFliFrame, &g_flc);
    }
    benchmark::RegisterBenchmark("W10b_fli_decode_100f/ras_flic_frame_draw", RasFlicFrameDraw,
                                 &g_fli);
    benchmark::RegisterBenchmark("W10b_fli_decode_100f/libavcodec_flic_pal8", LibavcodecFlic,
                                 &av_fli);
    if (al_fli) {
        benchmark::RegisterBenchmark("W10b_fli_decode_100f/allegro_next_fli_frame",
                                     AllegroNextFliFrame, &g_fli);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
