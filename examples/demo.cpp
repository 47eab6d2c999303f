// demo - the whole kit in one program: the probe picks the driver module for
// a simulated adapter, the library draws two scenes, and the screen fades
// out, fades in and dissolves from the first scene to the second.
//
//   demo [--adapter NAME] [--window] [--modules DIR] OUTPUT_DIR
//
// The program resets the simulated adapter to the named profile (tseng
// unless told otherwise), loads RDPROBE.DLL from the module folder, asks it
// through RAS_driver_name which driver module fits, loads that module and
// shows a scene drawn into a window in memory: a colour gradient, a hatched
// title bar, a fan of lines, a ringed planet of ellipses, text in the
// default 8 x 16 font and the sprites of the table that the build compiles
// from examples/sprites.rsp, one of them through a colour translation table
// and one scaled and rotated. Then the window's colours fade to black and
// back (RAS_window_fade) and the scene dissolves into a second one
// (RAS_pixel_fade, a slice per retrace).
//
// The library is registered with a copy of the module's slot table whose
// wait for the start of vertical retrace calls the module's own wait and
// then grabs the simulated screen (SimGrabScreen). Every retrace of the
// sequence passes through it, the fades' own waits included, so the grabs
// are the sequence as the display showed it: they become the frames of
// demo.gif and, with --window, are shown in an SDL window paced at the
// mode's retrace rate, taken as 70 Hz for modes of up to 400 rows and 60 Hz
// for taller ones.
//
// OUTPUT_DIR receives 1-scene.png (the screen after the first scene's
// refresh), 2-faded-out.png, 3-faded-in.png, 4-dissolved.png, the two
// scenes' windows as the palette shows them (scene1-window.png,
// scene2-window.png) and demo.gif. A probe answer that names no module of
// the kit (RD00.DLL, RD16.DLL, RD17.DLL, RD18.DLL) ends the program with
// exit code 1 and a message that no driver fits.
#include "module_loader.h"
#include "ras_sim.h"
#include "raster.h"
#include "whole_file.h"

#include <SDL.h>
#include <gif_lib.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char *kUsage =
    "usage: demo [--adapter NAME] [--window] [--modules DIR] OUTPUT_DIR\n"
    "\n"
    "Probes the simulated adapter NAME (default tseng) with RDPROBE.DLL, loads\n"
    "the driver module it names, shows a scene drawn with the raster library,\n"
    "fades it out and in and dissolves it into a second scene. Writes\n"
    "1-scene.png, 2-faded-out.png, 3-faded-in.png, 4-dissolved.png, the two\n"
    "scenes' windows (scene1-window.png, scene2-window.png) and the whole\n"
    "sequence as demo.gif into OUTPUT_DIR.\n"
    "\n"
    "  --adapter NAME  the simulated adapter: tseng, cirrus, vesa, paradise, ...\n"
    "  --window        show the screen live in a window at the mode's retrace rate\n"
    "  --modules DIR   where RDPROBE.DLL and the driver modules are (default: the\n"
    "                  build's module folder)\n"
    "  --help          this text\n";

// Probe answers that name driver modules this kit does not have.
constexpr const char *kMissingModules[] = {"RD00.DLL", "RD16.DLL", "RD17.DLL", "RD18.DLL"};

// Palette layout shared by both scenes, so that the dissolve, which copies
// colour indices, needs no palette change. 0 to 9 are the sprite sheet's
// colours from the table's colour record.
constexpr int32_t kSky = 16;         // 64 shades, scene 1's background
constexpr int32_t kDusk = 80;        // 64 shades, scene 2's background
constexpr int32_t kRainbow = 144;    // 16 hues for lines
constexpr int32_t kWhite = 160;      // text
constexpr int32_t kYellow = 161;     // text shadow and highlights
constexpr int32_t kHatch = 162;      // hatched title bar
constexpr int32_t kPlanet = 163;     // planet fill
constexpr int32_t kRing = 164;       // planet ring
constexpr int32_t kHullGold = 165;   // the translated ship's hull
constexpr int32_t kCockpitRed = 166; // and cockpit

