// ras_bench - Google Benchmark program for the shape encoder, the shape
// drawer (plain and colour-translated), the PCX decoder, the colour scan,
// the window fade, the dissolve and the CELCUT shape compiler, with
// Allegro 4, SDL2 and memcpy rows beside them.
//
//   ras_bench [benchmark flags] [--ras_data=DIR] [--ras_celcut=PATH]
//
// DIR holds the files that the build writes (picture.pcx, sheet.pcx and the
// response files); PATH is the CELCUT program. Both default to the build's
// own. The CELCUT runs are started and measured through ras_spawn.
// Rows are named WORKLOAD/ROW; after the usual output a summary table gives,
// per row, the median time per op over the repetitions, its spread, the rate
// per unit (and per pixel of shape area for the drawing rows), and the ratios
// to the memcpy limit and to the fastest peer row of the workload; then how
// the plain and the translated shape draw stand against their speed targets.
#include "allegro_fade.h"
#include "allegro_peer.h"
#include "bench_support.h"
#include "byte_order.h"
#include "raster.h"
#include "sdl_peer.h"
#include "shape_reference.h"
#include "workloads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::string g_data_dir = RAS_BENCH_DATA_DIR;
std::string g_celcut = RAS_CELCUT_PATH;
std::string g_spawn = RAS_SPAWN_PATH;
bool g_allegro = false;

// What one op of a row does, for the summary: units per op and their name,
// and for the drawing rows the pixels of shape area that one op draws.
struct RowInfo {
    double units;
    std::string unit;
    double area = 0;
};
std::map<std::string, RowInfo> g_rows;
std::vector<std::string> g_order; // rows in the order of registration

// Registers WORKLOAD/ROW and notes its units for the summary.
benchmark::internal::Benchmark *Row(const std::string &workload, const std::string &row,
                                    double units, const std::string &unit,
                                    std::function<void(benchmark::State &)> fn, double area = 0) {
    std::string name = workload + "/" + row;
    g_rows[name] = RowInfo{units, unit, area};
    g_order.push_back(name);
    return benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State &s) { fn(s); });
}

// A workload's case, shared by its rows and built by make() when the first
// of them runs, so that a filter that selects none of its rows never pays for
// it. Returns the accessor that the rows call.
template <typename Case, typename Make> auto Lazy(Make make) {
    auto slot = std::make_shared<std::unique_ptr<Case>>();
    return [slot, make]() -> Case & {
        if (!*slot) {
            *slot = make();
        }
        return **slot;
    };
}

// Skips the row with why as its error, unless why is empty; true when the
// row is skipped.
bool Skip(benchmark::State &s, const std::string &why) {
    if (why.empty()) {
        return false;
    }
    s.SkipWithError(why.c_str());
    return true;
}

// Rebuilds the pixels of an encoded shape (hot spot at the pane's top-left
// corner, which is window (0, 0)) into a w x h picture of colour 0, so that
// the encoder's output is known to be right before it is timed.
bool ShapeMatches(const uint8_t *shape, int32_t size, const uint8_t *pixels, int32_t w, int32_t h) {
    Bytes out(size_t(w) * size_t(h), 0);
    const int64_t min_x = int32_t(GetLE32(shape + 8)), min_y = int32_t(GetLE32(shape + 12));
    bool inside = true;
    const int64_t used =
        ReferenceShapePixels(shape, size_t(size), [&](int64_t dx, int64_t dy, uint8_t c) {
            const int64_t x = min_x + dx, y = min_y + dy;
            if (x < 0 || y < 0 || x >= w || y >= h) {
                inside = false;
                return;
            }
            out[size_t(y) * size_t(w) + size_t(x)] = c;
        });
    return inside && used == size && std::memcmp(out.data(), pixels, out.size()) == 0;
}

// One shape-encoding workload: the pixels in a window, an output buffer of
// exactly the shape's size, and the same pixels in an Allegro bitmap.
struct ScanCase {
    int32_t w, h;
    Bytes pixels;
    int32_t size = 0;
    std::unique_ptr<BufPair> buffers; // a: window, b: shape
    std::unique_ptr<Picture> picture;
    allegro_peer::Bitmap *bitmap = nullptr;
    Bytes sdl_pixels_rle, sdl_pixels_key; // the pixels under SDL's surfaces
    sdl_peer::Surface *sdl_rle = nullptr, *sdl_key = nullptr;
    sdl_peer::RemapTargets *sdl_targets = nullptr;
    std::string error, sdl_error;

    ScanCase(int32_t w_, int32_t h_, Bytes px) : w(w_), h(h_), pixels(std::move(px)) {
        Bytes tmp = pixels;
        Picture probe(tmp.data(), w, h);
        size = RAS_shape_scan(&probe.pane, 0, 0, 0, nullptr);
        if (size < RAS_SHAPE_HEADER) {
            error = "RAS_shape_scan failed: " + std::to_string(size);
            return;
        }
        buffers = std::make_unique<BufPair>(pixels.size(), size_t(size));
        std::memcpy(buffers->a(), pixels.data(), pixels.size());
        picture = std::make_unique<Picture>(buffers->a(), w, h);
        int32_t again = RAS_shape_scan(&picture->pane, 0, 0, 0, buffers->b());
        if (again != size || !ShapeMatches(buffers->b(), size, pixels.data(), w, h)) {
            error = "RAS_shape_scan output does not rebuild the pixels";
        }
        if (g_allegro) {
            bitmap = allegro_peer::MakeBitmap(pixels.data(), w, h);
        }
        sdl_error = SdlSetUp();
    }

    // SDL's sprite with and without RLE, and the check that one remap leaves
    // an RLE encoding that rebuilds every pixel when blitted whole.
    std::string SdlSetUp() {
        const Bytes palette = MakePaletteG();
        sdl_pixels_rle = pixels;
        sdl_pixels_key = pixels;
        sdl_rle = sdl_peer::MakeSurface(sdl_pixels_rle.data(), w, h, palette.data());
        sdl_key = sdl_peer::MakeSurface(sdl_pixels_key.data(), w, h, palette.data());
        sdl_targets = sdl_peer::MakeRemapTargets(palette.data());
        if (!sdl_rle || !sdl_key || !sdl_targets || !sdl_peer::SetColorKey(sdl_rle, true) ||
            !sdl_peer::SetColorKey(sdl_key, false)) {
            return "SDL surfaces: " + sdl_peer::Error();
        }
        if (!sdl_peer::Remap(sdl_targets, sdl_rle) || !sdl_peer::Remap(sdl_targets, sdl_key)) {
            return "SDL_BlitSurface: " + sdl_peer::Error();
        }
        if (!sdl_peer::IsRleEncoded(sdl_rle) || sdl_peer::IsRleEncoded(sdl_key)) {
            return "SDL's RLE encoding is not where it was asked for";
        }
        Bytes out(pixels.size(), 0);
        sdl_peer::Surface *whole = sdl_peer::MakeSurface(out.data(), w, h, palette.data());
        const bool drawn = whole && sdl_peer::Blit(whole, sdl_rle, 0, 0);
        sdl_peer::FreeSurface(whole);
        if (!drawn || out != pixels) {
            return "SDL's RLE sprite does not rebuild the pixels";
        }
        return "";
    }
};

