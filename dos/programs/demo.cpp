// demo.cpp - DEMO.EXE, the kit's demo on DOS: the scenes and the sequence
// of examples/demo_scene.h, shown on the real retrace.
//
//   DEMO [module.DLL] [/NOWAIT] [/RESULT]
//   DEMO /?     the usage text
//
// Reads the sprite table SPRITES.SHP and the 8 x 16 font block FONT8X16.FNT
// from the current directory and checks them, loads the driver module
// (without a name: asks RDPROBE.DLL which one and prints "probe:
// RDxx.DLL"), initialises it and runs the sequence: the first scene, faded
// out and in, dissolved into the second. The library is registered with a
// copy of the module's slot table whose retrace wait calls the module's own
// and counts it, as the Linux demo's does, so that every retrace of the
// sequence is counted, the fades' own waits included. Then it waits for a
// key (not with /NOWAIT), shuts the driver down, which sets the text mode,
// and prints one line: the mode, the retraces and the time they took.
// /RESULT writes the result file of demo_scene.h as DEMO.BIN.
//
// The errorlevel is 0 when the sequence ran, 1 when something could not be
// done, with one line that names the file and the reason: a file that is
// missing, too large or damaged (the same words as the Linux demo's), a
// module that does not load.
//
// Files are read whole into blocks of the heap, modules placed by the LX
// reader into blocks of their own, and the windows allocated once the
// driver has set its mode; memory that runs short is refused like a file.
#include "demo_scene.h"
#include "dos_clock.h"
#include "dos_command.h"
#include "dos_file.h"
#include "dos_keyboard.h"
#include "lx_module.h"
#include "ras_driver.h"
#include "raster.h"
#include "text_line.h"

#include <stdint.h>
#include <stdlib.h>

namespace {

constexpr char kProbeName[] = "RDPROBE.DLL";
constexpr char kSpritesName[] = "SPRITES.SHP";
constexpr char kFontName[] = "FONT8X16.FNT";
constexpr char kResultName[] = "DEMO.BIN";

// Probe answers that name driver modules this kit does not have.
constexpr const char *kMissingModules[] = {"RD00.DLL", "RD16.DLL", "RD17.DLL", "RD18.DLL"};

// The module's own slots and the retraces counted by the wrapper of its
// retrace slot, which is called without an argument.
struct RETRACE_COUNT {
    RAS_DRIVER_TABLE module_slots;
    uint32_t retraces;
};

RETRACE_COUNT *g_count = nullptr;

void CountRetrace() {
    g_count->module_slots.wait_vblank_leading();
    g_count->retraces++;
}

void Print(TEXT_LINE &line) {
    const uint32_t length = LineEnd(line);
    dos_console_write(line.text, length);
}

// "DEMO: FILE: REASON"; returns the errorlevel 1.
int32_t Refuse(const char *file, const char *reason) {
    TEXT_LINE line = {};
    LineAddAll(line, "DEMO: ", file, ": ", reason);
    Print(line);
    return 1;
}

// A block of the heap of size bytes (at least 1), or null.
uint8_t *Allocate(uint32_t size) {
    return static_cast<uint8_t *>(malloc(size > 0 ? size : 1));
}

struct WHOLE_FILE {
    uint8_t *data; // a block of the heap
    uint32_t size;
};

// Reads the file whole into a block of the heap; false with the reason in
// why.
bool ReadWhole(const char *name, WHOLE_FILE &file, TEXT_LINE &why) {
    why = TEXT_LINE{};
    file = WHOLE_FILE{nullptr, 0};
    const int32_t code = dos_file_load(name, &file.data, &file.size);
    if (code == 0) {
        return true;
    }
    file = WHOLE_FILE{nullptr, 0};
    if (code == -2) {
        LineAdd(why, "no such file (DOS error 2)");
    } else if (code == DOS_ERROR_NO_MEMORY || code == DOS_ERROR_TOO_BIG) {
        LineAdd(why, "no memory for it");
    } else {
        LineAddAll(why, "cannot read (DOS error ", -code, ")");
    }
    return false;
}

// A module's image in a block of the heap, at the alignment it was linked
// for.
struct PLACED_MODULE {
    uint8_t *block;
    uint8_t *image;
};

// Reads the module file and places its image; false after printing the
// refusal.
bool LoadModule(const char *name, PLACED_MODULE &module) {
    module = PLACED_MODULE{nullptr, nullptr};
    TEXT_LINE why;
    WHOLE_FILE file;
    if (ReadWhole(name, file, why)) {
        char error[160];
        const int32_t size = lx_module_size(file.data, file.size, error, sizeof error);
        constexpr uint32_t kSlack = LX_MODULE_ALIGNMENT - 1;
        if (size < 0) {
            LineAdd(why, error);
        } else if ((module.block = Allocate(uint32_t(size) + kSlack)) == nullptr) {
            LineAddAll(why, "no memory for its image of ", size, " bytes");
        } else {
            module.image = reinterpret_cast<uint8_t *>((uintptr_t(module.block) + kSlack) &
                                                       ~uintptr_t(kSlack));
            if (lx_module_place(file.data, file.size, module.image, uint32_t(size),
                                uint32_t(uintptr_t(module.image)), error, sizeof error) != 0) {
                LineAdd(why, error);
            }
        }
        free(file.data);
    }
    if (why.length > 0) {
        free(module.block);
        module = PLACED_MODULE{nullptr, nullptr};
        TEXT_LINE reason = {};
        LineAddAll(reason, kDemoModuleRefusal, ": ", why.text);
        Refuse(name, reason.text);
        return false;
    }
    return true;
}

struct RESULT_FILE {
    int32_t handle;
    RETRACE_COUNT *count;
};

uint32_t CountedRetraces(void *context) {
    return static_cast<RESULT_FILE *>(context)->count->retraces;
}

bool WriteResult(void *context, const uint8_t *bytes, uint32_t size) {
    return dos_write(static_cast<RESULT_FILE *>(context)->handle, bytes, size) == int32_t(size);
}

} // namespace