// Sprite table entries (examples/sprites.rsp).
constexpr int32_t kBall = 0, kDiamond = 1, kCross = 2, kBox = 3, kShip = 4;
constexpr uint8_t kHull = 8, kCockpit = 9; // the ship's stored colours

int Fail(const std::string &what, const std::string &detail) {
    std::fprintf(stderr, "demo: %s: %s\n", what.c_str(), detail.c_str());
    return 1;
}

// A 6-bit DAC value as 8 bits, as the display shows it.
uint8_t Expand(uint8_t v) {
    return uint8_t(v << 2 | v >> 4);
}

bool WritePng(const std::string &path, const uint8_t *rgb, int32_t width, int32_t height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb, 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// A window's pixels as its 6-bit palette shows them.
bool WriteWindowPng(const std::string &path, const RAS_WINDOW &window, const uint8_t *palette) {
    const int32_t w = window.x_max + 1, h = window.y_max + 1;
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (size_t i = 0; i < size_t(w) * size_t(h); i++) {
        for (size_t c = 0; c < 3; c++) {
            rgb[3 * i + c] = Expand(palette[3 * size_t(window.buffer[i]) + c]);
        }
    }
    return WritePng(path, rgb.data(), w, h);
}

// The animated GIF and the live window, both fed from the retrace hook.
struct Recorder {
    // The screen as the last retrace found it.
    std::vector<uint8_t> indices;
    uint8_t palette[768];
    int32_t width = 0, height = 0;
    int32_t rate = 70;     // retraces per second
    uint64_t retraces = 0; // since the first scene was shown
    RAS_DRIVER_TABLE module_slots{};

    // The GIF: a frame is written once the next different one is taken, so
    // that its delay is the time until then (see RecordFrame).
    GifFileType *gif = nullptr;
    std::vector<uint8_t> pending;
    uint8_t pending_palette[768];
    bool has_pending = false;
    uint64_t pending_at = 0; // retrace at which the pending frame was grabbed
    int32_t gif_frames = 0;
    bool gif_failed = false;

    // The live window.
    SDL_Window *window = nullptr;
    SDL_Surface *screen = nullptr; // 8-bit surface over indices
    uint64_t next_present = 0;     // performance counter deadline
    int32_t presented = 0;
};

Recorder *g_recorder = nullptr; // the retrace hook has no argument

constexpr uint64_t kMinDelay = 4; // hundredths of a second

// Retraces as hundredths of a second, rounded.
uint64_t Centiseconds(const Recorder &r, uint64_t retraces) {
    return (retraces * 100 + uint64_t(r.rate) / 2) / uint64_t(r.rate);
}

void WriteGifFrame(Recorder &r, uint64_t delay) {
    if (r.gif_failed) {
        return;
    }
    GifColorType colors[256];
    for (int32_t i = 0; i < 256; i++) {
        colors[i] = GifColorType{r.pending_palette[3 * i], r.pending_palette[3 * i + 1],
                                 r.pending_palette[3 * i + 2]};
    }
    ColorMapObject *map = GifMakeMapObject(256, colors);
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, int(delay > 65535 ? 65535 : delay),
                             NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    bool ok = map != nullptr &&
              EGifPutExtension(r.gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
              EGifPutImageDesc(r.gif, 0, 0, r.width, r.height, false, map) == GIF_OK;
    for (int32_t y = 0; ok && y < r.height; y++) {
        ok = EGifPutLine(r.gif, r.pending.data() + size_t(y) * size_t(r.width), r.width) == GIF_OK;
    }
    GifFreeMapObject(map);
    r.gif_failed = !ok;
    r.gif_frames++;
}

// Takes the grabbed screen as the GIF's next frame when it differs from the
// pending one and that one has been shown long enough; the pending frame is
// written then. A screen grabbed sooner after the pending one is passed
// over (the pending frame stays up longer instead), one equal to it only
// lengthens its delay.
void RecordFrame(Recorder &r) {
    if (r.has_pending) {
        const uint64_t delay = Centiseconds(r, r.retraces) - Centiseconds(r, r.pending_at);
        const bool same =
            r.pending == r.indices && std::memcmp(r.pending_palette, r.palette, 768) == 0;
        if (same || delay < kMinDelay) {
            return;
        }
        WriteGifFrame(r, delay);
    }
    r.pending = r.indices;
    std::memcpy(r.pending_palette, r.palette, 768);
    r.pending_at = r.retraces;
    r.has_pending = true;
}

// Writes the last frame, shown until the last retrace.
void FinishGif(Recorder &r) {
    if (r.has_pending) {
        const uint64_t delay = Centiseconds(r, r.retraces) - Centiseconds(r, r.pending_at);
        WriteGifFrame(r, delay > 0 ? delay : 1);
        r.has_pending = false;
    }
}

// Shows the grabbed screen in the window and waits until the retrace's
// time has come. A closed window ends the live view; the run goes on.
void Present(Recorder &r) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            SDL_FreeSurface(r.screen);
            SDL_DestroyWindow(r.window);
            r.screen = nullptr;
            r.window = nullptr;
            return;
        }
    }
    SDL_Color colors[256];
    for (int32_t i = 0; i < 256; i++) {
        colors[i] = SDL_Color{r.palette[3 * i], r.palette[3 * i + 1], r.palette[3 * i + 2], 255};
    }
    SDL_SetPaletteColors(r.screen->format->palette, colors, 0, 256);
    SDL_Surface *target = SDL_GetWindowSurface(r.window);
    if (target != nullptr && SDL_BlitSurface(r.screen, nullptr, target, nullptr) == 0 &&
        SDL_UpdateWindowSurface(r.window) == 0) {
        r.presented++;
    }
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t now = SDL_GetPerformanceCounter();
    if (r.next_present == 0 || now > r.next_present + frequency / 4) {
        r.next_present = now; // first frame, or far behind: start the beat anew
    }
    r.next_present += frequency / uint64_t(r.rate);
    if (now < r.next_present) {
        SDL_Delay(uint32_t((r.next_present - now) * 1000 / frequency));
    }
}

