// rastest.cpp - RASTEST.EXE, the kit's screen test on DOS.
//
//   RASTEST [module.DLL] [/WAIT] [/PROBE]
//
// Loads the driver module (without a name: asks RDPROBE.DLL which one,
// prints "probe: RDxx.DLL" and goes on with that file if it exists),
// initialises it, runs the window sequence (window_sequence.h) and writes
// its result file RASTEST.BIN into the current directory, then shuts the
// driver down and prints one line. /WAIT keeps the last screen for five
// seconds before the shutdown; /PROBE stops after printing the probe's
// answer. The errorlevel is 0 when everything passed, 1 when something
// could not be done (with a message), 2 when the screen did not read back
// as drawn (the file is still written whole).
//
// Module files are read whole into a static buffer and placed by the LX
// reader into a static, page-aligned area: the program allocates nothing.
#include "dos_command.h"
#include "dos_file.h"
#include "hw.h"
#include "lx_module.h"
#include "raster.h"
#include "text_line.h"
#include "window_sequence.h"

#include <stdint.h>

namespace {

constexpr uint32_t kFileBytes = 256 * 1024;
constexpr uint32_t kImageBytes = 256 * 1024;
constexpr char kResultName[] = "RASTEST.BIN";
constexpr char kProbeName[] = "RDPROBE.DLL";

uint8_t g_file[kFileBytes];
alignas(LX_MODULE_ALIGNMENT) uint8_t g_probe_image[kImageBytes];
alignas(LX_MODULE_ALIGNMENT) uint8_t g_driver_image[kImageBytes];
uint8_t g_source[SequenceSourceBytes(kSequenceMaxWidth, kSequenceMaxHeight)];
uint8_t g_screen[uint32_t(kSequenceMaxWidth) * kSequenceMaxHeight];

void Print(TEXT_LINE &line) {
    const uint32_t length = LineEnd(line);
    dos_console_write(line.text, length);
}

int32_t Fail(TEXT_LINE &line) {
    Print(line);
    return 1;
}

bool FileExists(const char *name) {
    const int32_t handle = dos_open(name, DOS_OPEN_READ);
    if (handle < 0) {
        return false;
    }
    dos_close(handle);
    return true;
}

// Reads the module file and places its image; null with a message printed
// on failure.
const uint8_t *LoadModule(const char *name, uint8_t *image, uint32_t image_size) {
    TEXT_LINE line = {};
    LineAddAll(line, "RASTEST: ", name, ": ");
    const int32_t handle = dos_open(name, DOS_OPEN_READ);
    if (handle < 0) {
        LineAddAll(line, "cannot open (DOS error ", -handle, ")");
        Fail(line);
        return nullptr;
    }
    const int32_t size = dos_read(handle, g_file, kFileBytes);
    dos_close(handle);
    if (size < 0) {
        LineAddAll(line, "cannot read (DOS error ", -size, ")");
        Fail(line);
        return nullptr;
    }
    if (uint32_t(size) == kFileBytes) {
        LineAddAll(line, "larger than ", int32_t(kFileBytes), " bytes");
        Fail(line);
        return nullptr;
    }
    char error[160];
    if (lx_module_place(g_file, uint32_t(size), image, image_size, uint32_t(uintptr_t(image)),
                        error, sizeof error) != 0) {
        LineAddAll(line, error);
        Fail(line);
        return nullptr;
    }
    return image;
}

bool WriteResult(void *context, const uint8_t *bytes, uint32_t size) {
    const int32_t handle = *static_cast<int32_t *>(context);
    return dos_write(handle, bytes, size) == int32_t(size);
}

// Waits about five seconds by the BIOS tick count (18.2 ticks a second),
// giving up if the count does not move at all.
void WaitFiveSeconds() {
    constexpr uint32_t kTickCount = 0x46C;
    constexpr uint32_t kTicks = 91;
    uint32_t last = hw_phys_read(kTickCount, 4);
    uint32_t passed = 0;
    uint32_t still = 0;
    while (passed < kTicks && still < 50000000) {
        const uint32_t now = hw_phys_read(kTickCount, 4);
        if (now != last) {
            passed += now - last < 0x10000 ? now - last : 1; // a midnight wrap counts as one
            last = now;
            still = 0;
        } else {
            still++;
        }
    }
}

} // namespace

