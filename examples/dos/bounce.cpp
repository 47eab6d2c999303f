// bounce.cpp - BOUNCE.EXE, a DOS program built on the installed kit: sprites
// of a shape table bouncing about the screen until a key is pressed.
//
//   BOUNCE [module.DLL] [/NOWAIT]
//
// Without a module name it asks the chipset probe RDPROBE.DLL which driver
// module fits and loads that one. The sprites are the shapes of
// SPRITES.SHP (the kit's example sprites), drawn in the table's colours
// over a background of bands. Each frame restores the background under the
// sprites' old places in a window held in memory, draws the sprites at
// their new places, waits for the start of the vertical retrace and copies
// only the changed rectangles to the screen. A key ends it; with /NOWAIT it
// ends by itself after a fixed number of frames. It then prints the mode,
// the frames shown and the time they took.
//
// Errorlevel 0 when it ran, 1 with one line naming the file when a module
// or the table cannot be used (before the screen mode is set, so the text
// screen stays as it was).
#include "dos_clock.h"
#include "dos_command.h"
#include "dos_file.h"
#include "dos_keyboard.h"
#include "lx_module.h"
#include "raster.h"

#include <algorithm>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

constexpr char kProbeName[] = "RDPROBE.DLL";
constexpr char kTableName[] = "SPRITES.SHP";
constexpr int32_t kSprites = 12;
constexpr int32_t kNoWaitFrames = 300;

// Background colours, set before the table's colour record, which may
// replace them.
constexpr int32_t kBandColor = 240;
constexpr int32_t kBandColors = 16;

// One sprite: its table entry, its hot spot's place and its speed, and the
// rectangle it covers there.
struct SPRITE {
    int32_t entry;
    int32_t x, y, dx, dy;
    int32_t x0, y0, x1, y1;
};

struct SCENE {
    const uint8_t *table;
    int32_t width, height;
    RAS_WINDOW background, drawing;
    SPRITE sprites[kSprites];
    int32_t count;
};

// A module placed into a block of the heap, at a page-aligned address.
struct MODULE {
    void *block;
    const uint8_t *image;
};

int32_t Fail(const char *file, const char *what) {
    printf("BOUNCE: %s: %s\n", file, what);
    return 1;
}

// Reads a whole file with dos_file_load; 0, or 1 with a message printed.
int32_t Load(const char *name, uint8_t **data, uint32_t *size) {
    const int32_t code = dos_file_load(name, data, size);
    switch (code) {
    case 0:
        return 0;
    case -2:
        return Fail(name, "no such file");
    case DOS_ERROR_NO_MEMORY:
    case DOS_ERROR_TOO_BIG:
        return Fail(name, "does not fit in memory");
    default:
        printf("BOUNCE: %s: cannot read (DOS error %d)\n", name, int(-code));
        return 1;
    }
}

// Reads a module file and places its image; a null image with a message
// printed.
MODULE LoadModule(const char *name) {
    MODULE module = {nullptr, nullptr};
    uint8_t *file = nullptr;
    uint32_t size = 0;
    if (Load(name, &file, &size) != 0) {
        return module;
    }
    char error[160];
    const int32_t bytes = lx_module_size(file, size, error, sizeof error);
    if (bytes < 0) {
        Fail(name, error);
    } else if ((module.block = malloc(uint32_t(bytes) + LX_MODULE_ALIGNMENT)) == nullptr) {
        Fail(name, "does not fit in memory");
    } else {
        uint8_t *image = static_cast<uint8_t *>(module.block) +
                         (LX_MODULE_ALIGNMENT - uintptr_t(module.block) % LX_MODULE_ALIGNMENT);
        if (lx_module_place(file, size, image, uint32_t(bytes), uint32_t(uintptr_t(image)), error,
                            sizeof error) != 0) {
            Fail(name, error);
            free(module.block);
            module.block = nullptr;
        } else {
            module.image = image;
        }
    }
    free(file);
    return module;
}

// What RAS_shape_fault finds, by its code.
const char *const kShapeFaults[] = {
    "sound",
    "shorter than its head",
    "the offset table runs past the end",
    "no such entry",
    "the shape's header runs past the end",
    "the colour record's count lies past the end",
    "the colour record claims more than 256 colours",
    "the colour record's items run past the end",
    "a row runs past the end",
    "a row reaches beyond the shape's box",
};