// The retrace slot of the registered table.
void CaptureRetrace() {
    Recorder &r = *g_recorder;
    r.module_slots.wait_vblank_leading();
    r.retraces++;
    int32_t w = 0, h = 0;
    if (!SimGrabScreen(r.indices.data(), r.indices.size(), r.palette, &w, &h)) {
        return;
    }
    if (r.window != nullptr) {
        Present(r);
    }
    if (r.gif != nullptr) {
        RecordFrame(r);
    }
}

void Hold(int32_t retraces) {
    for (int32_t i = 0; i < retraces; i++) {
        RAS_wait_vblank_leading();
    }
}

// The palette of both scenes (6-bit values).
void ScenePalette(const uint8_t *table, uint8_t *palette) {
    std::memset(palette, 0, 768);
    RAS_shape_palette(table, kBall, palette);
    auto set = [&](int32_t i, int32_t r, int32_t g, int32_t b) {
        palette[3 * i] = uint8_t(r);
        palette[3 * i + 1] = uint8_t(g);
        palette[3 * i + 2] = uint8_t(b);
    };
    for (int32_t i = 0; i < 64; i++) {
        set(kSky + i, i / 3, i / 6, 12 + i * 3 / 4);       // deep blue to violet
        set(kDusk + i, 20 + i * 2 / 3, i / 3, 16 - i / 4); // purple to orange
    }
    for (int32_t i = 0; i < 16; i++) {
        // Hues round the colour wheel: six ramps between the primaries.
        const int32_t h = i * 6 * 64 / 16, part = h / 64, f = h % 64;
        const int32_t up = f, down = 63 - f;
        const int32_t rgb[6][3] = {{63, up, 0},   {down, 63, 0}, {0, 63, up},
                                   {0, down, 63}, {up, 0, 63},   {63, 0, down}};
        set(kRainbow + i, rgb[part][0], rgb[part][1], rgb[part][2]);
    }
    set(kWhite, 63, 63, 63);
    set(kYellow, 63, 56, 10);
    set(kHatch, 16, 16, 36);
    set(kPlanet, 12, 30, 48);
    set(kRing, 48, 52, 63);
    set(kHullGold, 60, 44, 8);
    set(kCockpitRed, 63, 10, 10);
}

