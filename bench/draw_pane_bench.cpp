// draw_pane_bench.cpp - the pane wipe of the whole 640 x 400 window (W01)
// and of a 317 x 211 rectangle (W01b), the copy of one window into another
// (W02), the scroll by (+3, +2) with fill (W02b) and by (-37, +11) with wrap
// (W02c), and the checkerboard hatching of the whole window (W16), beside
// their memset/memcpy limits, Allegro 4 (clear_to_color, rectfill, blit,
// masked pattern fill) and SDL2 (FillRect, BlitSurface).
//
// Every peer and limit row works on buffers placed as the library's: the
// two windows (the scroll's window and its scratch buffer) 2048 bytes apart
// modulo 4096, so that glibc's copy routines run at full speed for all.
// Before the first row of a workload runs, each of its library and peer rows
// is run once on the same picture and must leave the same pixels.
#include "allegro_pane.h"
#include "allegro_peer.h"
#include "bench_support.h"
#include "raster.h"
#include "sdl_pane.h"
#include "sdl_peer.h"
#include "workloads.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t W = DRAW_WINDOW_W, H = DRAW_WINDOW_H;
constexpr size_t kWindowBytes = size_t(W) * size_t(H);

// The windows every row draws into: a (the picture) and b (the copy's
// target, the wrap's scratch buffer), as library windows over one BufPair,
// as SDL surfaces over the same buffers, and as two Allegro sub-bitmaps of
// one 640 x 800 bitmap, whose rows 0 and 400 lie 256,000 bytes (2048 modulo
// 4096) apart.
struct PaneCase {
    Bytes picture = MakePicture(W, H, SEED_PICTURE);
    BufPair buffers{kWindowBytes, kWindowBytes};
    Picture a{buffers.a(), W, H}, b{buffers.b(), W, H};
    allegro_peer::Bitmap *parent = nullptr, *bitmap_a = nullptr, *bitmap_b = nullptr;
    allegro_peer::Bitmap *pattern = nullptr;
    sdl_peer::Surface *surface_a = nullptr, *surface_b = nullptr;
    std::string allegro_error, sdl_error;

    PaneCase() {
        static const bool allegro = allegro_peer::Start();
        const Bytes zero(2 * kWindowBytes, 0);
        if (allegro && (parent = allegro_peer::MakeBitmap(zero.data(), W, 2 * H))) {
            bitmap_a = allegro_peer::SubBitmap(parent, 0, 0, W, H);
            bitmap_b = allegro_peer::SubBitmap(parent, 0, H, W, H);
            pattern = allegro_peer::MakeCheckerPattern();
        }
        if (!bitmap_a || !bitmap_b || !pattern) {
            allegro_error = allegro_peer::StartError();
        } else if ((allegro_peer::RowAddress(bitmap_b, 0) - allegro_peer::RowAddress(bitmap_a, 0)) %
                       4096 !=
                   2048) {
            allegro_error = "Allegro's bitmap rows are not contiguous";
        }
        const Bytes palette = MakePaletteG();
        surface_a = sdl_peer::MakeSurface(buffers.a(), W, H, palette.data());
        surface_b = sdl_peer::MakeSurface(buffers.b(), W, H, palette.data());
        if (!surface_a || !surface_b) {
            sdl_error = "SDL: " + sdl_peer::Error();
        }
    }

    // Window a holds the picture and b is 0, in the buffers and the bitmaps.
    void Reset() {
        std::memcpy(buffers.a(), picture.data(), kWindowBytes);
        std::memset(buffers.b(), 0, kWindowBytes);
        if (allegro_error.empty()) {
            allegro_peer::Write(bitmap_a, picture.data());
            allegro_peer::Fill(bitmap_b, 0);
        }
    }
};

PaneCase &Case() {
    static PaneCase c;
    return c;
}

// Who a row is, which says where its result lies and what it needs.
enum class Kind { Library, Allegro, Sdl, Limit };

struct Row {
    std::string name;
    Kind kind;
    std::function<bool(PaneCase &)> op; // one op; false when the peer reports an error
};

// The pixels of window a, or of b, after a row's op.
Bytes Result(PaneCase &c, Kind kind, bool in_b) {
    Bytes out(kWindowBytes);
    if (kind == Kind::Allegro) {
        allegro_peer::Read(in_b ? c.bitmap_b : c.bitmap_a, out.data());
    } else {
        std::memcpy(out.data(), in_b ? c.buffers.b() : c.buffers.a(), kWindowBytes);
    }
    return out;
}

// Why a row cannot run, or an empty text.
std::string Missing(PaneCase &c, Kind kind) {
    return kind == Kind::Allegro ? c.allegro_error : kind == Kind::Sdl ? c.sdl_error : "";
}

