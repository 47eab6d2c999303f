// rastest_sim - the DOS screen test (RASTEST) run on the simulated adapter,
// so that its result file can be compared byte for byte with the one that
// RASTEST writes on a DOS machine.
//
//   rastest_sim MODULE_DIR RD14.DLL PROFILE OUT.BIN
//       resets the simulated adapter to PROFILE, loads the module, runs the
//       window sequence and writes its result file. Every screen read back
//       must also be what the simulated display shows, and the unscaled one
//       what was drawn: a module on the adapter it is made for must pass.
//   rastest_sim MODULE_DIR --probe PROFILE
//       prints the driver file name that RDPROBE.DLL answers on PROFILE.
//
// Exit status 0 on success, 1 with a message on stderr otherwise.
#include "module_loader.h"
#include "ras_sim.h"
#include "raster.h"
#include "window_sequence.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Output {
    FILE *file;
    std::vector<uint8_t> display;
    std::vector<uint8_t> palette;
};

bool WriteBytes(void *context, const uint8_t *bytes, uint32_t size) {
    Output &out = *static_cast<Output *>(context);
    return std::fwrite(bytes, 1, size, out.file) == size;
}

// The screen read back through the module against what the simulated
// display shows.
bool CompareWithDisplay(void *context, const char *step, const uint8_t *screen, int32_t width,
                        int32_t height) {
    Output &out = *static_cast<Output *>(context);
    int32_t dw = 0, dh = 0;
    if (!SimGrabScreen(out.display.data(), out.display.size(), out.palette.data(), &dw, &dh) ||
        dw != width || dh != height) {
        std::fprintf(stderr,
                     "rastest_sim: %s: the display shows %d x %d, the driver's mode is %d x %d\n",
                     step, dw, dh, width, height);
        return false;
    }
    for (int32_t i = 0; i < width * height; i++) {
        if (screen[i] != out.display[size_t(i)]) {
            std::fprintf(stderr,
                         "rastest_sim: %s: pixel (%d, %d) read back as %u, the display shows %u\n",
                         step, i % width, i / width, screen[i], out.display[size_t(i)]);
            return false;
        }
    }
    return true;
}

int Probe(const std::string &dir, const char *profile) {
    if (!SimReset(profile)) {
        std::fprintf(stderr, "rastest_sim: unknown profile %s\n", profile);
        return 1;
    }
    LOADED_MODULE probe;
    char error[256];
    const std::string path = dir + "/RDPROBE.DLL";
    const uint8_t *base = module_load(path.c_str(), &probe, error, sizeof error);
    if (base == nullptr) {
        std::fprintf(stderr, "rastest_sim: %s\n", error);
        return 1;
    }
    std::printf("%s\n", RAS_driver_name(base));
    module_unload(&probe);
    return 0;
}

int Run(const std::string &dir, const char *name, const char *profile, const char *out_path) {
    if (!SimReset(profile)) {
        std::fprintf(stderr, "rastest_sim: unknown profile %s\n", profile);
        return 1;
    }
    LOADED_MODULE module;
    char error[256];
    const std::string path = dir + "/" + name;
    const uint8_t *base = module_load(path.c_str(), &module, error, sizeof error);
    if (base == nullptr) {
        std::fprintf(stderr, "rastest_sim: %s\n", error);
        return 1;
    }
    RAS_register_driver(base);
    RAS_init_driver();

    const RAS_DRIVER_INFO *info = RAS_describe_driver();
    const int32_t w = info->width, h = info->height;
    Output out{std::fopen(out_path, "wb"), {}, std::vector<uint8_t>(768)};
    if (out.file == nullptr) {
        std::fprintf(stderr, "rastest_sim: cannot create %s\n", out_path);
        RAS_shutdown_driver();
        module_unload(&module);
        return 1;
    }
    const bool sized = w > 0 && w <= kSequenceMaxWidth && h > 0 && h <= kSequenceMaxHeight;
    std::vector<uint8_t> source(sized ? SequenceSourceBytes(w, h) : 0);
    std::vector<uint8_t> screen(sized ? size_t(w) * size_t(h) : 0);
    out.display.resize(screen.size());
    const SEQUENCE_IO io{&out,
                         WriteBytes,
                         CompareWithDisplay,
                         source.data(),
                         uint32_t(source.size()),
                         screen.data(),
                         uint32_t(screen.size())};
    const SEQUENCE_REPORT report = RunWindowSequence(name, io);
    RAS_shutdown_driver();
    module_unload(&module);
    const bool closed = std::fclose(out.file) == 0;

    switch (report.status) {
    case SEQUENCE_OK:
        break;
    case SEQUENCE_BAD_SCREEN:
        std::fprintf(stderr, "rastest_sim: %s: mode %d x %d is not one the test takes\n", name,
                     report.width, report.height);
        return 1;
    case SEQUENCE_NO_ROOM:
        std::fprintf(stderr, "rastest_sim: %s: buffers too small\n", name);
        return 1;
    case SEQUENCE_WRITE_FAILED:
        std::fprintf(stderr, "rastest_sim: cannot write %s\n", out_path);
        return 1;
    case SEQUENCE_MISMATCH:
        std::fprintf(stderr, "rastest_sim: %s on %s: pixel (%d, %d) read back as %u, drawn as %u\n",
                     name, profile, report.x, report.y, report.found, report.expected);
        return 1;
    case SEQUENCE_STEP_REFUSED:
        return 1; // CompareWithDisplay said why
    }
    if (!closed) {
        std::fprintf(stderr, "rastest_sim: cannot write %s\n", out_path);
        return 1;
    }
    std::printf("%s on %s: %d x %d, %u records, %s\n", name, profile, w, h, kSequenceRecords,
                out_path);
    return 0;
}

} // namespace

constexpr char kUsage[] =
    "usage: rastest_sim MODULE_DIR MODULE.DLL PROFILE OUT.BIN\n"
    "       rastest_sim MODULE_DIR --probe PROFILE\n"
    "Runs the DOS screen test's window sequence with a module on a simulated\n"
    "adapter profile and writes its result file, as RASTEST.EXE does on DOS;\n"
    "or prints the probe's answer on the profile.\n";

int main(int argc, char **argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[2], "--probe") == 0) {
        return Probe(argv[1], argv[3]);
    }
    if (argc != 5) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    return Run(argv[1], argv[2], argv[3], argv[4]);
}
