// demo_scene.h - the demo's scenes and sequence, the part that is the same
// on every platform: the Linux demo (examples/demo.cpp) and DEMO.EXE on DOS
// both compile demo_scene.cpp.
//
// With a driver registered and initialised, DemoPrepare checks the mode,
// builds the title and the palette and draws two scenes into windows in
// memory: a colour gradient, a hatched title bar, a fan of lines, a ringed
// planet of ellipses, text in the 8 x 16 font and the sprites of the table
// compiled from examples/sprites.rsp, one of them through a colour
// translation table and one scaled and rotated. DemoRunSequence then shows
// the first scene, fades it to black and back (RAS_window_fade) and
// dissolves it into the second (RAS_pixel_fade, a slice per retrace), all
// paced by the registered driver's RAS_wait_vblank_leading. The caller
// counts retraces with a wrapper of that slot and hands the count over
// through the hooks.
//
// Result file, all numbers little-endian u32:
//   "QDM1", the module's base name (16 bytes, zero-padded, upper case,
//   without its extension), width, height, number of records (4); then per
//   screenshot point (after the first scene's refresh, faded out, faded in,
//   dissolved) its name (16 bytes, zero-padded), the retraces counted so
//   far, width x height screen bytes read back through RAS_window_read
//   (rows top to bottom) and the 256 DAC entries read back through
//   RAS_DAC_read (6-bit red, green, blue).
// The same module on two adapters that behave alike gives the same file
// byte for byte.
//
// Freestanding: no allocation and no C library, only the raster library;
// the caller hands in the buffers and the hooks, and gets refusals as text
// to print.
#pragma once

#include "raster.h"
#include "text_line.h"

#include <stdint.h>

// The result file's fixed parts.
constexpr uint32_t kDemoShots = 4;
constexpr uint32_t kDemoNameBytes = 16;
constexpr uint32_t kDemoHeaderBytes = 4 + kDemoNameBytes + 3 * 4;
constexpr uint32_t kDemoDacBytes = 768;
constexpr uint32_t DemoRecordBytes(int32_t width, int32_t height) {
    return kDemoNameBytes + 4 + uint32_t(width) * uint32_t(height) + kDemoDacBytes;
}
// The largest mode the demo shows.
constexpr int32_t kDemoMaxWidth = 1024;
constexpr int32_t kDemoMaxHeight = 768;
// The shape table's entries that the scenes draw: 0 to kDemoShapes - 1.
constexpr int32_t kDemoShapes = 5;

// The shots' names, in the order of the sequence.
extern const char *const kDemoShotNames[kDemoShots];

// Refusal words for a driver module that cannot be loaded; the platform's
// loader gives the reason after them.
extern const char kDemoModuleRefusal[];

// Retraces per second of a mode of that many rows.
constexpr int32_t DemoRate(int32_t height) {
    return height <= 400 ? 70 : 60;
}

// Checks that the sprite table of size bytes holds every entry the scenes
// draw, whole. false with the refusal in why: "damaged sprite table,
// entry 3: " and the fault's words, as CELCUT gives them.
bool DemoCheckSprites(const uint8_t *table, uint32_t size, TEXT_LINE &why);
// The same for the 8 x 16 font block ("damaged font block").
bool DemoCheckFont(const uint8_t *font, uint32_t size, TEXT_LINE &why);
// Bytes of the work buffer that the turned sprites need with this table
// (checked by DemoCheckSprites).
uint32_t DemoImageBytes(const uint8_t *table);

enum DEMO_STATUS : int32_t {
    DEMO_OK = 0,
    DEMO_BAD_SCREEN = 1,      // the driver's mode is not 1..1024 by 1..768
    DEMO_NO_ROOM = 2,         // a buffer is too small for the mode or the sprites
    DEMO_WRITE_FAILED = 3,    // the write hook refused bytes
    DEMO_SHOT_REFUSED = 4,    // the shot hook answered false
    DEMO_DISSOLVE_FAILED = 5, // RAS_pixel_fade returned an error (in detail)
};

// What the caller hands in. scene1, scene2 and screen hold pixels bytes
// each (width x height or more); screen may be null when no result file is
// written. image holds image_size bytes (DemoImageBytes).
struct DEMO_BUFFERS {
    uint8_t *scene1;
    uint8_t *scene2;
    uint8_t *screen;
    uint32_t pixels;
    uint8_t *image;
    uint32_t image_size;
};

struct DEMO_HOOKS {
    void *context;
    // Retraces counted so far by the caller's wrapper of the retrace slot.
    uint32_t (*retraces)(void *context);
    // Writes bytes of the result file (record by record); null: no file.
    bool (*write)(void *context, const uint8_t *bytes, uint32_t size);
    // Called at each screenshot point (shot 0 to 3, kDemoShotNames), after
    // its record is written; may be null. false ends the sequence.
    bool (*shot_reached)(void *context, int32_t shot, const char *name);
};

// The demo's state between DemoPrepare and DemoRunSequence.
struct DEMO_RUN {
    int32_t width, height;
    int32_t rate;                   // retraces per second (DemoRate)
    char module[kDemoNameBytes];    // the base name, upper case
    TEXT_LINE title;                // "RD14.DLL, 640 x 400 at 70 Hz"
    uint8_t palette[kDemoDacBytes]; // both scenes' colours, 6-bit
    RAS_WINDOW scene1, scene2;
    DEMO_BUFFERS buffers;
    const uint8_t *table;
    const RAS_FONT *font;
    int32_t detail; // DEMO_DISSOLVE_FAILED: RAS_pixel_fade's result
};

// Checks the registered driver's mode and the buffers, and draws both
// scenes. module is the module file's name (a directory part is left
// out); table and font must have passed DemoCheckSprites and DemoCheckFont.
// Returns a DEMO_STATUS.
int32_t DemoPrepare(DEMO_RUN &run, const char *module, const uint8_t *table, const RAS_FONT *font,
                    const DEMO_BUFFERS &buffers);

// Runs the sequence on the screen and writes the result file through the
// hooks. The first scene's window holds the second scene afterwards.
// Returns a DEMO_STATUS.
int32_t DemoRunSequence(DEMO_RUN &run, const DEMO_HOOKS &hooks);