void RegisterScan(const std::string &workload, int32_t w, int32_t h, std::function<Bytes()> make,
                  bool size_only_row) {
    const auto get = Lazy<ScanCase>([=] { return std::make_unique<ScanCase>(w, h, make()); });
    const double px = double(w) * h;
    const auto items = [px](benchmark::State &s) {
        s.SetItemsProcessed(int64_t(s.iterations() * px));
    };
    Row(workload, "ras_shape_scan", px, "src px", [=](benchmark::State &s) {
        ScanCase &c = get();
        if (Skip(s, c.error)) {
            return;
        }
        for (auto _ : s) {
            int32_t n = RAS_shape_scan(&c.picture->pane, 0, 0, 0, nullptr);
            benchmark::DoNotOptimize(n);
            n = RAS_shape_scan(&c.picture->pane, 0, 0, 0, c.buffers->b());
            benchmark::DoNotOptimize(n);
            benchmark::ClobberMemory();
        }
        items(s);
        s.counters["shape_bytes"] = c.size;
    });
    if (size_only_row) {
        Row(workload, "ras_shape_scan_size_only", px, "src px", [=](benchmark::State &s) {
            ScanCase &c = get();
            if (Skip(s, c.error)) {
                return;
            }
            for (auto _ : s) {
                int32_t n = RAS_shape_scan(&c.picture->pane, 0, 0, 0, nullptr);
                benchmark::DoNotOptimize(n);
            }
            items(s);
        });
    }
    Row(workload, "allegro_get_rle_sprite", px, "src px", [=](benchmark::State &s) {
        ScanCase &c = get();
        if (Skip(s, c.bitmap ? "" : allegro_peer::StartError())) {
            return;
        }
        for (auto _ : s) {
            int32_t n = allegro_peer::EncodeRle(c.bitmap);
            benchmark::DoNotOptimize(n);
        }
        items(s);
        s.counters["shape_bytes"] = allegro_peer::EncodeRle(c.bitmap);
    });
    // SDL encodes on the first blit after a new mapping (see sdl_peer.h), so
    // each op is one remapping blit onto a 1 x 1 target. That op also frees
    // the previous encoding, allocates the new one and writes one pixel; the
    // overhead_ row runs the same loop on a colour-key sprite without RLE and
    // shows that part alone (it is not subtracted).
    const auto sdl_remap = [=](bool rle) {
        return [=](benchmark::State &s) {
            ScanCase &c = get();
            if (Skip(s, c.sdl_error)) {
                return;
            }
            sdl_peer::Surface *sprite = rle ? c.sdl_rle : c.sdl_key;
            for (auto _ : s) {
                bool ok = sdl_peer::Remap(c.sdl_targets, sprite);
                benchmark::DoNotOptimize(ok);
            }
            if (sdl_peer::IsRleEncoded(sprite) != rle) {
                s.SkipWithError("SDL's RLE encoding changed while timed");
            }
            items(s);
        };
    };
    Row(workload, "sdl_remap_with_RLE", px, "src px", sdl_remap(true));
    Row(workload, "overhead_sdl_remap_without_RLE", px, "src px", sdl_remap(false));
    Row(workload, "limit_memcpy", px, "src px", [=](benchmark::State &s) {
        LimitMemcpy(s, size_t(px));
        items(s);
    });
}

// The shape-drawing workloads W04 and W05: sprite S64 drawn at 1000 positions
// into a 640 x 400 window by RAS_shape_draw, Allegro's draw_rle_sprite and
// draw_sprite, SDL's colour-key blit with and without RLE, and an opaque row
// copy of the same clipped rectangles as a reference. Each drawer has its
// own window; before any row is timed, every window is drawn once over the
// same background and compared with a per-pixel reference.
constexpr int32_t kSprite = 64;
constexpr const char *kDrawUnclipped = "W04_rle_draw_unclipped";
constexpr const char *kDrawClipped = "W05_rle_draw_clipped";
constexpr const char *kDrawTranslated = "W17_xlat_draw_unclipped";

// Translation X of the colour-translated workload: v becomes 255 - v.
Bytes MakeTranslationX() {
    Bytes x(256);
    for (int v = 0; v < 256; v++) {
        x[size_t(v)] = uint8_t(255 - v);
    }
    return x;
}

struct DrawCase {
    std::vector<Position> positions;
    Bytes sprite;                     // S64, 64 x 64, colour 0 transparent
    Bytes table;                      // a shape table whose entry 0 is S64 with hot spot (0, 0)
    double visible = 0;               // visible sprite pixels inside the window, all draws
    std::unique_ptr<BufPair> windows; // a: RAS_shape_draw's, b: SDL's
    std::unique_ptr<Picture> picture;
    Bytes sdl_sprite_rle, sdl_sprite_key; // the sprite pixels under SDL's surfaces
    sdl_peer::Surface *sdl_target = nullptr, *sdl_rle = nullptr, *sdl_key = nullptr;
    allegro_peer::Bitmap *al_target = nullptr, *al_sprite = nullptr;
    allegro_peer::RleSprite *al_rle = nullptr;
    std::string error;                         // the workload cannot be built
    std::map<std::string, std::string> failed; // row -> why it is not timed
    Bytes translation;                         // X for the colour-translated workload, else empty