extern "C" int32_t dos_main(const char *command_tail) {
    char module[80] = "";
    bool wait = false, probe_only = false;
    TEXT_LINE line = {};
    char word[80];
    for (uint32_t n; (n = dos_command_word(&command_tail, word, sizeof word)) != 0;) {
        if (dos_command_is(word, "/WAIT")) {
            wait = true;
        } else if (dos_command_is(word, "/PROBE")) {
            probe_only = true;
        } else if (word[0] == '/' || module[0] != 0 || n >= sizeof module) {
            LineAddAll(line, "usage: RASTEST [module.DLL] [/WAIT] [/PROBE]");
            return Fail(line);
        } else {
            for (uint32_t i = 0; i <= n; i++) {
                module[i] = word[i];
            }
        }
    }

    if (module[0] == 0 || probe_only) {
        const uint8_t *probe = LoadModule(kProbeName, g_probe_image, kImageBytes);
        if (probe == nullptr) {
            return 1;
        }
        const char *answer = RAS_driver_name(probe);
        LineAddAll(line, "probe: ", answer);
        if (probe_only) {
            Print(line);
            return 0;
        }
        if (!FileExists(answer)) {
            LineAddAll(line, " (no such module file, nothing to test)");
            Print(line);
            return 0;
        }
        Print(line);
        uint32_t i = 0;
        for (; answer[i] != 0 && i + 1 < sizeof module; i++) {
            module[i] = answer[i];
        }
        module[i] = 0;
    }

    const uint8_t *driver = LoadModule(module, g_driver_image, kImageBytes);
    if (driver == nullptr) {
        return 1;
    }
    int32_t handle = dos_create(kResultName);
    if (handle < 0) {
        line = TEXT_LINE{};
        LineAddAll(line, "RASTEST: cannot create ", kResultName, " (DOS error ", -handle, ")");
        return Fail(line);
    }
    RAS_register_driver(driver);
    RAS_init_driver();
    const SEQUENCE_IO io{&handle,         WriteResult, nullptr,        g_source,
                         sizeof g_source, g_screen,    sizeof g_screen};
    const SEQUENCE_REPORT report = RunWindowSequence(module, io);
    if (wait && report.status != SEQUENCE_BAD_SCREEN) {
        WaitFiveSeconds();
    }
    RAS_shutdown_driver();
    const bool closed = dos_close(handle) == 0;

    line = TEXT_LINE{};
    LineAddAll(line, "RASTEST ", module, ": ");
    switch (report.status) {
    case SEQUENCE_OK:
        if (!closed) {
            LineAddAll(line, "cannot close ", kResultName);
            return Fail(line);
        }
        LineAddAll(line, report.width, " x ", report.height, ", ");
        LineAddAll(line, int32_t(kSequenceRecords), " screens written to ", kResultName);
        Print(line);
        return 0;
    case SEQUENCE_BAD_SCREEN:
        LineAddAll(line, "mode ", report.width, " x ", report.height, " is too large");
        return Fail(line);
    case SEQUENCE_NO_ROOM:
        LineAddAll(line, "buffers too small");
        return Fail(line);
    case SEQUENCE_MISMATCH:
        LineAddAll(line, "pixel (", report.x, ", ", report.y, ") read back as ");
        LineAddAll(line, report.found, ", drawn as ", report.expected);
        Print(line);
        return 2;
    default:
        LineAddAll(line, "cannot write ", kResultName, " (disk full?)");
        return Fail(line);
    }
}