// Registers the workload's rows. The first row is the library's; every
// other library or peer row must leave the same pixels in window a (or b
// when result_in_b) when run once from the reset windows.
void Workload(const std::string &workload, double units, const std::string &unit, bool result_in_b,
              std::vector<Row> rows) {
    auto checked = std::make_shared<std::vector<std::string>>(); // per row: why not, or ""
    auto check = [=]() {
        if (!checked->empty()) {
            return;
        }
        PaneCase &c = Case();
        Bytes expected;
        for (const Row &r : rows) {
            std::string why = Missing(c, r.kind);
            if (why.empty() && r.kind != Kind::Limit) {
                c.Reset();
                if (!r.op(c)) {
                    why =
                        r.name + " failed" + (r.kind == Kind::Sdl ? ": " + sdl_peer::Error() : "");
                } else if (expected.empty()) {
                    expected = Result(c, r.kind, result_in_b);
                } else if (Result(c, r.kind, result_in_b) != expected) {
                    why = r.name + " leaves other pixels than " + rows.front().name;
                }
            }
            checked->push_back(why);
        }
    };
    for (size_t i = 0; i < rows.size(); i++) {
        const Row row = rows[i];
        benchmark::RegisterBenchmark((workload + "/" + row.name).c_str(), [=](benchmark::State &s) {
            check();
            const std::string &why = (*checked)[i];
            if (!why.empty()) {
                s.SkipWithError(why.c_str());
                return;
            }
            PaneCase &c = Case();
            c.Reset();
            for (auto _ : s) {
                row.op(c);
                benchmark::ClobberMemory();
            }
            CountUnits(s, units, unit);
        });
    }
}

// The wrap's tiles for a shift of (-37, +11): scratch rectangles and where
// they land, as the peers blit them back after copying the window out.
struct Tile {
    int32_t sx, sy, tx, ty, w, h;
};
constexpr Tile kWrapTiles[4] = {
    {37, 0, 0, 11, W - 37, H - 11},
    {0, 0, W - 37, 11, 37, H - 11},
    {37, H - 11, 0, 0, W - 37, 11},
    {0, H - 11, W - 37, 0, 37, 11},
};

