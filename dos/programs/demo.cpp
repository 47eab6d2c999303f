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
// Files are read whole into static buffers and modules placed by the LX
// reader into static, page-aligned areas: the program allocates nothing.
#include "demo_scene.h"
#include "dos_command.h"
#include "dos_file.h"
#include "dpmi.h"
#include "hw.h"
#include "lx_module.h"
#include "ras_driver.h"
#include "raster.h"
#include "text_line.h"

#include <stdint.h>

namespace {

constexpr char kProbeName[] = "RDPROBE.DLL";
constexpr char kSpritesName[] = "SPRITES.SHP";
constexpr char kFontName[] = "FONT8X16.FNT";
constexpr char kResultName[] = "DEMO.BIN";

// Probe answers that name driver modules this kit does not have.
constexpr const char *kMissingModules[] = {"RD00.DLL", "RD16.DLL", "RD17.DLL", "RD18.DLL"};

constexpr uint32_t kModuleFileBytes = 256 * 1024;
constexpr uint32_t kImageBytes = 256 * 1024;
constexpr uint32_t kSpritesBytes = 64 * 1024;
constexpr uint32_t kFontBytes = 256 * 1024;
constexpr uint32_t kPixels = uint32_t(kDemoMaxWidth) * uint32_t(kDemoMaxHeight);
constexpr uint32_t kShipImageBytes = 64 * 1024;

uint8_t g_module_file[kModuleFileBytes];
alignas(LX_MODULE_ALIGNMENT) uint8_t g_probe_image[kImageBytes];
alignas(LX_MODULE_ALIGNMENT) uint8_t g_driver_image[kImageBytes];
uint8_t g_sprites[kSpritesBytes];
uint8_t g_font[kFontBytes];
uint8_t g_scene1[kPixels];
uint8_t g_scene2[kPixels];
uint8_t g_screen[kPixels];
uint8_t g_ship_image[kShipImageBytes];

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

// Reads the whole file into buffer; its size, or -1 with the reason in why.
int32_t ReadWhole(const char *name, uint8_t *buffer, uint32_t capacity, TEXT_LINE &why) {
    why = TEXT_LINE{};
    const int32_t handle = dos_open(name, DOS_OPEN_READ);
    if (handle < 0) {
        LineAddAll(why, handle == -2 ? "no such file" : "cannot open", " (DOS error ", -handle,
                   ")");
        return -1;
    }
    const int32_t size = dos_read(handle, buffer, capacity);
    dos_close(handle);
    if (size < 0) {
        LineAddAll(why, "cannot read (DOS error ", -size, ")");
        return -1;
    }
    if (uint32_t(size) == capacity) {
        LineAddAll(why, "larger than ", int32_t(capacity - 1), " bytes");
        return -1;
    }
    return size;
}

// Reads the module file and places its image; null after printing the
// refusal.
const uint8_t *LoadModule(const char *name, uint8_t *image) {
    TEXT_LINE why;
    const int32_t size = ReadWhole(name, g_module_file, kModuleFileBytes, why);
    char error[160];
    if (size >= 0 && lx_module_place(g_module_file, uint32_t(size), image, kImageBytes,
                                     uint32_t(uintptr_t(image)), error, sizeof error) != 0) {
        LineAdd(why, error);
    }
    if (why.length > 0) {
        TEXT_LINE reason = {};
        LineAddAll(reason, kDemoModuleRefusal, ": ", why.text);
        Refuse(name, reason.text);
        return nullptr;
    }
    return image;
}

// The BIOS tick count (18.2 a second) at 0040:006C.
uint32_t Ticks() {
    return hw_phys_read(0x46C, 4);
}

// Waits for a key through the BIOS (interrupt 16h: AH = 01h looks, AH = 00h
// takes the key).
void WaitForKey() {
    for (;;) {
        DPMI_REGS regs = {};
        regs.eax = 0x0100;
        if (!dpmi_real_int(0x16, &regs)) {
            return;
        }
        if ((regs.flags & 0x40) == 0) { // zero flag clear: a key is waiting
            break;
        }
    }
    DPMI_REGS regs = {};
    regs.eax = 0x0000;
    dpmi_real_int(0x16, &regs);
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
    const int32_t sprites = ReadWhole(kSpritesName, g_sprites, kSpritesBytes, why);
    if (sprites < 0 || !DemoCheckSprites(g_sprites, uint32_t(sprites), why)) {
        return Refuse(kSpritesName, why.text);
    }
    const int32_t font = ReadWhole(kFontName, g_font, kFontBytes, why);
    if (font < 0 || !DemoCheckFont(g_font, uint32_t(font), why)) {
        return Refuse(kFontName, why.text);
    }
    if (DemoImageBytes(g_sprites) > kShipImageBytes) {
        return Refuse(kSpritesName, "the ship's sprite is too large");
    }

    if (module[0] == 0) {
        const uint8_t *probe = LoadModule(kProbeName, g_probe_image);
        if (probe == nullptr) {
            return 1;
        }
        const char *answer = RAS_driver_name(probe);
        TEXT_LINE line = {};
        LineAddAll(line, "probe: ", answer);
        Print(line);
        for (const char *missing : kMissingModules) {
            if (dos_command_is(answer, missing)) {
                line = TEXT_LINE{};
                LineAddAll(line, "DEMO: no driver fits: the probe answers ", answer,
                           ", a driver module this kit does not have");
                Print(line);
                return 1;
            }
        }
        uint32_t i = 0;
        for (; answer[i] != 0 && i + 1 < sizeof module; i++) {
            module[i] = answer[i];
        }
        module[i] = 0;
    }
    const uint8_t *driver = LoadModule(module, g_driver_image);
    if (driver == nullptr) {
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
    const uint8_t *slots = driver;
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

    const DEMO_BUFFERS buffers{g_scene1, g_scene2,     g_screen,
                               kPixels,  g_ship_image, kShipImageBytes};
    DEMO_RUN run;
    int32_t status = DemoPrepare(run, module, g_sprites, g_font, buffers);
    const uint32_t start = Ticks();
    if (status == DEMO_OK) {
        const DEMO_HOOKS hooks{&file, CountedRetraces, result ? WriteResult : nullptr, nullptr};
        status = DemoRunSequence(run, hooks);
    }
    const uint32_t ticks = Ticks() - start;
    if (status == DEMO_OK && wait) {
        WaitForKey();
    }
    RAS_shutdown_driver();
    g_count = nullptr;
    const bool closed = file.handle < 0 || dos_close(file.handle) == 0;

    TEXT_LINE reason = {};
    switch (status) {
    case DEMO_OK:
        break;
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
    const int32_t ms = int32_t(ticks * 10000 / 182);
    LineAddAll(line, ms / 1000, ".", ms / 100 % 10, " s");
    if (result) {
        LineAddAll(line, ", ", int32_t(kDemoShots), " screens written to ", kResultName);
    }
    Print(line);
    return 0;
}