    // With translated, the sprite is drawn through translation X: by
    // RAS_shape_translate_draw after RAS_shape_lookaside, and by Allegro's
    // draw_lit_rle_sprite through a colour map of X at every level.
    DrawCase(std::vector<Position> pos, double want_visible, bool translated)
        : positions(std::move(pos)), sprite(MakeS64()),
          translation(translated ? MakeTranslationX() : Bytes()) {
        const size_t n = size_t(DRAW_WINDOW_W) * DRAW_WINDOW_H;
        const Bytes background = MakePicture(DRAW_WINDOW_W, DRAW_WINDOW_H, SEED_PICTURE);

        // The per-pixel reference, and the visible pixels that land inside.
        Bytes expected = background;
        int64_t inside = 0;
        for (const Position &p : positions) {
            for (int32_t y = 0; y < kSprite; y++) {
                for (int32_t x = 0; x < kSprite; x++) {
                    const uint8_t c = sprite[size_t(y * kSprite + x)];
                    const int32_t wx = p.x + x, wy = p.y + y;
                    if (c != 0 && wx >= 0 && wx < DRAW_WINDOW_W && wy >= 0 && wy < DRAW_WINDOW_H) {
                        expected[size_t(wy) * DRAW_WINDOW_W + size_t(wx)] =
                            translated ? translation[c] : c;
                        inside++;
                    }
                }
            }
        }
        visible = double(inside);
        if (visible != want_visible) {
            error = "the positions give " + std::to_string(inside) + " visible pixels, not " +
                    std::to_string(int64_t(want_visible));
            return;
        }

        // S64 encoded with its hot spot at its top-left corner, as entry 0 of
        // a table of one entry without a colour record.
        Bytes px = sprite;
        Picture src(px.data(), kSprite, kSprite);
        const int32_t size = RAS_shape_scan(&src.pane, 0, 0, 0, nullptr);
        if (size < RAS_SHAPE_HEADER) {
            error = "RAS_shape_scan failed: " + std::to_string(size);
            return;
        }
        table.assign(16 + size_t(size), 0);
        std::memcpy(table.data(), "1.10", 4);
        PutLE32(table.data() + 4, 1);  // one entry
        PutLE32(table.data() + 8, 16); // its shape right after the entry list
        if (RAS_shape_scan(&src.pane, 0, 0, 0, table.data() + 16) != size) {
            error = "RAS_shape_scan gave two sizes";
            return;
        }

        windows = std::make_unique<BufPair>(n, n);
        picture = std::make_unique<Picture>(windows->a(), DRAW_WINDOW_W, DRAW_WINDOW_H);
        std::memcpy(windows->a(), background.data(), n);
        if (translated) {
            RAS_shape_lookaside(translation.data());
            for (const Position &p : positions) {
                const int32_t r =
                    RAS_shape_translate_draw(&picture->pane, table.data(), 0, p.x, p.y);
                if (r != 0) {
                    failed["ras_shape_translate_draw"] =
                        "RAS_shape_translate_draw returned " + std::to_string(r);
                    break;
                }
            }
            Check("ras_shape_translate_draw", windows->a(), expected);
            if (!g_allegro) {
                failed["allegro_draw_lit_rle_sprite"] = allegro_peer::StartError();
                return;
            }
            al_sprite = allegro_peer::MakeBitmap(sprite.data(), kSprite, kSprite);
            al_target = allegro_peer::MakeBitmap(background.data(), DRAW_WINDOW_W, DRAW_WINDOW_H);
            al_rle = al_sprite ? allegro_peer::MakeRleSprite(al_sprite) : nullptr;
            if (!al_sprite || !al_target || !al_rle) {
                failed["allegro_draw_lit_rle_sprite"] = "Allegro bitmaps could not be made";
                return;
            }
            allegro_peer::SetLitTranslation(translation.data());
            for (const Position &p : positions) {
                allegro_peer::DrawLitRle(al_target, al_rle, p.x, p.y);
            }
            Bytes out(n);
            allegro_peer::Read(al_target, out.data());
            Check("allegro_draw_lit_rle_sprite", out.data(), expected);
            return;
        }
        for (const Position &p : positions) {
            const int32_t r = RAS_shape_draw(&picture->pane, table.data(), 0, p.x, p.y);
            if (r != 0) {
                failed["ras_shape_draw"] = "RAS_shape_draw returned " + std::to_string(r);
                break;
            }
        }
        Check("ras_shape_draw", windows->a(), expected);

        const Bytes palette = MakePaletteG();
        std::memcpy(windows->b(), background.data(), n);
        sdl_sprite_rle = sprite;
        sdl_sprite_key = sprite;
        sdl_target =
            sdl_peer::MakeSurface(windows->b(), DRAW_WINDOW_W, DRAW_WINDOW_H, palette.data());
        sdl_rle = sdl_peer::MakeSurface(sdl_sprite_rle.data(), kSprite, kSprite, palette.data());
        sdl_key = sdl_peer::MakeSurface(sdl_sprite_key.data(), kSprite, kSprite, palette.data());
        if (!sdl_target || !sdl_rle || !sdl_key || !sdl_peer::SetColorKey(sdl_rle, true) ||
            !sdl_peer::SetColorKey(sdl_key, false)) {
            failed["sdl_BlitSurface_RLE"] = failed["sdl_BlitSurface_colorkey"] =
                "SDL surfaces: " + sdl_peer::Error();
        } else {
            // The first blit encodes the RLE sprite; the check draws both
            // sprites over the same background in turn.
            SdlCheck("sdl_BlitSurface_RLE", sdl_rle, background, expected);
            if (!sdl_peer::IsRleEncoded(sdl_rle)) {
                failed["sdl_BlitSurface_RLE"] = "SDL did not RLE-encode the sprite";
            }
            SdlCheck("sdl_BlitSurface_colorkey", sdl_key, background, expected);
            if (sdl_peer::IsRleEncoded(sdl_key)) {
                failed["sdl_BlitSurface_colorkey"] = "SDL RLE-encoded the plain colour-key sprite";
            }
        }

        if (!g_allegro) {
            failed["allegro_draw_rle_sprite"] = failed["allegro_draw_sprite_masked"] =
                allegro_peer::StartError();
        } else {
            al_sprite = allegro_peer::MakeBitmap(sprite.data(), kSprite, kSprite);
            al_target = allegro_peer::MakeBitmap(background.data(), DRAW_WINDOW_W, DRAW_WINDOW_H);
            al_rle = al_sprite ? allegro_peer::MakeRleSprite(al_sprite) : nullptr;
            if (!al_sprite || !al_target || !al_rle) {
                failed["allegro_draw_rle_sprite"] = failed["allegro_draw_sprite_masked"] =
                    "Allegro bitmaps could not be made";
            } else {
                Bytes out(n);
                for (const Position &p : positions) {
                    allegro_peer::DrawRle(al_target, al_rle, p.x, p.y);
                }
                allegro_peer::Read(al_target, out.data());
                Check("allegro_draw_rle_sprite", out.data(), expected);
                allegro_peer::FreeBitmap(al_target);
                al_target =
                    allegro_peer::MakeBitmap(background.data(), DRAW_WINDOW_W, DRAW_WINDOW_H);
                for (const Position &p : positions) {
                    allegro_peer::DrawMasked(al_target, al_sprite, p.x, p.y);
                }
                allegro_peer::Read(al_target, out.data());
                Check("allegro_draw_sprite_masked", out.data(), expected);
            }
        }
    }