// Reads the shape table and checks every entry (the first check also
// covers the count and the offset table, which RAS_shape_count reads);
// null with a message printed.
uint8_t *LoadTable(int32_t *entries) {
    uint8_t *table = nullptr;
    uint32_t size = 0;
    if (Load(kTableName, &table, &size) != 0) {
        return nullptr;
    }
    int32_t count = 1;
    for (int32_t n = 0; n < count; n++) {
        RAS_SHAPE_FAULT fault = {};
        if (RAS_shape_fault(table, int32_t(size), n, RAS_CHECK_ALL, &fault) != 0) {
            const int32_t known = sizeof kShapeFaults / sizeof kShapeFaults[0];
            printf("BOUNCE: %s: entry %d: %s (byte %u)\n", kTableName, int(n),
                   fault.code > 0 && fault.code < known ? kShapeFaults[fault.code] : "damaged",
                   unsigned(fault.at));
            free(table);
            return nullptr;
        }
        if (n == 0) {
            count = int32_t(RAS_shape_count(table));
        }
    }
    *entries = count;
    return table;
}

// The background: horizontal bands of a blue ramp, hatched at the top and
// the bottom.
void DrawBackground(SCENE &s) {
    uint8_t rgb[3];
    for (int32_t i = 0; i < kBandColors; i++) {
        rgb[0] = uint8_t(i);
        rgb[1] = uint8_t(i * 2);
        rgb[2] = uint8_t(24 + i * 2);
        RAS_DAC_write(kBandColor + i, rgb);
    }
    RAS_PANE whole = {&s.background, 0, 0, s.width - 1, s.height - 1};
    for (int32_t i = 0; i < kBandColors; i++) {
        RAS_PANE band = {&s.background, 0, s.height * i / kBandColors, s.width - 1,
                         s.height * (i + 1) / kBandColors - 1};
        RAS_pane_wipe(&band, kBandColor + i);
    }
    // Each edge hatched in the colour of the band at the other edge.
    RAS_rectangle_hash(&whole, 0, 0, s.width - 1, 7, kBandColor + kBandColors - 1);
    RAS_rectangle_hash(&whole, 0, s.height - 8, s.width - 1, s.height - 1, kBandColor);
}

// The rectangle a sprite covers with its hot spot at (x, y).
void Cover(const SCENE &s, SPRITE &p) {
    const uint32_t size = RAS_shape_resolution(s.table, p.entry);
    const uint32_t min = RAS_shape_minxy(s.table, p.entry);
    p.x0 = p.x + int16_t(min >> 16);
    p.y0 = p.y + int16_t(min & 0xFFFF);
    p.x1 = p.x0 + int32_t(size >> 16) - 1;
    p.y1 = p.y0 + int32_t(size & 0xFFFF) - 1;
}

// Places the sprites: entries taken in turn (those with pixels), spread over
// the screen with speeds of 1 to 4 pixels a frame.
void PlaceSprites(SCENE &s, int32_t entries) {
    s.count = 0;
    for (int32_t i = 0; s.count < kSprites && i < kSprites * entries; i++) {
        const int32_t entry = i % entries;
        if (RAS_shape_resolution(s.table, entry) == 0) {
            continue;
        }
        SPRITE &p = s.sprites[s.count];
        p.entry = entry;
        p.x = 32 + (s.count * 97) % (s.width - 64);
        p.y = 32 + (s.count * 61) % (s.height - 64);
        p.dx = 1 + s.count % 4;
        p.dy = 1 + (s.count * 3) % 4;
        if (s.count % 2 != 0) {
            p.dx = -p.dx;
        }
        Cover(s, p);
        s.count++;
    }
}

// Moves a sprite one step, turning it back at the screen's edges.
void Move(const SCENE &s, SPRITE &p) {
    p.x += p.dx;
    p.y += p.dy;
    Cover(s, p);
    if ((p.x0 < 0 && p.dx < 0) || (p.x1 >= s.width && p.dx > 0)) {
        p.dx = -p.dx;
    }
    if ((p.y0 < 0 && p.dy < 0) || (p.y1 >= s.height && p.dy > 0)) {
        p.dy = -p.dy;
    }
}