struct Drawing {
    RAS_PANE pane;
    int32_t w, h;
    const uint8_t *table;
    const RAS_FONT *font;
};

// Text in one colour with a shadow one pixel down and right.
void Caption(const Drawing &d, int32_t x, int32_t y, const char *text, int32_t color) {
    uint8_t colors[256];
    std::memset(colors, 255, sizeof colors); // 255: not written
    colors[1] = uint8_t(kHatch);
    RAS_string_draw(&d.pane, x + 1, y + 1, d.font, text, colors);
    colors[1] = uint8_t(color);
    RAS_string_draw(&d.pane, x, y, d.font, text, colors);
}

int32_t TextWidth(const RAS_FONT *font, const char *text) {
    int32_t width = 0;
    for (const char *p = text; *p != '\0'; p++) {
        width += RAS_character_width(font, uint8_t(*p));
    }
    return width;
}

// A point at radius r from (cx, cy) at the angle (tenths of a degree).
RAS_POINT OnCircle(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t angle) {
    RAS_FIXED c, s;
    RAS_Cos_Sin(angle, &c, &s);
    RAS_FIXED x, y;
    RAS_fixed_mul(c, rx * RAS_FIXED_ONE, &x);
    RAS_fixed_mul(s, ry * RAS_FIXED_ONE, &y);
    return RAS_POINT{cx + x / RAS_FIXED_ONE, cy + y / RAS_FIXED_ONE};
}

void Gradient(const Drawing &d, int32_t first) {
    for (int32_t y = 0; y < d.h; y++) {
        RAS_line_draw(&d.pane, 0, y, d.w - 1, y, RAS_LINE_SOLID, first + y * 64 / d.h);
    }
}

// The first scene.
void DrawScene1(const Drawing &d, const std::string &title, std::vector<uint8_t> &image) {
    const int32_t w = d.w, h = d.h;
    Gradient(d, kSky);

    // A fan of lines from the lower left, one hue each.
    for (int32_t i = 0; i < 16; i++) {
        const RAS_POINT p = OnCircle(0, h - 1, w, h, -900 + i * 900 / 15);
        RAS_line_draw(&d.pane, 0, h - 1, p.x, p.y, RAS_LINE_SOLID, kRainbow + i);
    }

    // A ringed planet: the back half of the ring, the planet, the front half.
    const int32_t px = w * 3 / 4, py = h * 2 / 5, pr = h / 7;
    RAS_ellipse_draw(&d.pane, px, py, pr * 2, pr / 3, kRing);
    RAS_ellipse_fill(&d.pane, px, py, pr, pr, kPlanet);
    RAS_ellipse_draw(&d.pane, px, py, pr, pr, kRing);
    const RAS_PANE front{d.pane.window, px - 2 * pr, py, px + 2 * pr, py + pr / 3};
    RAS_ellipse_draw(&front, 2 * pr, 0, pr * 2, pr / 3, kRing);
    RAS_ellipse_fill(&d.pane, px - pr / 3, py - pr / 3, pr / 5, pr / 6, kRing);

    // The title bar: hatched, framed, with the title and the driver's name.
    RAS_rectangle_hash(&d.pane, 8, 8, w - 9, 47, kHatch);
    RAS_line_draw(&d.pane, 8, 48, w - 9, 48, RAS_LINE_SOLID, kYellow);
    Caption(d, 16, 12, "Quadrel raster kit", kWhite);
    Caption(d, 16, 30, title.c_str(), kYellow);

    // The sprites in a row near the bottom, the sheet's own colours.
    const int32_t row = h - 28;
    for (int32_t i = 0; i < 8; i++) {
        const int32_t kinds[4] = {kBall, kDiamond, kCross, kBox};
        RAS_shape_draw(&d.pane, d.table, kinds[i % 4], w / 2 - 4 * 40 + 20 + 40 * i, row);
    }

    // The ship three times: as stored, recoloured through the translation
    // table, and twice its size turned by 30 degrees.
    uint8_t recolour[256];
    for (int32_t i = 0; i < 256; i++) {
        recolour[i] = uint8_t(i);
    }
    recolour[kHull] = uint8_t(kHullGold);
    recolour[kCockpit] = uint8_t(kCockpitRed);
    RAS_shape_lookaside(recolour);
    const int32_t sy = h / 2 + 20;
    RAS_shape_draw(&d.pane, d.table, kShip, w / 4, sy);
    RAS_shape_translate_draw(&d.pane, d.table, kShip, w / 4 + 60, sy);
    const uint32_t size = RAS_shape_resolution(d.table, kShip);
    image.assign(size_t(size >> 16) * size_t(size & 0xFFFF), 0);
    RAS_shape_transform(&d.pane, d.table, kShip, w / 4 + 150, sy, image.data(), 300,
                        2 * RAS_FIXED_ONE, 2 * RAS_FIXED_ONE, 0);
    Caption(d, w / 4 - 16, sy + 30, "drawn, translated, turned", kWhite);
}