    // Notes the row as failed when the window differs from the reference.
    void Check(const std::string &row, const uint8_t *window, const Bytes &expected) {
        if (failed.count(row)) {
            return;
        }
        for (size_t i = 0; i < expected.size(); i++) {
            if (window[i] != expected[i]) {
                failed[row] = "window differs from the per-pixel reference at (" +
                              std::to_string(i % DRAW_WINDOW_W) + ", " +
                              std::to_string(i / DRAW_WINDOW_W) + ")";
                return;
            }
        }
    }

    void SdlCheck(const std::string &row, sdl_peer::Surface *s, const Bytes &background,
                  const Bytes &expected) {
        std::memcpy(windows->b(), background.data(), background.size());
        for (const Position &p : positions) {
            if (!sdl_peer::Blit(sdl_target, s, p.x, p.y)) {
                failed[row] = "SDL_BlitSurface: " + sdl_peer::Error();
                return;
            }
        }
        Check(row, windows->b(), expected);
    }

    // Why the row cannot be timed, or empty.
    std::string Why(const std::string &row) const {
        if (!error.empty()) {
            return error;
        }
        auto it = failed.find(row);
        return it == failed.end() ? std::string() : it->second;
    }
};

void RegisterDraw(const std::string &workload, std::function<std::vector<Position>()> make,
                  double visible, bool translated = false) {
    const auto get =
        Lazy<DrawCase>([=] { return std::make_unique<DrawCase>(make(), visible, translated); });
    const double area = double(kSprite) * kSprite * DRAW_COUNT;
    // Registers one row: body(c) is one op, all 1000 draws.
    auto row = [=](const std::string &name, std::function<void(DrawCase &)> body) {
        Row(
            workload, name, visible, "vis px",
            [=](benchmark::State &s) {
                DrawCase &c = get();
                if (Skip(s, c.Why(name))) {
                    return;
                }
                for (auto _ : s) {
                    body(c);
                    benchmark::ClobberMemory();
                }
                s.SetItemsProcessed(int64_t(double(s.iterations()) * visible));
                s.counters["area_px_per_s"] =
                    benchmark::Counter(area * double(s.iterations()), benchmark::Counter::kIsRate);
            },
            area);
    };
    if (translated) {
        // Each row sets its table before it is timed: the other workloads'
        // rows may have run in between.
        row("ras_shape_translate_draw", [](DrawCase &c) {
            RAS_shape_lookaside(c.translation.data());
            const uint8_t *table = c.table.data();
            for (const Position &p : c.positions) {
                int32_t r = RAS_shape_translate_draw(&c.picture->pane, table, 0, p.x, p.y);
                benchmark::DoNotOptimize(r);
            }
        });
        row("allegro_draw_lit_rle_sprite", [](DrawCase &c) {
            allegro_peer::SetLitTranslation(c.translation.data());
            for (const Position &p : c.positions) {
                allegro_peer::DrawLitRle(c.al_target, c.al_rle, p.x, p.y);
            }
        });
        return;
    }
    row("ras_shape_draw", [](DrawCase &c) {
        const uint8_t *table = c.table.data();
        for (const Position &p : c.positions) {
            int32_t r = RAS_shape_draw(&c.picture->pane, table, 0, p.x, p.y);
            benchmark::DoNotOptimize(r);
        }
    });
    row("sdl_BlitSurface_RLE", [](DrawCase &c) {
        for (const Position &p : c.positions) {
            sdl_peer::Blit(c.sdl_target, c.sdl_rle, p.x, p.y);
        }
    });
    row("allegro_draw_rle_sprite", [](DrawCase &c) {
        for (const Position &p : c.positions) {
            allegro_peer::DrawRle(c.al_target, c.al_rle, p.x, p.y);
        }
    });
    row("sdl_BlitSurface_colorkey", [](DrawCase &c) {
        for (const Position &p : c.positions) {
            sdl_peer::Blit(c.sdl_target, c.sdl_key, p.x, p.y);
        }
    });
    row("allegro_draw_sprite_masked", [](DrawCase &c) {
        for (const Position &p : c.positions) {
            allegro_peer::DrawMasked(c.al_target, c.al_sprite, p.x, p.y);
        }
    });
    // Every row of the sprite's part inside the window copied whole,
    // transparent pixels included: what drawing costs without any decoding.
    row("ref_opaque_rowcopy", [](DrawCase &c) {
        uint8_t *window = c.windows->a();
        const uint8_t *sprite = c.sprite.data();
        for (const Position &p : c.positions) {
            const int32_t x0 = std::max(p.x, 0), x1 = std::min(p.x + kSprite, DRAW_WINDOW_W);
            const int32_t y0 = std::max(p.y, 0), y1 = std::min(p.y + kSprite, DRAW_WINDOW_H);
            for (int32_t y = y0; y < y1; y++) {
                std::memcpy(window + size_t(y) * DRAW_WINDOW_W + size_t(x0),
                            sprite + size_t(y - p.y) * kSprite + size_t(x0 - p.x), size_t(x1 - x0));
            }
        }
    });
}

// One PCX workload: the file image and the window that receives it, placed
// 2048 bytes apart (mod 4096) like the limit row's buffers.
struct PcxCase {
    int32_t w = 0, h = 0;
    std::unique_ptr<BufPair> buffers; // a: file image, b: window
    int32_t length = 0;
    std::unique_ptr<Picture> picture;
    std::string error;

    PcxCase(const std::string &name, int32_t want_w, int32_t want_h, const Bytes &want) {
        Bytes file = ReadFile(g_data_dir + "/" + name);
        if (file.empty()) {
            error = "cannot read " + g_data_dir + "/" + name;
            return;
        }
        length = int32_t(file.size());
        uint32_t res = RAS_PCX_resolution(file.data(), length);
        w = int32_t(res >> 16);
        h = int32_t(res & 0xFFFF);
        if (w != want_w || h != want_h) {
            error = name + ": unexpected size";
            return;
        }
        const size_t n = size_t(w) * size_t(h);
        buffers = std::make_unique<BufPair>(file.size(), n);
        std::memcpy(buffers->a(), file.data(), file.size());
        picture = std::make_unique<Picture>(buffers->b(), w, h);
        uint8_t palette[768];
        if (RAS_PCX_palette(buffers->a(), length, palette) != 0 ||
            RAS_PCX_draw(&picture->pane, buffers->a(), length) != 0) {
            error = name + ": decoder reports an error";
            return;
        }
        if (std::memcmp(picture->window.buffer, want.data(), n) != 0) {
            error = name + ": decoded indices differ from the generator's";
            return;
        }
        if (std::memcmp(palette, MakePaletteG6().data(), 768) != 0) {
            error = name + ": decoded palette differs from palette G";
        }
    }
};

