// draw_ellipse_bench.cpp - ellipses: 1000 outlines (W07a) and 1000 filled
// ellipses (W07b) of radii 1 to 100 over the 640 x 400 window, 371 of them
// clipped, and one large filled ellipse (W07c), beside Allegro 4's ellipse()
// and ellipsefill() and, for the large one, memset of the same row spans.
#include "allegro_peer.h"
#include "bench_support.h"
#include "raster.h"
#include "workloads.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SEED_ELLIPSES = 0x0BADF00D;
constexpr int32_t ELLIPSE_COUNT = 1000;
constexpr int32_t E1000_CLIPPED = 371; // ellipses of E1000 that the window clips
// E_BIG: centre (320, 200), radii 300 and 190, 179,797 pixels filled.
constexpr int32_t BIG_X = 320, BIG_Y = 200, BIG_RX = 300, BIG_RY = 190;
constexpr double BIG_PIXELS = 179797;

struct Ellipse {
    int32_t x, y, rx, ry;
    uint8_t color;
};

// E1000: two draws per ellipse; cx = (r1 & 0xFFFF) % 640,
// cy = (r1 >> 16) % 400, rx = 1 + (r2 & 0xFFFF) % 100,
// ry = 1 + (r2 >> 16) % 100, colour 1 + i % 255.
std::vector<Ellipse> MakeEllipses() {
    uint32_t state = SEED_ELLIPSES;
    std::vector<Ellipse> e(ELLIPSE_COUNT);
    for (size_t i = 0; i < e.size(); i++) {
        const uint32_t r1 = XorShift32(state);
        const uint32_t r2 = XorShift32(state);
        e[i] = Ellipse{int32_t((r1 & 0xFFFF) % DRAW_WINDOW_W), int32_t((r1 >> 16) % DRAW_WINDOW_H),
                       int32_t(1 + (r2 & 0xFFFF) % 100), int32_t(1 + (r2 >> 16) % 100),
                       uint8_t(1 + i % 255)};
    }
    return e;
}

// A row span of a filled ellipse.
struct Span {
    size_t offset, length;
};

// The inputs and the targets that every row draws into, built on first use.
struct EllipseCase {
    std::vector<Ellipse> ellipses = MakeEllipses();
    BufPair buffers{size_t(DRAW_WINDOW_W) * DRAW_WINDOW_H, 64};
    Picture picture{buffers.a(), DRAW_WINDOW_W, DRAW_WINDOW_H};
    std::vector<Span> big_spans; // the rows of E_BIG, as RAS_ellipse_fill fills them
    allegro_peer::Bitmap *bitmap = nullptr;
    std::string error;

    EllipseCase() {
        uint8_t *pixels = buffers.a();
        const size_t n = size_t(DRAW_WINDOW_W) * DRAW_WINDOW_H;
        std::memset(pixels, 0, n);
        int32_t clipped = 0;
        for (const Ellipse &e : ellipses) {
            clipped +=
                RAS_ellipse_draw(&picture.pane, e.x, e.y, e.rx, e.ry, e.color) == RAS_DRAWN_CLIPPED;
        }
        if (clipped != E1000_CLIPPED) {
            error =
                std::to_string(clipped) + " ellipses clipped, not " + std::to_string(E1000_CLIPPED);
        }
        std::memset(pixels, 0, n);
        RAS_ellipse_fill(&picture.pane, BIG_X, BIG_Y, BIG_RX, BIG_RY, 1);
        size_t filled = 0;
        for (int32_t y = 0; y < DRAW_WINDOW_H; y++) {
            const uint8_t *row = pixels + size_t(y) * DRAW_WINDOW_W;
            int32_t first = 0;
            while (first < DRAW_WINDOW_W && row[first] == 0) {
                first++;
            }
            int32_t last = DRAW_WINDOW_W - 1;
            while (last >= first && row[last] == 0) {
                last--;
            }
            if (first <= last) {
                big_spans.push_back(
                    Span{size_t(y) * DRAW_WINDOW_W + size_t(first), size_t(last - first + 1)});
                filled += size_t(last - first + 1);
            }
        }
        if (double(filled) != BIG_PIXELS && error.empty()) {
            error = "the large ellipse fills " + std::to_string(filled) + " pixels, not " +
                    std::to_string(int64_t(BIG_PIXELS));
        }
        std::memset(pixels, 0, n);
        static const bool allegro = allegro_peer::Start();
        if (allegro) {
            bitmap = allegro_peer::MakeBitmap(pixels, DRAW_WINDOW_W, DRAW_WINDOW_H);
        }
    }
};

EllipseCase &Case() {
    static std::unique_ptr<EllipseCase> c;
    if (!c) {
        c = std::make_unique<EllipseCase>();
    }
    return *c;
}

// Registers workload/name; body(c) is one op and returns why it cannot run,
// or an empty text. units per op are counted as items, and their time as
// time_per_unit.
void Row(const std::string &workload, const std::string &name, double units,
         std::function<std::string(EllipseCase &)> body) {
    RegisterCaseRow<EllipseCase>(workload + "/" + name, Case, units, "unit", body);
}

using RasEllipse = int32_t (*)(const RAS_PANE *, int32_t, int32_t, int32_t, int32_t, int32_t);
using AllegroEllipse = void (*)(allegro_peer::Bitmap *, int32_t, int32_t, int32_t, int32_t,
                                uint8_t);

// W07a and W07b: E1000 by the library and by Allegro.
void RegisterE1000(const std::string &workload, const std::string &ras_name, RasEllipse ras,
                   const std::string &allegro_name, AllegroEllipse allegro) {
    Row(workload, ras_name, ELLIPSE_COUNT, [ras](EllipseCase &c) {
        for (const Ellipse &e : c.ellipses) {
            ras(&c.picture.pane, e.x, e.y, e.rx, e.ry, e.color);
        }
        return std::string();
    });
    Row(workload, allegro_name, ELLIPSE_COUNT, [allegro](EllipseCase &c) {
        if (!c.bitmap) {
            return std::string(allegro_peer::StartError());
        }
        for (const Ellipse &e : c.ellipses) {
            allegro(c.bitmap, e.x, e.y, e.rx, e.ry, e.color);
        }
        return std::string();
    });
}

const bool registered = [] {
    RegisterE1000("W07a_ellipse_outline_1000", "ras_ellipse_draw", RAS_ellipse_draw,
                  "allegro_ellipse", allegro_peer::Ellipse);
    RegisterE1000("W07b_ellipse_filled_1000", "ras_ellipse_fill", RAS_ellipse_fill,
                  "allegro_ellipsefill", allegro_peer::EllipseFill);

    const std::string big = "W07c_ellipsefill_big";
    Row(big, "ras_ellipse_fill", BIG_PIXELS, [](EllipseCase &c) {
        RAS_ellipse_fill(&c.picture.pane, BIG_X, BIG_Y, BIG_RX, BIG_RY, 7);
        return std::string();
    });
    Row(big, "allegro_ellipsefill", BIG_PIXELS, [](EllipseCase &c) {
        if (!c.bitmap) {
            return std::string(allegro_peer::StartError());
        }
        allegro_peer::EllipseFill(c.bitmap, BIG_X, BIG_Y, BIG_RX, BIG_RY, 7);
        return std::string();
    });
    // The same rows filled by memset, one call per row.
    Row(big, "limit_span_memset", BIG_PIXELS, [](EllipseCase &c) {
        uint8_t *pixels = c.buffers.a();
        for (const Span &s : c.big_spans) {
            std::memset(pixels + s.offset, 7, s.length);
        }
        return std::string();
    });
    return true;
}();

} // namespace