// The second scene.
void DrawScene2(const Drawing &d, std::vector<uint8_t> &image) {
    const int32_t w = d.w, h = d.h;
    Gradient(d, kDusk);

    // A grid of lines and rings round the centre.
    for (int32_t x = 0; x < w; x += 40) {
        RAS_line_draw(&d.pane, x, h / 2, w / 2 + (x - w / 2) * 3, h - 1, RAS_LINE_SOLID,
                      kRainbow + (x / 40) % 16);
    }
    for (int32_t y = h / 2; y < h; y += (y - h / 2) / 3 + 6) {
        RAS_line_draw(&d.pane, 0, y, w - 1, y, RAS_LINE_SOLID, kRainbow + 10);
    }
    const int32_t cx = w / 2, cy = h / 3;
    for (int32_t i = 0; i < 5; i++) {
        RAS_ellipse_draw(&d.pane, cx, cy, 30 + 18 * i, 20 + 12 * i, kRainbow + 3 * i);
    }
    RAS_ellipse_fill(&d.pane, cx, cy, 24, 16, kYellow);

    // Balls and diamonds on an ellipse, ships turned to follow it.
    const uint32_t size = RAS_shape_resolution(d.table, kShip);
    image.assign(size_t(size >> 16) * size_t(size & 0xFFFF), 0);
    for (int32_t i = 0; i < 12; i++) {
        const int32_t angle = i * 300;
        const RAS_POINT p = OnCircle(cx, cy, 150 + w / 8, 100, angle);
        if (i % 3 == 0) {
            RAS_shape_transform(&d.pane, d.table, kShip, p.x, p.y, image.data(), angle + 900,
                                RAS_FIXED_ONE, RAS_FIXED_ONE, 0);
        } else {
            RAS_shape_draw(&d.pane, d.table, i % 3 == 1 ? kBall : kDiamond, p.x, p.y);
        }
    }
    const char *text = "Dissolved into the second scene";
    Caption(d, (w - TextWidth(d.font, text)) / 2, h - 40, text, kWhite);
}

struct Options {
    std::string adapter = "tseng";
    std::string modules = DEMO_MODULE_DIR;
    std::string out;
    bool window = false;
};

// 0: options read; 1: a usage error (reported); 2: --help shown.
int ReadOptions(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 2;
        }
        if (a == "--window") {
            o.window = true;
        } else if ((a == "--adapter" || a == "--modules") && i + 1 < argc) {
            (a == "--adapter" ? o.adapter : o.modules) = argv[++i];
        } else if (a.starts_with("-") || !o.out.empty()) {
            std::fprintf(stderr, "demo: unexpected argument: %s\n%s", a.c_str(), kUsage);
            return 1;
        } else {
            o.out = a;
        }
    }
    if (o.out.empty()) {
        std::fprintf(stderr, "demo: no output folder given\n%s", kUsage);
        return 1;
    }
    return 0;
}

// The probe's answer for the adapter, or an empty name after reporting
// why there is none.
std::string ProbeDriver(const Options &o) {
    const std::string path = o.modules + "/RDPROBE.DLL";
    LOADED_MODULE probe;
    char error[512];
    if (module_load(path.c_str(), &probe, error, sizeof error) == nullptr) {
        Fail("cannot load the probe module", error);
        return "";
    }
    const std::string name = RAS_driver_name(probe.base);
    module_unload(&probe);
    for (const char *missing : kMissingModules) {
        if (name == missing) {
            Fail("no driver fits the " + o.adapter + " adapter",
                 "the probe answers " + name + ", a driver module this kit does not have");
            return "";
        }
    }
    return name;
}