void RegisterPcx(const std::string &workload, const std::string &file, int32_t w, int32_t h,
                 std::function<Bytes()> make) {
    const auto get = Lazy<PcxCase>([=] { return std::make_unique<PcxCase>(file, w, h, make()); });
    const double px = double(w) * h;
    const auto items = [px](benchmark::State &s) {
        s.SetItemsProcessed(int64_t(s.iterations() * px));
        s.SetBytesProcessed(int64_t(s.iterations() * px));
    };
    Row(workload, "ras_pcx_draw", px, "out px", [=](benchmark::State &s) {
        PcxCase &c = get();
        if (Skip(s, c.error)) {
            return;
        }
        const uint8_t *image = c.buffers->a();
        const int32_t len = c.length;
        uint8_t palette[768];
        for (auto _ : s) {
            uint32_t res = RAS_PCX_resolution(image, len);
            benchmark::DoNotOptimize(res);
            RAS_PCX_palette(image, len, palette);
            int32_t r = RAS_PCX_draw(&c.picture->pane, image, len);
            benchmark::DoNotOptimize(r);
            benchmark::ClobberMemory();
        }
        items(s);
        s.counters["file_bytes"] = c.length;
    });
    Row(workload, "limit_memcpy_out", px, "out px", [=](benchmark::State &s) {
        LimitMemcpy(s, size_t(px));
        items(s);
    });
}

// The fade workloads. W13a lists the colours of the 640 x 400 picture
// window; W13b fades all 256 colours of it from palette G to black in 63
// steps through a driver table of this program whose DAC and retrace slots
// do nothing (the DAC reads answer palette G), so that the row times the
// library's scan and stepping alone; W14 dissolves the picture window into
// another, every pixel once, beside a plain copy, a copy of every pixel in a
// precomputed random order, and a plain shift-register loop.
constexpr const char *kDissolve = "W14_dissolve_640x400";
constexpr int32_t kFadeSteps = 63;

const Bytes &PaletteG6() {
    static const Bytes g6 = MakePaletteG6();
    return g6;
}
void FakeDacRead(int32_t index, uint8_t *rgb) {
    std::memcpy(rgb, &PaletteG6()[3 * size_t(index & 0xFF)], 3);
}
void NoDacWrite(int32_t, const uint8_t *) {}
void NoWait() {}
// Records what reaches the DAC, for the check before timing.
uint8_t g_recorded_dac[768];
int64_t g_recorded_writes = 0;
void RecordDacWrite(int32_t index, const uint8_t *rgb) {
    std::memcpy(&g_recorded_dac[3 * size_t(index & 0xFF)], rgb, 3);
    g_recorded_writes++;
}
void RegisterFakeDriver(bool recording) {
    static RAS_DRIVER_TABLE table{};
    table.DAC_read = FakeDacRead;
    table.DAC_write = recording ? RecordDacWrite : NoDacWrite;
    table.wait_vblank_leading = NoWait;
    RAS_register_driver(reinterpret_cast<const uint8_t *>(&table));
}

struct FadeCase {
    std::unique_ptr<BufPair> buffers; // a: source (the picture), b: target
    std::unique_ptr<Picture> source, target;
    std::vector<uint32_t> permutation; // every pixel index once
    Bytes black = Bytes(768, 0);
    allegro_peer::Fade *allegro = nullptr;
    std::string error;

    FadeCase() {
        const int32_t w = DRAW_WINDOW_W, h = DRAW_WINDOW_H;
        const size_t n = size_t(w) * size_t(h);
        const Bytes picture = MakePicture(w, h, SEED_PICTURE);
        buffers = std::make_unique<BufPair>(n, n);
        std::memcpy(buffers->a(), picture.data(), n);
        std::memset(buffers->b(), 0, n);
        source = std::make_unique<Picture>(buffers->a(), w, h);
        target = std::make_unique<Picture>(buffers->b(), w, h);
        permutation.resize(n);
        uint32_t seed = 0x0D15501F;
        for (size_t i = 0; i < n; i++) {
            permutation[i] = uint32_t(i);
        }
        for (size_t i = n - 1; i > 0; i--) {
            std::swap(permutation[i], permutation[XorShift32(seed) % (i + 1)]);
        }
        if (g_allegro) {
            allegro = allegro_peer::MakeFade(PaletteG6().data(), black.data());
        }

        if (RAS_color_scan(&source->pane, nullptr) != 256) {
            error = "the picture window does not hold all 256 colours";
            return;
        }
        if (RAS_pixel_fade(&source->pane, &target->pane, int32_t(n - 1), 0) != RAS_FADE_DONE ||
            std::memcmp(buffers->a(), buffers->b(), n) != 0) {
            error = "the dissolve did not copy the picture in one call";
            return;
        }
        std::memcpy(g_recorded_dac, PaletteG6().data(), 768);
        g_recorded_writes = 0;
        RegisterFakeDriver(true);
        RAS_window_fade(&source->window, black.data(), 0);
        if (g_recorded_writes != 256 * kFadeSteps ||
            std::memcmp(g_recorded_dac, black.data(), 768) != 0) {
            error = "the window fade did not reach black in 63 steps of 256 colours";
        }
    }
    ~FadeCase() { allegro_peer::FreeFade(allegro); }
    FadeCase(const FadeCase &) = delete;
    FadeCase &operator=(const FadeCase &) = delete;
};