// Runs the animation until a key is pressed (the key is taken), or for
// kNoWaitFrames frames; returns the number of frames shown.
int32_t Animate(SCENE &s, bool no_wait) {
    RAS_PANE background = {&s.background, 0, 0, s.width - 1, s.height - 1};
    RAS_PANE drawing = {&s.drawing, 0, 0, s.width - 1, s.height - 1};
    RAS_pane_copy(&background, 0, 0, &drawing, 0, 0, -1);
    for (int32_t i = 0; i < s.count; i++) {
        RAS_shape_draw(&drawing, s.table, s.sprites[i].entry, s.sprites[i].x, s.sprites[i].y);
    }
    RAS_wait_vblank_leading();
    RAS_window_refresh(&s.drawing, 0, 0, s.width - 1, s.height - 1);

    int32_t frames = 0;
    SPRITE before[kSprites];
    dos_key_flush();
    while (no_wait ? frames < kNoWaitFrames : dos_key_waiting() == 0) {
        for (int32_t i = 0; i < s.count; i++) {
            const SPRITE &p = s.sprites[i];
            before[i] = p;
            RAS_PANE under = {&s.drawing, p.x0, p.y0, p.x1, p.y1};
            RAS_pane_copy(&background, p.x0, p.y0, &under, 0, 0, -1);
        }
        for (int32_t i = 0; i < s.count; i++) {
            Move(s, s.sprites[i]);
        }
        for (int32_t i = 0; i < s.count; i++) {
            RAS_shape_draw(&drawing, s.table, s.sprites[i].entry, s.sprites[i].x, s.sprites[i].y);
        }
        RAS_wait_vblank_leading();
        for (int32_t i = 0; i < s.count; i++) {
            const SPRITE &a = before[i];
            const SPRITE &b = s.sprites[i];
            const int32_t x0 = std::max(std::min(a.x0, b.x0), 0);
            const int32_t y0 = std::max(std::min(a.y0, b.y0), 0);
            const int32_t x1 = std::min(std::max(a.x1, b.x1), s.width - 1);
            const int32_t y1 = std::min(std::max(a.y1, b.y1), s.height - 1);
            if (x0 <= x1 && y0 <= y1) {
                RAS_PANE changed = {&s.drawing, x0, y0, x1, y1};
                RAS_pane_refresh(&changed, x0, y0, x1, y1);
            }
        }
        frames++;
    }
    if (!no_wait) {
        dos_key_read();
    }
    return frames;
}

// Loads the driver module (the one the probe names when module is empty),
// sets its mode and runs the animation. The table is checked.
int32_t Run(char *module, uint32_t module_size, bool no_wait, const uint8_t *table,
            int32_t entries) {
    if (module[0] == 0) {
        const MODULE probe = LoadModule(kProbeName);
        if (probe.image == nullptr) {
            return 1;
        }
        // The library copies the answer into a buffer of its own, so the
        // probe is not needed past this call.
        snprintf(module, module_size, "%s", RAS_driver_name(probe.image));
        free(probe.block);
        printf("probe: %s\n", module);
    }
    const MODULE driver = LoadModule(module);
    if (driver.image == nullptr) {
        return 1;
    }
    RAS_register_driver(driver.image);
    const RAS_DRIVER_INFO *info = RAS_describe_driver();
    SCENE s = {};
    s.table = table;
    s.width = info->width;
    s.height = info->height;
    if (s.width < 64 || s.height < 64 || s.width > 4096 || s.height > 4096) {
        free(driver.block);
        return Fail(module, "has a screen mode this program does not take");
    }
    const uint32_t pixels = uint32_t(s.width) * uint32_t(s.height);
    uint8_t *windows = static_cast<uint8_t *>(malloc(2 * pixels));
    if (windows == nullptr) {
        free(driver.block);
        return Fail(module, "its screen's two windows do not fit in memory");
    }
    s.background = RAS_WINDOW{windows, s.width - 1, s.height - 1, nullptr, nullptr};
    s.drawing = RAS_WINDOW{windows + pixels, s.width - 1, s.height - 1, nullptr, nullptr};

    RAS_init_driver();
    DrawBackground(s);
    uint8_t palette[768];
    for (int32_t i = 0; i < 256; i++) {
        RAS_DAC_read(i, palette + 3 * i);
    }
    RAS_shape_palette(s.table, 0, palette);
    for (int32_t i = 0; i < 256; i++) {
        RAS_DAC_write(i, palette + 3 * i);
    }
    PlaceSprites(s, entries);
    const uint32_t start = dos_clock_ms();
    const int32_t frames = Animate(s, no_wait);
    const uint32_t took = dos_clock_ms() - start;
    RAS_shutdown_driver();

    free(windows);
    free(driver.block);
    printf("BOUNCE %s: %d x %d, %d sprites, %d frames in %u ms\n", module, int(s.width),
           int(s.height), int(s.count), int(frames), unsigned(took));
    return 0;
}

} // namespace

extern "C" int32_t dos_main(const char *command_tail) {
    char module[80] = "";
    bool no_wait = false;
    char word[80];
    for (uint32_t n; (n = dos_command_word(&command_tail, word, sizeof word)) != 0;) {
        if (dos_command_is(word, "/NOWAIT")) {
            no_wait = true;
        } else if (word[0] == '/' || module[0] != 0 || n >= sizeof module) {
            printf("usage: BOUNCE [module.DLL] [/NOWAIT]\n");
            return 1;
        } else {
            snprintf(module, sizeof module, "%s", word);
        }
    }
    int32_t entries = 0;
    uint8_t *table = LoadTable(&entries);
    if (table == nullptr) {
        return 1;
    }
    const int32_t result = Run(module, sizeof module, no_wait, table, entries);
    free(table);
    return result;
}