extern "C" int32_t dos_main(const char *command_tail) {
    char module[80] = "";
    bool wait = true, result = false;
    char word[sizeof module];
    for (const char *tail = command_tail; dos_command_word(&tail, word, sizeof word) != 0;) {
        if (dos_command_is(word, "/NOWAIT")) {
            wait = false;
        } else if (dos_command_is(word, "/RESULT")) {
            result = true;
        } else if (word[0] == '/' || module[0] != 0) {
            const bool help = dos_command_is(word, "/?");
            dos_console_print(
                "usage: DEMO [module.DLL] [/NOWAIT] [/RESULT]\r\n"
                "Shows the demo's scenes, fades and dissolve through the driver module\r\n"
                "(without a name: the one RDPROBE.DLL names), with SPRITES.SHP and\r\n"
                "FONT8X16.FNT of the current directory, then waits for a key.\r\n"
                "  /NOWAIT  end without waiting for a key\r\n"
                "  /RESULT  write each screenshot point's screen and DAC into DEMO.BIN\r\n");
            return help ? 0 : 1;
        } else {
            for (uint32_t i = 0; i < sizeof module; i++) {
                module[i] = word[i];
            }
        }
    }

    // The sprites and the font, checked before anything is shown.
    TEXT_LINE why;
    WHOLE_FILE sprites, font;
    if (!ReadWhole(kSpritesName, sprites, why) ||
        !DemoCheckSprites(sprites.data, sprites.size, why)) {
        return Refuse(kSpritesName, why.text);
    }
    if (!ReadWhole(kFontName, font, why) || !DemoCheckFont(font.data, font.size, why)) {
        return Refuse(kFontName, why.text);
    }

    if (module[0] == 0) {
        PLACED_MODULE probe;
        if (!LoadModule(kProbeName, probe)) {
            return 1;
        }
        const char *answer = RAS_driver_name(probe.image);
        uint32_t i = 0;
        for (; answer[i] != 0 && i + 1 < sizeof module; i++) {
            module[i] = answer[i];
        }
        module[i] = 0;
        free(probe.block);
        TEXT_LINE line = {};
        LineAddAll(line, "probe: ", module);
        Print(line);
        for (const char *missing : kMissingModules) {
            if (dos_command_is(module, missing)) {
                line = TEXT_LINE{};
                LineAddAll(line, "DEMO: no driver fits: the probe answers ", module,
                           ", a driver module this kit does not have");
                Print(line);
                return 1;
            }
        }
    }
    PLACED_MODULE driver;
    if (!LoadModule(module, driver)) {
        return 1;
    }
    RESULT_FILE file = {-1, nullptr};
    if (result && (file.handle = dos_create(kResultName)) < 0) {
        TEXT_LINE reason = {};
        LineAddAll(reason, "cannot create (DOS error ", -file.handle, ")");
        return Refuse(kResultName, reason.text);
    }

    // The module's table with the retrace slot replaced by the counter.
    RETRACE_COUNT count = {};
    const uint8_t *slots = driver.image;
    uint8_t *to = reinterpret_cast<uint8_t *>(&count.module_slots);
    for (uint32_t i = 0; i < sizeof count.module_slots; i++) {
        to[i] = slots[i];
    }
    g_count = &count;
    file.count = &count;
    RAS_DRIVER_TABLE hooked = count.module_slots;
    hooked.wait_vblank_leading = CountRetrace;
    RAS_register_driver(reinterpret_cast<const uint8_t *>(&hooked));
    RAS_init_driver();

    // The windows, for the mode that the driver has set.
    const RAS_DRIVER_INFO *info = RAS_describe_driver();
    const bool fits = info->width >= 1 && info->width <= kDemoMaxWidth && info->height >= 1 &&
                      info->height <= kDemoMaxHeight;
    const uint32_t pixels = fits ? uint32_t(info->width) * uint32_t(info->height) : 1;
    const DEMO_BUFFERS buffers{Allocate(pixels),
                               Allocate(pixels),
                               Allocate(pixels),
                               pixels,
                               Allocate(DemoImageBytes(sprites.data)),
                               DemoImageBytes(sprites.data)};
    DEMO_RUN run = {};
    const bool allocated = buffers.scene1 != nullptr && buffers.scene2 != nullptr &&
                           buffers.screen != nullptr && buffers.image != nullptr;
    int32_t status =
        allocated ? DemoPrepare(run, module, sprites.data, font.data, buffers) : DEMO_NO_ROOM;
    const uint32_t start = dos_clock_ms();
    if (status == DEMO_OK) {
        const DEMO_HOOKS hooks{&file, CountedRetraces, result ? WriteResult : nullptr, nullptr};
        status = DemoRunSequence(run, hooks);
    }
    const uint32_t ms = dos_clock_ms() - start;
    if (status == DEMO_OK && wait) {
        // A key pressed during the sequence does not end the last scene.
        dos_key_flush();
        dos_key_read();
    }
    RAS_shutdown_driver();
    g_count = nullptr;
    free(buffers.scene1);
    free(buffers.scene2);
    free(buffers.screen);
    free(buffers.image);
    free(driver.block);
    free(font.data);
    free(sprites.data);
    const bool closed = file.handle < 0 || dos_close(file.handle) == 0;

    TEXT_LINE reason = {};
    switch (status) {
    case DEMO_OK:
        break;
    case DEMO_NO_ROOM:
        LineAddAll(reason, "no memory for the windows of its ", info->width, " x ", info->height,
                   " mode");
        return Refuse(module, reason.text);
    case DEMO_BAD_SCREEN:
        LineAddAll(reason, "its mode ", run.width, " x ", run.height, " is too large for the demo");
        return Refuse(module, reason.text);
    case DEMO_DISSOLVE_FAILED:
        LineAddAll(reason, "the dissolve stopped with result ", run.detail);
        return Refuse(module, reason.text);
    default:
        return Refuse(kResultName, "cannot write (disk full?)");
    }
    if (!closed) {
        return Refuse(kResultName, "cannot close");
    }
    TEXT_LINE line = {};
    LineAddAll(line, "DEMO ", run.title.text, ": ", int32_t(count.retraces), " retraces in ");
    LineAddAll(line, int32_t(ms / 1000), ".", int32_t(ms / 100 % 10), " s");
    if (result) {
        LineAddAll(line, ", ", int32_t(kDemoShots), " screens written to ", kResultName);
    }
    Print(line);
    return 0;
}