void RegisterFades() {
    const auto get = Lazy<FadeCase>([] { return std::make_unique<FadeCase>(); });
    const double px = double(DRAW_WINDOW_W) * DRAW_WINDOW_H;
    const double colour_steps = 256.0 * kFadeSteps;
    const auto items = [](double units) {
        return
            [units](benchmark::State &s) { s.SetItemsProcessed(int64_t(s.iterations() * units)); };
    };
    Row("W13a_color_scan_640x400", "ras_color_scan", px, "px", [=](benchmark::State &s) {
        FadeCase &c = get();
        if (Skip(s, c.error)) {
            return;
        }
        int32_t list[256];
        for (auto _ : s) {
            int32_t n = RAS_color_scan(&c.source->pane, list);
            benchmark::DoNotOptimize(n);
            benchmark::ClobberMemory();
        }
        items(px)(s);
    });
    // A flag per colour set for every pixel, then the colours flagged
    // listed in order: the plain loop that the scan is measured against.
    Row("W13a_color_scan_640x400", "plainC_flags", px, "px", [=](benchmark::State &s) {
        FadeCase &c = get();
        if (Skip(s, c.error)) {
            return;
        }
        const uint8_t *pixels = c.buffers->a();
        const size_t n = size_t(px);
        int32_t list[256];
        for (auto _ : s) {
            uint8_t seen[256] = {};
            for (size_t i = 0; i < n; i++) {
                seen[pixels[i]] = 1;
            }
            int32_t count = 0;
            for (int32_t v = 0; v < 256; v++) {
                if (seen[v]) {
                    list[count++] = v;
                }
            }
            benchmark::DoNotOptimize(count);
            benchmark::DoNotOptimize(list);
            benchmark::ClobberMemory();
        }
        items(px)(s);
    });
    const char *fade = "W13b_fade_256col_63steps";
    Row(fade, "ras_window_fade", colour_steps, "colour step", [=](benchmark::State &s) {
        FadeCase &c = get();
        if (Skip(s, c.error)) {
            return;
        }
        RegisterFakeDriver(false);
        for (auto _ : s) {
            RAS_window_fade(&c.source->window, c.black.data(), 0);
            benchmark::ClobberMemory();
        }
        items(colour_steps)(s);
    });
    Row(fade, "allegro_fade_interpolate", colour_steps, "colour step", [=](benchmark::State &s) {
        FadeCase &c = get();
        if (Skip(s, c.allegro ? c.error : allegro_peer::StartError())) {
            return;
        }
        for (auto _ : s) {
            uint8_t b = allegro_peer::FadeInterpolate(c.allegro, kFadeSteps);
            benchmark::DoNotOptimize(b);
            benchmark::ClobberMemory();
        }
        items(colour_steps)(s);
    });

    Row(kDissolve, "ras_pixel_fade", px, "px", [=](benchmark::State &s) {
        FadeCase &c = get();
        if (Skip(s, c.error)) {
            return;
        }
        for (auto _ : s) {
            int32_t r = RAS_pixel_fade(&c.source->pane, &c.target->pane, int32_t(px - 1), 0);
            benchmark::DoNotOptimize(r);
            benchmark::ClobberMemory();
        }
        items(px)(s);
    });
    Row(kDissolve, "limit_memcpy", px, "px", [=](benchmark::State &s) {
        LimitMemcpy(s, size_t(px));
        items(px)(s);
    });
    Row(kDissolve, "limit_permuted_copy", px, "px", [=](benchmark::State &s) {
        FadeCase &c = get();
        const uint8_t *src = c.buffers->a();
        uint8_t *dst = c.buffers->b();
        for (auto _ : s) {
            for (const uint32_t i : c.permutation) {
                dst[i] = src[i];
            }
            benchmark::ClobberMemory();
        }
        items(px)(s);
    });
    // A 19-bit Galois register (mask 0x72000) visiting the state x * 2^9 + y,
    // a branch on each state's validity.
    Row(kDissolve, "plainC_lfsr", px, "px", [=](benchmark::State &s) {
        FadeCase &c = get();
        const uint8_t *src = c.buffers->a();
        uint8_t *dst = c.buffers->b();
        for (auto _ : s) {
            dst[0] = src[0];
            uint32_t state = 1;
            do {
                state = (state >> 1) ^ ((state & 1) ? 0x72000u : 0u);
                const uint32_t x = state >> 9, y = state & 511;
                if (x < uint32_t(DRAW_WINDOW_W) && y < uint32_t(DRAW_WINDOW_H)) {
                    dst[y * uint32_t(DRAW_WINDOW_W) + x] = src[y * uint32_t(DRAW_WINDOW_W) + x];
                }
            } while (state != 1);
            benchmark::ClobberMemory();
        }
        items(px)(s);
    });
}

// One CELCUT run, measured by ras_spawn.
struct ProcessRun {
    double wall_s = 0;
    double peak_kib = 0;
    double cpu_s = 0;
    int exit_code = -1;
};