const bool registered = [] {
    constexpr uint8_t kWipe = 0x5A;
    // W01b's rectangle (13, 7)-(329, 217).
    constexpr int32_t rx = 13, ry = 7, rw = 317, rh = 211;
    Workload("W01_clear_640x400", double(kWindowBytes), "px", false,
             {
                 {"ras_pane_wipe", Kind::Library,
                  [](PaneCase &c) { return RAS_pane_wipe(&c.a.pane, kWipe) == 0; }},
                 {"limit_memset", Kind::Limit,
                  [](PaneCase &c) {
                      std::memset(c.buffers.a(), kWipe, kWindowBytes);
                      return true;
                  }},
                 {"allegro_clear_to_color", Kind::Allegro,
                  [](PaneCase &c) { return allegro_peer::Fill(c.bitmap_a, kWipe), true; }},
                 {"sdl_FillRect", Kind::Sdl,
                  [](PaneCase &c) { return sdl_peer::FillRect(c.surface_a, 0, 0, W, H, kWipe); }},
             });
    Workload(
        "W01b_wipe_317x211", double(rw * rh), "px", false,
        {
            {"ras_pane_wipe", Kind::Library,
             [](PaneCase &c) {
                 const RAS_PANE p{&c.a.window, rx, ry, rx + rw - 1, ry + rh - 1};
                 return RAS_pane_wipe(&p, kWipe) == 0;
             }},
            {"limit_memset_same_bytes", Kind::Limit,
             [](PaneCase &c) {
                 std::memset(c.buffers.a(), kWipe, size_t(rw * rh));
                 return true;
             }},
            {"ref_memset_per_row", Kind::Limit,
             [](PaneCase &c) {
                 for (int32_t y = ry; y < ry + rh; y++) {
                     std::memset(c.buffers.a() + y * W + rx, kWipe, rw);
                 }
                 return true;
             }},
            {"allegro_rectfill", Kind::Allegro,
             [](PaneCase &c) {
                 allegro_peer::RectFill(c.bitmap_a, rx, ry, rx + rw - 1, ry + rh - 1, kWipe);
                 return true;
             }},
            {"sdl_FillRect", Kind::Sdl,
             [](PaneCase &c) { return sdl_peer::FillRect(c.surface_a, rx, ry, rw, rh, kWipe); }},
        });
    Workload("W02_copy_640x400", double(kWindowBytes), "px", true,
             {
                 {"ras_pane_copy", Kind::Library,
                  [](PaneCase &c) {
                      return RAS_pane_copy(&c.a.pane, 0, 0, &c.b.pane, 0, 0, RAS_NO_FILL) == 0;
                  }},
                 {"limit_memcpy", Kind::Limit,
                  [](PaneCase &c) {
                      std::memcpy(c.buffers.b(), c.buffers.a(), kWindowBytes);
                      return true;
                  }},
                 {"allegro_blit", Kind::Allegro,
                  [](PaneCase &c) {
                      allegro_peer::Blit(c.bitmap_a, c.bitmap_b, 0, 0, 0, 0, W, H);
                      return true;
                  }},
                 {"sdl_BlitSurface", Kind::Sdl,
                  [](PaneCase &c) {
                      return sdl_peer::BlitRect(c.surface_a, c.surface_b, 0, 0, 0, 0, W, H);
                  }},
             });
    // The scroll moves 637 x 398 pixels and fills the two uncovered strips.
    Workload(
        "W02b_scroll_fill_3_2", double(kWindowBytes), "px", false,
        {
            {"ras_pane_scroll", Kind::Library,
             [](PaneCase &c) { return RAS_pane_scroll(&c.a.pane, 3, 2, RAS_SCROLL_FILL, 0) == 0; }},
            {"limit_memmove", Kind::Limit,
             [](PaneCase &c) {
                 const size_t shift = 2 * W + 3;
                 std::memmove(c.buffers.a() + shift, c.buffers.a(), kWindowBytes - shift);
                 return true;
             }},
            {"sdl_BlitSurface_FillRect", Kind::Sdl,
             [](PaneCase &c) {
                 return sdl_peer::BlitRect(c.surface_a, c.surface_a, 0, 0, 3, 2, W - 3, H - 2) &&
                        sdl_peer::FillRect(c.surface_a, 0, 0, W, 2, 0) &&
                        sdl_peer::FillRect(c.surface_a, 0, 2, 3, H - 2, 0);
             }},
            {"allegro_blit_rectfill", Kind::Allegro,
             [](PaneCase &c) {
                 allegro_peer::Blit(c.bitmap_a, c.bitmap_a, 0, 0, 3, 2, W - 3, H - 2);
                 allegro_peer::RectFill(c.bitmap_a, 0, 0, W - 1, 1, 0);
                 allegro_peer::RectFill(c.bitmap_a, 0, 2, 2, H - 1, 0);
                 return true;
             }},
        });
    // The wrap copies the window out to the scratch buffer (window b) and
    // the four tiles back.
    Workload("W02c_scroll_wrap_m37_11", double(kWindowBytes), "px", false,
             {
                 {"ras_pane_scroll", Kind::Library,
                  [](PaneCase &c) {
                      return RAS_pane_scroll(&c.a.pane, -37, 11, RAS_SCROLL_WRAP,
                                             reinterpret_cast<intptr_t>(c.buffers.b())) == 0;
                  }},
                 {"limit_2x_memcpy", Kind::Limit,
                  [](PaneCase &c) {
                      std::memcpy(c.buffers.b(), c.buffers.a(), kWindowBytes);
                      benchmark::ClobberMemory();
                      std::memcpy(c.buffers.a(), c.buffers.b(), kWindowBytes);
                      return true;
                  }},
                 {"allegro_5_blits", Kind::Allegro,
                  [](PaneCase &c) {
                      allegro_peer::Blit(c.bitmap_a, c.bitmap_b, 0, 0, 0, 0, W, H);
                      for (const Tile &t : kWrapTiles) {
                          allegro_peer::Blit(c.bitmap_b, c.bitmap_a, t.sx, t.sy, t.tx, t.ty, t.w,
                                             t.h);
                      }
                      return true;
                  }},
                 {"sdl_5_blits", Kind::Sdl,
                  [](PaneCase &c) {
                      bool ok = sdl_peer::BlitRect(c.surface_a, c.surface_b, 0, 0, 0, 0, W, H);
                      for (const Tile &t : kWrapTiles) {
                          ok &= sdl_peer::BlitRect(c.surface_b, c.surface_a, t.sx, t.sy, t.tx, t.ty,
                                                   t.w, t.h);
                      }
                      return ok;
                  }},
             });
    // Half the window's pixels are hatched; memset of the whole window
    // writes twice as many bytes.
    Workload(
        "W16_hatch_640x400", double(kWindowBytes / 2), "hatched_px", false,
        {
            {"ras_rectangle_hash", Kind::Library,
             [](PaneCase &c) { return RAS_rectangle_hash(&c.a.pane, 0, 0, W - 1, H - 1, 9) == 0; }},
            {"limit_memset", Kind::Limit,
             [](PaneCase &c) {
                 std::memset(c.buffers.a(), 9, kWindowBytes);
                 return true;
             }},
            {"allegro_masked_pattern_rectfill", Kind::Allegro,
             [](PaneCase &c) {
                 allegro_peer::PatternFill(c.bitmap_a, c.pattern, 0, 0, W - 1, H - 1, 9);
                 return true;
             }},
        });
    return true;
}();

} // namespace