bool OpenWindow(Recorder &r, const std::string &title) {
    // The window's own framebuffer, not one drawn through a 3D renderer:
    // the frames are plain pixels and need no graphics stack.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    r.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                r.width, r.height, 0);
    r.screen = SDL_CreateRGBSurfaceWithFormatFrom(r.indices.data(), r.width, r.height, 8, r.width,
                                                  SDL_PIXELFORMAT_INDEX8);
    return r.window != nullptr && r.screen != nullptr;
}

void CloseWindow(Recorder &r) {
    SDL_FreeSurface(r.screen);
    if (r.window != nullptr) {
        SDL_DestroyWindow(r.window);
    }
    SDL_Quit();
}

// Everything after the driver is initialised; the caller shuts it down.
int RunSequence(const Options &o, Recorder &r, const std::string &driver,
                const std::vector<uint8_t> &table, const std::vector<uint8_t> &font) {
    const RAS_DRIVER_INFO *info = RAS_describe_driver();
    const int32_t w = info->width, h = info->height;
    r.width = w;
    r.height = h;
    r.rate = h <= 400 ? 70 : 60;
    r.indices.assign(size_t(w) * size_t(h), 0);
    const std::string title = driver + " on the " + o.adapter + " adapter, " + std::to_string(w) +
                              " x " + std::to_string(h) + " at " + std::to_string(r.rate) + " Hz";
    if (o.window && !OpenWindow(r, "demo: " + title)) {
        return Fail("cannot open the window", SDL_GetError());
    }

    uint8_t palette[768];
    ScenePalette(table.data(), palette);
    std::vector<uint8_t> pixels1(size_t(w) * size_t(h)), pixels2(pixels1.size()), image;
    RAS_WINDOW scene1{pixels1.data(), w - 1, h - 1, nullptr, nullptr};
    RAS_WINDOW scene2{pixels2.data(), w - 1, h - 1, nullptr, nullptr};
    const RAS_PANE whole1{&scene1, 0, 0, w - 1, h - 1}, whole2{&scene2, 0, 0, w - 1, h - 1};
    DrawScene1(Drawing{whole1, w, h, table.data(), font.data()}, title, image);
    DrawScene2(Drawing{whole2, w, h, table.data(), font.data()}, image);
    const std::string out = o.out + "/";
    if (!WriteWindowPng(out + "scene1-window.png", scene1, palette) ||
        !WriteWindowPng(out + "scene2-window.png", scene2, palette)) {
        return Fail("cannot write", out + "scene1-window.png, scene2-window.png");
    }

    const std::string gif_path = out + "demo.gif";
    int gif_error = 0;
    // Opened here rather than by giflib, which would make the file private.
    const int fd = open(gif_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    r.gif = fd < 0 ? nullptr : EGifOpenFileHandle(fd, &gif_error);
    if (r.gif == nullptr) {
        if (fd >= 0) {
            close(fd);
        }
        return Fail("cannot write " + gif_path,
                    fd < 0 ? std::strerror(errno) : GifErrorString(gif_error));
    }
    EGifSetGifVersion(r.gif, true);
    // The logical screen, and the extension that loops the animation.
    static const uint8_t loop[3] = {1, 0, 0};
    if (EGifPutScreenDesc(r.gif, w, h, 8, 0, nullptr) != GIF_OK ||
        EGifPutExtensionLeader(r.gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(r.gif, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(r.gif, 3, loop) != GIF_OK ||
        EGifPutExtensionTrailer(r.gif) != GIF_OK) {
        r.gif_failed = true;
    }

    // The sequence: the first scene for a second, faded out and in over a
    // second each with half a second's pause, dissolved into the second
    // scene over a second and a half, which then stays for a second.
    for (int32_t i = 0; i < 256; i++) {
        RAS_DAC_write(i, palette + 3 * i);
    }
    RAS_window_refresh(&scene1, 0, 0, w - 1, h - 1);
    struct Shot {
        const char *name;
        bool ok;
    };
    std::vector<Shot> shots;
    auto shot = [&](const char *name) {
        shots.push_back(Shot{name, SimSaveScreen((out + name).c_str())});
    };
    shot("1-scene.png");
    Hold(r.rate);
    const uint8_t black[768] = {};
    RAS_window_fade(&scene1, black, r.rate);
    shot("2-faded-out.png");
    Hold(r.rate / 2);
    RAS_window_fade(&scene1, palette, r.rate);
    shot("3-faded-in.png");
    Hold(r.rate / 2);
    const int32_t steps = r.rate * 3 / 2;
    const int32_t count = int32_t((int64_t(w) * h + steps - 1) / steps);
    int32_t state = 0;
    do {
        state = RAS_pixel_fade(&whole2, &whole1, count, uint32_t(state));
        if (state < 0) {
            return Fail("the dissolve stopped", "result " + std::to_string(state));
        }
        RAS_window_refresh(&scene1, 0, 0, w - 1, h - 1);
        RAS_wait_vblank_leading();
    } while (state != RAS_FADE_DONE);
    shot("4-dissolved.png");
    Hold(r.rate);

    FinishGif(r);
    const bool gif_closed = EGifCloseFile(r.gif, &gif_error) == GIF_OK;
    r.gif = nullptr;
    for (const Shot &s : shots) {
        if (!s.ok) {
            return Fail("cannot write", out + s.name);
        }
    }
    if (r.gif_failed || !gif_closed) {
        return Fail("cannot write", gif_path);
    }
    std::printf("%s: %d retraces at %d Hz, 4 screenshots and %d GIF frames in %s", title.c_str(),
                int(r.retraces), int(r.rate), int(r.gif_frames), o.out.c_str());
    if (o.window) {
        std::printf(", %d frames shown in the window", int(r.presented));
    }
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    const int read = ReadOptions(argc, argv, o);
    if (read != 0) {
        return read == 2 ? 0 : 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    if (ec) {
        return Fail("cannot make the output folder " + o.out, ec.message());
    }

    std::vector<uint8_t> table, font;
    if (!ReadFileForLibrary(DEMO_SPRITES_PATH, table) || table.size() < 8) {
        return Fail("cannot read the sprite table", DEMO_SPRITES_PATH);
    }
    for (int32_t n = 0; n <= kShip; n++) {
        if (RAS_shape_check(table.data(), int32_t(table.size()), n) != 0) {
            return Fail("damaged sprite table",
                        std::string(DEMO_SPRITES_PATH) + ", entry " + std::to_string(n));
        }
    }
    if (!ReadFileForLibrary(RAS_FONT_8X16_PATH, font) ||
        RAS_font_check(font.data(), int32_t(font.size())) != 0) {
        return Fail("cannot read the default font", RAS_FONT_8X16_PATH);
    }

    if (!SimReset(o.adapter.c_str())) {
        return Fail("no such simulated adapter", o.adapter);
    }
    const std::string driver = ProbeDriver(o);
    if (driver.empty()) {
        return 1;
    }
    const std::string path = o.modules + "/" + driver;
    LOADED_MODULE module;
    char error[512];
    if (module_load(path.c_str(), &module, error, sizeof error) == nullptr) {
        return Fail("cannot load the driver module the probe names", error);
    }

    // The module's table with the retrace slot replaced by the hook.
    Recorder recorder;
    g_recorder = &recorder;
    std::memcpy(&recorder.module_slots, module.base, sizeof recorder.module_slots);
    RAS_DRIVER_TABLE hooked = recorder.module_slots;
    hooked.wait_vblank_leading = CaptureRetrace;
    RAS_register_driver(reinterpret_cast<const uint8_t *>(&hooked));
    RAS_init_driver();
    const int code = RunSequence(o, recorder, driver, table, font);
    if (recorder.gif != nullptr) {
        int ignored;
        EGifCloseFile(recorder.gif, &ignored);
    }
    RAS_shutdown_driver();
    if (o.window) {
        CloseWindow(recorder);
    }
    module_unload(&module);
    g_recorder = nullptr;
    return code;
}