// Runs CELCUT rsp out in the data directory through ras_spawn and reads its
// report. exit_code stays -1 when the run could not be measured.
ProcessRun RunCelcut(const std::string &rsp, const std::string &out) {
    ProcessRun run;
    int fds[2];
    if (pipe(fds) != 0) {
        return run;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<std::string> args = {g_spawn, g_data_dir, g_celcut, rsp, out};
    std::vector<char *> argv;
    for (std::string &a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid;
    const int rc = posix_spawn(&pid, g_spawn.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    std::string report;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
        report.append(buf, size_t(n));
    }
    close(fds[0]);
    if (rc != 0) {
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    long long wall_ns = 0, user_us = 0, sys_us = 0;
    long peak = 0;
    int code = -1;
    if (std::sscanf(report.c_str(), "%lld %ld %lld %lld %d", &wall_ns, &peak, &user_us, &sys_us,
                    &code) == 5) {
        run.wall_s = 1e-9 * double(wall_ns);
        run.peak_kib = double(peak);
        run.cpu_s = 1e-6 * double(user_us + sys_us);
        run.exit_code = code;
    }
    return run;
}

// A CELCUT run as one op: wall time of the whole process, its peak resident
// set, and its own CPU time. The budget is the memory the job needs at least
// (file image + picture) plus 2 MiB; a run without a picture has none.
void RegisterCelcut(const std::string &workload, const std::string &rsp, uint32_t entries,
                    const std::string &source, int32_t picture_bytes, bool must_succeed) {
    Row(workload, "process", 1, "run",
        [=](benchmark::State &s) {
            const std::string out = workload + ".shp";
            double peak_kib = 0, cpu_s = 0;
            int code = 0;
            for (auto _ : s) {
                ProcessRun run = RunCelcut(rsp, out);
                code = run.exit_code;
                if (code < 0 || (must_succeed && code != 0)) {
                    break;
                }
                s.SetIterationTime(run.wall_s);
                peak_kib = std::max(peak_kib, run.peak_kib);
                cpu_s += run.cpu_s;
            }
            if (code < 0 || (must_succeed && code != 0)) {
                std::string msg = "CELCUT " + rsp +
                                  (code < 0 ? " could not be run or measured"
                                            : " exited with " + std::to_string(code));
                s.SkipWithError(msg.c_str());
                return;
            }
            if (must_succeed) {
                Bytes table = ReadFile(g_data_dir + "/" + out);
                uint32_t count = 0;
                if (table.size() >= 8 && std::memcmp(table.data(), "1.10", 4) == 0) {
                    count = GetLE32(table.data() + 4);
                }
                if (count != entries) {
                    std::string msg =
                        "CELCUT wrote no table of " + std::to_string(entries) + " entries";
                    s.SkipWithError(msg.c_str());
                    return;
                }
                s.counters["table_bytes"] = double(table.size());
            }
            s.counters["exit_code"] = code;
            s.counters["peak_rss_MiB"] = peak_kib / 1024.0;
            s.counters["child_cpu_ms"] = 1e3 * cpu_s / double(s.iterations());
            if (!source.empty()) {
                Bytes file = ReadFile(g_data_dir + "/" + source);
                s.counters["budget_MiB"] = (double(file.size()) + picture_bytes) / 1048576.0 + 2.0;
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(1.0);
}

void RegisterAll() {
    RegisterScan("W03_rle_encode_s64", 64, 64, MakeS64, false);
    RegisterScan(
        "W03b_rle_encode_640x400", 640, 400, [] { return MakePicture(640, 400, SEED_PICTURE); },
        false);
    RegisterScan("SC_rle_encode_sprite_scene_640x400", 640, 400, MakeSpriteScene, true);
    RegisterDraw(kDrawUnclipped, MakePositionsInside, 2411.0 * DRAW_COUNT);
    RegisterDraw(kDrawClipped, MakePositionsClipped, 1239190.0);
    RegisterDraw(kDrawTranslated, MakePositionsInside, 2411.0 * DRAW_COUNT, true);
    RegisterPcx("W11_pcx_decode_640x480", "picture.pcx", 640, 480,
                [] { return MakePicture(640, 480, SEED_PICTURE); });
    RegisterPcx("PCX_decode_sheet_4096x4096", "sheet.pcx", SHEET_SIZE, SHEET_SIZE, MakeSpriteSheet);
    RegisterFades();
    RegisterCelcut("CELCUT_empty_rsp", "empty.rsp", 0, "", 0, false);
    RegisterCelcut("W19_celcut_cut64_80x60", "cut64.rsp", 64, "picture.pcx", 640 * 480, true);
    RegisterCelcut("CELCUT_sheet_1_cell", "sheet1.rsp", 1, "sheet.pcx", SHEET_SIZE * SHEET_SIZE,
                   true);
    RegisterCelcut("CELCUT_sheet_4096_cells_64x64", "sheet.rsp", 4096, "sheet.pcx",
                   SHEET_SIZE * SHEET_SIZE, true);
}

// The console output plus a summary table at the end. Only aggregates are
// printed while the rows run when there are repetitions; the summary takes
// the median and spread of the per-repetition times itself.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    explicit SummaryReporter(OutputOptions opts) : ConsoleReporter(opts) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        std::vector<Run> shown;
        for (const Run &r : runs) {
            if (r.run_type == Run::RT_Iteration) {
                if (r.error_occurred) {
                    errors_[r.run_name.function_name] = r.error_message;
                } else {
                    Sample &smp = samples_[r.run_name.function_name];
                    smp.seconds.push_back(Seconds(r));
                    for (const auto &[k, v] : r.counters) {
                        smp.counters[k].push_back(double(v));
                    }
                }
                if (r.repetitions <= 1 || r.error_occurred) {
                    shown.push_back(r);
                }
            } else {
                shown.push_back(r);
            }
        }
        if (!shown.empty()) {
            ConsoleReporter::ReportRuns(shown);
        }
    }

    void Finalize() override {
        std::FILE *f = stdout;
        std::fflush(f);
        std::fprintf(f, "\nSummary (median of repetitions; ratios taken inside this run)\n");
        std::fprintf(f, "%-36s %-26s %12s %6s %12s %14s %15s %8s %9s\n", "workload", "row",
                     "time/op", "CV", "time/unit", "units/s", "area px/s", "x limit", "x peer");
        std::string last_group;
        for (const std::string &name : g_order) {
            const size_t slash = name.find('/');
            const std::string group = name.substr(0, slash), row = name.substr(slash + 1);
            auto err = errors_.find(name);
            auto it = samples_.find(name);
            if (it == samples_.end() && err == errors_.end()) {
                continue; // not selected by the filter
            }
            if (it == samples_.end()) {
                std::fprintf(f, "%-36s %-26s skipped: %s\n", group.c_str(), row.c_str(),
                             err != errors_.end() ? err->second.c_str() : "no result");
                continue;
            }
            const RowInfo info = g_rows[name];
            const double t = Median(it->second.seconds);
            const double cv = Cv(it->second.seconds);
            char ratio_limit[32] = "", ratio_peer[32] = "";
            for (const char *lim : {"limit_memcpy", "limit_memcpy_out"}) {
                auto l = samples_.find(group + "/" + lim);
                if (l != samples_.end()) {
                    std::snprintf(ratio_limit, sizeof ratio_limit, "%.1f",
                                  t / Median(l->second.seconds));
                }
            }
            const double peer = BestPeer(group);
            if (peer > 0 && row.rfind("limit_", 0) != 0) {
                std::snprintf(ratio_peer, sizeof ratio_peer, "%.2f", t / peer);
            }
            const std::string area = info.area > 0 ? Rate(info.area / t) + " px" : "";
            std::fprintf(f, "%-36s %-26s %12s %5.1f%% %12s %14s %15s %8s %9s\n",
                         group == last_group ? "" : group.c_str(), row.c_str(), Time(t).c_str(),
                         100 * cv, Time(t / info.units).c_str(),
                         (Rate(info.units / t) + " " + info.unit).c_str(), area.c_str(),
                         ratio_limit, ratio_peer);
            last_group = group;
            const auto c = Counters(it->second);
            if (c.count("peak_rss_MiB")) {
                std::string line = "    peak RSS " + Fixed(c.at("peak_rss_MiB")) + " MiB";
                if (c.count("budget_MiB")) {
                    line +=
                        " (budget file + picture + 2 MiB = " + Fixed(c.at("budget_MiB")) + " MiB)";
                }
                auto base = samples_.find("CELCUT_empty_rsp/process");
                if (base != samples_.end() && name != base->first) {
                    const auto b = Counters(base->second);
                    if (b.count("peak_rss_MiB")) {
                        line += ", growth over the empty run " +
                                Fixed(c.at("peak_rss_MiB") - b.at("peak_rss_MiB")) + " MiB";
                    }
                }
                line += ", child CPU " + Fixed(c.at("child_cpu_ms")) + " ms/run, exit code " +
                        std::to_string(int(c.at("exit_code")));
                std::fprintf(f, "%-36s %s\n", "", line.c_str());
            }
        }
        std::fprintf(
            f, "x limit: time / the memcpy of the same bytes; x peer: time / the fastest Allegro "
               "or SDL row of the workload (below 1 is faster); an out px is one byte, so M out "
               "px/s = MB/s; vis px: visible sprite pixels landing inside the window; area px: "
               "64 x 64 per sprite drawn\n");
        DrawTargets(f);
        TranslatedTarget(f);
        DissolveTarget(f);
        ConsoleReporter::Finalize();
    }

  private:
    // The median time of the fastest peer row (allegro_ or sdl_) of a
    // workload, 0 when it has none.
    double BestPeer(const std::string &group) const {
        double best = 0;
        for (const auto &[name, smp] : samples_) {
            if (name.rfind(group + "/", 0) != 0) {
                continue;
            }
            const std::string row = name.substr(group.size() + 1);
            if (row.rfind("allegro_", 0) == 0 || row.rfind("sdl_", 0) == 0) {
                const double t = Median(smp.seconds);
                if (best == 0 || t < best) {
                    best = t;
                }
            }
        }
        return best;
    }

    // The shape drawer's speed targets: unclipped at least as fast per
    // visible pixel as the fastest peer, clipped at most twice the unclipped
    // time per visible pixel.
    void DrawTargets(std::FILE *f) const {
        const std::string in = std::string(kDrawUnclipped) + "/ras_shape_draw";
        const std::string clip = std::string(kDrawClipped) + "/ras_shape_draw";
        auto a = samples_.find(in), b = samples_.find(clip);
        const double peer = BestPeer(kDrawUnclipped);
        if (a == samples_.end() || (peer == 0 && b == samples_.end())) {
            return;
        }
        std::fprintf(f, "\nRAS_shape_draw targets (time per visible px, medians of this run)\n");
        const double t_in = Median(a->second.seconds) / g_rows.at(in).units;
        if (peer > 0) {
            const double t_peer = peer / g_rows.at(in).units;
            std::fprintf(f, "  unclipped %s vs fastest peer %s: %.2f (target <= 1.00): %s\n",
                         Time(t_in).c_str(), Time(t_peer).c_str(), t_in / t_peer,
                         t_in <= t_peer ? "met" : "MISSED");
        }
        if (b != samples_.end()) {
            const double t_clip = Median(b->second.seconds) / g_rows.at(clip).units;
            std::fprintf(f, "  clipped %s vs unclipped %s: %.2f (target <= 2.00): %s\n",
                         Time(t_clip).c_str(), Time(t_in).c_str(), t_clip / t_in,
                         t_clip <= 2 * t_in ? "met" : "MISSED");
            const double clip_peer = BestPeer(kDrawClipped);
            if (clip_peer > 0) {
                const double t_clip_peer = clip_peer / g_rows.at(clip).units;
                std::fprintf(f, "  clipped %s vs fastest peer %s: %.2f\n", Time(t_clip).c_str(),
                             Time(t_clip_peer).c_str(), t_clip / t_clip_peer);
            }
        }
    }

    // The translated draw's speed: at least as fast per visible pixel as the
    // fastest peer, aiming at 0.5 ns.
    void TranslatedTarget(std::FILE *f) const {
        const std::string xlat = std::string(kDrawTranslated) + "/ras_shape_translate_draw";
        auto x = samples_.find(xlat);
        if (x != samples_.end()) {
            std::fprintf(f,
                         "\nRAS_shape_translate_draw (time per visible px, medians of this run)\n");
            const double t_x = Median(x->second.seconds) / g_rows.at(xlat).units;
            const double x_peer = BestPeer(kDrawTranslated) / g_rows.at(xlat).units;
            std::fprintf(f, "  translated %s (aim <= 0.50 ns): %s", Time(t_x).c_str(),
                         t_x <= 0.5e-9 ? "met" : "MISSED");
            if (x_peer > 0) {
                std::fprintf(f, "; vs fastest peer %s: %.2f (target <= 1.00): %s",
                             Time(x_peer).c_str(), t_x / x_peer, t_x <= x_peer ? "met" : "MISSED");
            }
            std::fprintf(f, "\n");
        }
    }

    // The dissolve's speed target: 3.5 ns per pixel.
    void DissolveTarget(std::FILE *f) const {
        const std::string name = std::string(kDissolve) + "/ras_pixel_fade";
        auto d = samples_.find(name);
        if (d != samples_.end()) {
            const double t = Median(d->second.seconds) / g_rows.at(name).units;
            std::fprintf(f, "\nRAS_pixel_fade (time per px, median of this run)\n");
            std::fprintf(f, "  dissolve %s (target <= 3.50 ns): %s\n", Time(t).c_str(),
                         t <= 3.5e-9 ? "met" : "MISSED");
        }
    }

    struct Sample {
        std::vector<double> seconds;
        std::map<std::string, std::vector<double>> counters; // per repetition
    };

    // A counter over the repetitions: the largest peak memory, else the median.
    static std::map<std::string, double> Counters(const Sample &smp) {
        std::map<std::string, double> c;
        for (const auto &[k, v] : smp.counters) {
            c[k] = k == "peak_rss_MiB" ? *std::max_element(v.begin(), v.end()) : Median(v);
        }
        return c;
    }
    std::map<std::string, Sample> samples_;
    std::map<std::string, std::string> errors_;

    static double Seconds(const Run &r) {
        double scale = 1e-9;
        switch (r.time_unit) {
        case benchmark::kMicrosecond:
            scale = 1e-6;
            break;
        case benchmark::kMillisecond:
            scale = 1e-3;
            break;
        case benchmark::kSecond:
            scale = 1;
            break;
        default:
            break;
        }
        return r.GetAdjustedRealTime() * scale;
    }
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    }
    static double Cv(const std::vector<double> &v) {
        if (v.size() < 2) {
            return 0;
        }
        double mean = 0, var = 0;
        for (double x : v) {
            mean += x;
        }
        mean /= double(v.size());
        for (double x : v) {
            var += (x - mean) * (x - mean);
        }
        return std::sqrt(var / double(v.size() - 1)) / mean;
    }
    static std::string Fixed(double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.1f", v);
        return b;
    }
    static std::string Time(double s) {
        const char *unit[] = {"s", "ms", "us", "ns", "ps"};
        int i = 0;
        while (i < 4 && s < 1.0) {
            s *= 1000;
            i++;
        }
        char b[32];
        std::snprintf(b, sizeof b, "%.3g %s", s, unit[i]);
        return b;
    }
    static std::string Rate(double r) {
        const char *unit[] = {"", "k", "M", "G", "T"};
        int i = 0;
        while (i < 4 && r >= 1000) {
            r /= 1000;
            i++;
        }
        char b[32];
        std::snprintf(b, sizeof b, "%.3g %s", r, unit[i]);
        return b;
    }
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    TakeFlag(&argc, argv, "ras_data", g_data_dir);
    TakeFlag(&argc, argv, "ras_celcut", g_celcut);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    g_allegro = allegro_peer::Start();
    RegisterAll();
    SummaryReporter reporter(isatty(1) ? benchmark::ConsoleReporter::OO_Color
                                       : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
