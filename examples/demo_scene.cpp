// demo_scene.cpp - the demo's palette, scenes and sequence (demo_scene.h).
#include "demo_scene.h"

#include "byte_order.h"
#include "shape_fault_words.h"

const char *const kDemoShotNames[kDemoShots] = {"scene", "faded-out", "faded-in", "dissolved"};
const char kDemoModuleRefusal[] = "cannot load the driver module";

namespace {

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
static_assert(kShip + 1 == kDemoShapes, "the scenes draw entries 0 to kShip");

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The palette of both scenes (6-bit values).
void ScenePalette(const uint8_t *table, uint8_t *palette) {
    for (uint32_t i = 0; i < kDemoDacBytes; i++) {
        palette[i] = 0;
    }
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
    uint8_t *image; // the turned ship's image
};

// Text in one colour with a shadow one pixel down and right.
void Caption(const Drawing &d, int32_t x, int32_t y, const char *text, int32_t color) {
    uint8_t colors[256];
    for (uint8_t &c : colors) {
        c = 255; // not written
    }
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
void DrawScene1(const Drawing &d, const char *title) {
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
    Caption(d, 16, 30, title, kYellow);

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
    RAS_shape_transform(&d.pane, d.table, kShip, w / 4 + 150, sy, d.image, 300, 2 * RAS_FIXED_ONE,
                        2 * RAS_FIXED_ONE, 0);
    Caption(d, w / 4 - 16, sy + 30, "drawn, translated, turned", kWhite);
}

// The second scene.
void DrawScene2(const Drawing &d) {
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
    for (int32_t i = 0; i < 12; i++) {
        const int32_t angle = i * 300;
        const RAS_POINT p = OnCircle(cx, cy, 150 + w / 8, 100, angle);
        if (i % 3 == 0) {
            RAS_shape_transform(&d.pane, d.table, kShip, p.x, p.y, d.image, angle + 900,
                                RAS_FIXED_ONE, RAS_FIXED_ONE, 0);
        } else {
            RAS_shape_draw(&d.pane, d.table, i % 3 == 1 ? kBall : kDiamond, p.x, p.y);
        }
    }
    const char *text = "Dissolved into the second scene";
    Caption(d, (w - TextWidth(d.font, text)) / 2, h - 40, text, kWhite);
}

void Hold(int32_t retraces) {
    for (int32_t i = 0; i < retraces; i++) {
        RAS_wait_vblank_leading();
    }
}

// Reads the screen and the DAC back and writes them as the shot's record,
// then calls the shot hook.
int32_t Shot(DEMO_RUN &run, const DEMO_HOOKS &hooks, int32_t shot) {
    const char *name = kDemoShotNames[shot];
    if (hooks.write != nullptr) {
        const int32_t w = run.width, h = run.height;
        uint8_t head[kDemoNameBytes + 4] = {};
        for (uint32_t i = 0; i + 1 < kDemoNameBytes && name[i] != 0; i++) {
            head[i] = uint8_t(name[i]);
        }
        PutLE32(head + kDemoNameBytes, hooks.retraces(hooks.context));
        RAS_WINDOW screen{run.buffers.screen, w - 1, h - 1, nullptr, nullptr};
        RAS_window_read(&screen, 0, 0, w - 1, h - 1);
        uint8_t dac[kDemoDacBytes];
        for (int32_t i = 0; i < 256; i++) {
            RAS_DAC_read(i, dac + 3 * i);
        }
        if (!hooks.write(hooks.context, head, sizeof head) ||
            !hooks.write(hooks.context, run.buffers.screen, uint32_t(w) * uint32_t(h)) ||
            !hooks.write(hooks.context, dac, sizeof dac)) {
            return DEMO_WRITE_FAILED;
        }
    }
    if (hooks.shot_reached != nullptr && !hooks.shot_reached(hooks.context, shot, name)) {
        return DEMO_SHOT_REFUSED;
    }
    return DEMO_OK;
}

} // namespace

bool DemoCheckSprites(const uint8_t *table, uint32_t size, TEXT_LINE &why) {
    why = TEXT_LINE{};
    for (int32_t n = 0; n < kDemoShapes; n++) {
        if (size > 0x7FFFFFFF) {
            LineAdd(why, "the sprite table is too long");
            return false;
        }
        RAS_SHAPE_FAULT fault = {};
        if (RAS_shape_fault(table, int32_t(size), n, RAS_CHECK_ALL, &fault) != 0) {
            LineAddAll(why, "damaged sprite table, entry ", n, ": ");
            LineAddShapeFault(why, fault, FAULT_WORDS::MESSAGE);
            return false;
        }
    }
    return true;
}

bool DemoCheckFont(const uint8_t *font, uint32_t size, TEXT_LINE &why) {
    why = TEXT_LINE{};
    if (size > 0x7FFFFFFF || RAS_font_check(font, int32_t(size)) != 0) {
        LineAdd(why, "damaged font block");
        return false;
    }
    return true;
}

uint32_t DemoImageBytes(const uint8_t *table) {
    const uint32_t size = RAS_shape_resolution(table, kShip);
    return (size >> 16) * (size & 0xFFFF);
}

int32_t DemoPrepare(DEMO_RUN &run, const char *module, const uint8_t *table, const RAS_FONT *font,
                    const DEMO_BUFFERS &buffers) {
    const RAS_DRIVER_INFO *info = RAS_describe_driver();
    const int32_t w = info->width, h = info->height;
    run = DEMO_RUN{};
    run.width = w;
    run.height = h;
    run.rate = DemoRate(h);
    run.buffers = buffers;
    run.table = table;
    run.font = font;
    if (w < 1 || w > kDemoMaxWidth || h < 1 || h > kDemoMaxHeight) {
        return DEMO_BAD_SCREEN;
    }
    const uint32_t pixels = uint32_t(w) * uint32_t(h);
    if (buffers.pixels < pixels || buffers.image_size < DemoImageBytes(table)) {
        return DEMO_NO_ROOM;
    }

    // The file's own name, upper case: the title, and before its extension
    // the result file's module name.
    const char *file = module;
    for (const char *p = module; *p != 0; p++) {
        if (*p == '/' || *p == '\\' || *p == ':') {
            file = p + 1;
        }
    }
    TEXT_LINE &title = run.title;
    for (uint32_t i = 0; file[i] != 0; i++) {
        const char c[2] = {Upper(file[i]), 0};
        LineAdd(title, c);
    }
    for (uint32_t i = 0; i + 1 < kDemoNameBytes && title.text[i] != 0 && title.text[i] != '.';
         i++) {
        run.module[i] = title.text[i];
    }
    LineAddAll(title, ", ", w, " x ", h, " at ", run.rate, " Hz");

    ScenePalette(table, run.palette);
    run.scene1 = RAS_WINDOW{buffers.scene1, w - 1, h - 1, nullptr, nullptr};
    run.scene2 = RAS_WINDOW{buffers.scene2, w - 1, h - 1, nullptr, nullptr};
    const RAS_PANE whole1{&run.scene1, 0, 0, w - 1, h - 1}, whole2{&run.scene2, 0, 0, w - 1, h - 1};
    DrawScene1(Drawing{whole1, w, h, table, font, buffers.image}, run.title.text);
    DrawScene2(Drawing{whole2, w, h, table, font, buffers.image});
    return DEMO_OK;
}

int32_t DemoRunSequence(DEMO_RUN &run, const DEMO_HOOKS &hooks) {
    const int32_t w = run.width, h = run.height, rate = run.rate;
    if (hooks.write != nullptr) {
        if (run.buffers.screen == nullptr) {
            return DEMO_NO_ROOM;
        }
        uint8_t header[kDemoHeaderBytes] = {'Q', 'D', 'M', '1'};
        for (uint32_t i = 0; i < kDemoNameBytes && run.module[i] != 0; i++) {
            header[4 + i] = uint8_t(run.module[i]);
        }
        PutLE32(header + 4 + kDemoNameBytes, uint32_t(w));
        PutLE32(header + 8 + kDemoNameBytes, uint32_t(h));
        PutLE32(header + 12 + kDemoNameBytes, kDemoShots);
        if (!hooks.write(hooks.context, header, sizeof header)) {
            return DEMO_WRITE_FAILED;
        }
    }

    // The first scene for a second, faded out and in over a second each
    // with half a second's pause, dissolved into the second scene over a
    // second and a half, which then stays for a second.
    for (int32_t i = 0; i < 256; i++) {
        RAS_DAC_write(i, run.palette + 3 * i);
    }
    RAS_window_refresh(&run.scene1, 0, 0, w - 1, h - 1);
    int32_t status = Shot(run, hooks, 0);
    if (status != DEMO_OK) {
        return status;
    }
    Hold(rate);
    const uint8_t black[kDemoDacBytes] = {};
    RAS_window_fade(&run.scene1, black, rate);
    if ((status = Shot(run, hooks, 1)) != DEMO_OK) {
        return status;
    }
    Hold(rate / 2);
    RAS_window_fade(&run.scene1, run.palette, rate);
    if ((status = Shot(run, hooks, 2)) != DEMO_OK) {
        return status;
    }
    Hold(rate / 2);
    const RAS_PANE whole1{&run.scene1, 0, 0, w - 1, h - 1}, whole2{&run.scene2, 0, 0, w - 1, h - 1};
    const int32_t steps = rate * 3 / 2;
    const int32_t count = int32_t((int64_t(w) * h + steps - 1) / steps);
    int32_t state = 0;
    do {
        state = RAS_pixel_fade(&whole2, &whole1, count, uint32_t(state));
        if (state < 0) {
            run.detail = state;
            return DEMO_DISSOLVE_FAILED;
        }
        RAS_window_refresh(&run.scene1, 0, 0, w - 1, h - 1);
        RAS_wait_vblank_leading();
    } while (state != RAS_FADE_DONE);
    if ((status = Shot(run, hooks, 3)) != DEMO_OK) {
        return status;
    }
    Hold(rate);
    return DEMO_OK;
}
