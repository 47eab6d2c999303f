// draw_line_bench.cpp - lines: 10,000 per op wholly inside the 640 x 400
// window (W06a) and reaching beyond it on every side (W06b), beside
// Allegro 4's line() and fastline() and SDL2's software renderer.
#include "allegro_peer.h"
#include "bench_support.h"
#include "raster.h"
#include "sdl_line.h"
#include "sdl_peer.h"
#include "workloads.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SEED_LINES = 0xDEADBEEF;
constexpr int32_t LINE_COUNT = 10000;
// The pixels the workloads define: the sum of max(|dx|, |dy|) + 1 over
// L_IN, and the pixels of L_CLIP's lines that fall inside the window.
constexpr double L_IN_PIXELS = 2516121;
constexpr double L_CLIP_PIXELS = 2275978;

struct Line {
    int32_t x0, y0, x1, y1;
};

// L_IN (clipped false) or L_CLIP: two draws per line, one per endpoint.
// L_IN: x = (r & 0xFFFF) % 640, y = (r >> 16) % 400; L_CLIP:
// x = (r & 0xFFFF) % 1280 - 320, y = (r >> 16) % 800 - 200.
std::vector<Line> MakeLines(bool clipped) {
    uint32_t state = SEED_LINES;
    const auto point = [&](int32_t *x, int32_t *y) {
        const uint32_t r = XorShift32(state);
        if (clipped) {
            *x = int32_t((r & 0xFFFF) % 1280) - 320;
            *y = int32_t((r >> 16) % 800) - 200;
        } else {
            *x = int32_t((r & 0xFFFF) % DRAW_WINDOW_W);
            *y = int32_t((r >> 16) % DRAW_WINDOW_H);
        }
    };
    std::vector<Line> lines(LINE_COUNT);
    for (Line &l : lines) {
        point(&l.x0, &l.y0);
        point(&l.x1, &l.y1);
    }
    return lines;
}

uint8_t ColourOf(size_t i) {
    return uint8_t(1 + i % 255);
}

int64_t visited = 0;
void CountPixel(int32_t, int32_t) {
    visited++;
}

// One workload's lines and the targets every row draws into.
struct LineCase {
    std::vector<Line> lines;
    std::vector<int32_t> coordinates; // x0, y0, x1, y1 per line, for SDL
    std::vector<uint8_t> pixels;
    std::unique_ptr<Picture> picture;
    allegro_peer::Bitmap *bitmap = nullptr;
    sdl_peer::Surface *surface = nullptr;
    sdl_peer::LineRenderer *points_renderer = nullptr;
    sdl_peer::LineRenderer *lines_renderer = nullptr;
    std::string error;

    LineCase(bool clipped, double expected_pixels) : lines(MakeLines(clipped)) {
        pixels.assign(size_t(DRAW_WINDOW_W) * DRAW_WINDOW_H, 0);
        picture = std::make_unique<Picture>(pixels.data(), DRAW_WINDOW_W, DRAW_WINDOW_H);
        for (const Line &l : lines) {
            coordinates.insert(coordinates.end(), {l.x0, l.y0, l.x1, l.y1});
        }
        // The workload's pixel count, from the lines as they are drawn.
        visited = 0;
        for (const Line &l : lines) {
            RAS_line_draw(&picture->pane, l.x0, l.y0, l.x1, l.y1, RAS_LINE_VISIT,
                          intptr_t(&CountPixel));
        }
        if (double(visited) != expected_pixels) {
            error = "the lines cover " + std::to_string(visited) + " pixels, not " +
                    std::to_string(int64_t(expected_pixels));
        }
        static const bool allegro = allegro_peer::Start();
        if (allegro) {
            bitmap = allegro_peer::MakeBitmap(pixels.data(), DRAW_WINDOW_W, DRAW_WINDOW_H);
        }
        static std::vector<uint8_t> sdl_pixels(pixels.size());
        static const Bytes palette = MakePaletteG();
        surface =
            sdl_peer::MakeSurface(sdl_pixels.data(), DRAW_WINDOW_W, DRAW_WINDOW_H, palette.data());
        if (surface) {
            points_renderer = sdl_peer::MakeLineRenderer(surface, false);
            lines_renderer = sdl_peer::MakeLineRenderer(surface, true);
        }
    }
};

// Registers the rows of one workload; body(c) is one op, all 10,000 lines.
void RegisterLines(const std::string &workload, bool clipped, double pixels) {
    const auto get = [clipped, pixels]() -> LineCase & {
        static std::unique_ptr<LineCase> cases[2];
        auto &c = cases[clipped];
        if (!c) {
            c = std::make_unique<LineCase>(clipped, pixels);
        }
        return *c;
    };
    const auto row = [=](const std::string &name, std::function<std::string(LineCase &)> body) {
        RegisterCaseRow<LineCase>(workload + "/" + name, get, pixels, "px", body);
    };
    row("ras_line_draw", [](LineCase &c) {
        const RAS_PANE *pane = &c.picture->pane;
        for (size_t i = 0; i < c.lines.size(); i++) {
            const Line &l = c.lines[i];
            RAS_line_draw(pane, l.x0, l.y0, l.x1, l.y1, RAS_LINE_SOLID, ColourOf(i));
        }
        return std::string();
    });
    using AllegroLine =
        void (*)(allegro_peer::Bitmap *, int32_t, int32_t, int32_t, int32_t, uint8_t);
    const auto allegro = [](AllegroLine draw) {
        return [draw](LineCase &c) {
            if (!c.bitmap) {
                return std::string(allegro_peer::StartError());
            }
            for (size_t i = 0; i < c.lines.size(); i++) {
                const Line &l = c.lines[i];
                draw(c.bitmap, l.x0, l.y0, l.x1, l.y1, ColourOf(i));
            }
            return std::string();
        };
    };
    row("allegro_line", allegro(&allegro_peer::Line));
    row("allegro_fastline", allegro(&allegro_peer::FastLine));
    // SDL's renderer maps one colour for all the lines of an op.
    const auto sdl = [](sdl_peer::LineRenderer *LineCase::*renderer) {
        return [renderer](LineCase &c) {
            if (!(c.*renderer) || !sdl_peer::DrawLines(c.*renderer, c.coordinates.data(),
                                                       c.lines.size(), 200, 100, 50)) {
                return "SDL: " + sdl_peer::Error();
            }
            return std::string();
        };
    };
    row("sdl_RenderDrawLine_sw", sdl(&LineCase::points_renderer));
    row("sdl_RenderDrawLine_sw_native_lines", sdl(&LineCase::lines_renderer));
}

const bool registered = [] {
    RegisterLines("W06a_lines_inside", false, L_IN_PIXELS);
    RegisterLines("W06b_lines_clipped", true, L_CLIP_PIXELS);
    return true;
}();

} // namespace
