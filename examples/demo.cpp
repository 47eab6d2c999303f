// demo - the whole kit in one program: the probe picks the driver module for
// a simulated adapter, the library draws two scenes, and the screen fades
// out, fades in and dissolves from the first scene to the second.
//
//   demo [--adapter NAME] [--module FILE] [--result FILE] [--window]
//        [--modules DIR] [--sprites FILE] [--font FILE] OUTPUT_DIR
//
// The program resets the simulated adapter to the named profile (tseng
// unless told otherwise), loads RDPROBE.DLL from the module folder, asks it
// through RAS_driver_name which driver module fits (--module names one and
// skips the probe), loads that module and runs the scenes and the sequence
// of demo_scene.h, the part that DEMO.EXE on DOS shares.
//
// The library is registered with a copy of the module's slot table whose
// wait for the start of vertical retrace calls the module's own wait,
// counts the retrace and then grabs the simulated screen (SimGrabScreen).
// Every retrace of the sequence passes through it, the fades' own waits
// included, so the grabs are the sequence as the display showed it: they
// become the frames of demo.gif and, with --window, are shown in an SDL
// window paced at the mode's retrace rate (DemoRate).
//
// OUTPUT_DIR receives 1-scene.png (the screen after the first scene's
// refresh), 2-faded-out.png, 3-faded-in.png, 4-dissolved.png, the two
// scenes' windows as the palette shows them (scene1-window.png,
// scene2-window.png) and demo.gif; --result writes the result file of
// demo_scene.h as well. A probe answer that names no module of the kit
// (RD00.DLL, RD16.DLL, RD17.DLL, RD18.DLL) ends the program with exit code 1
// and a message that no driver fits.
#include "demo_scene.h"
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
    "usage: demo [--adapter NAME] [--module FILE] [--result FILE] [--window]\n"
    "            [--modules DIR] [--sprites FILE] [--font FILE] OUTPUT_DIR\n"
    "\n"
    "Probes the simulated adapter NAME (default tseng) with RDPROBE.DLL, loads\n"
    "the driver module it names, shows a scene drawn with the raster library,\n"
    "fades it out and in and dissolves it into a second scene. Writes\n"
    "1-scene.png, 2-faded-out.png, 3-faded-in.png, 4-dissolved.png, the two\n"
    "scenes' windows (scene1-window.png, scene2-window.png) and the whole\n"
    "sequence as demo.gif into OUTPUT_DIR.\n"
    "\n"
    "  --adapter NAME  the simulated adapter: tseng, cirrus, vesa, paradise, ...\n"
    "  --module FILE   load this driver module of the module folder (RD14.DLL, ...)\n"
    "                  instead of asking the probe\n"
    "  --result FILE   also write the screen and the DAC at each screenshot point\n"
    "                  into FILE, as DEMO.EXE on DOS writes them\n"
    "  --window        show the screen live in a window at the mode's retrace rate\n"
    "  --modules DIR   where RDPROBE.DLL and the driver modules are (default: the\n"
    "                  build's module folder)\n"
    "  --sprites FILE  the sprite table (default: the build's examples/sprites.rsp)\n"
    "  --font FILE     the 8 x 16 font block (default: the build's)\n"
    "  --help          this text\n";

// Probe answers that name driver modules this kit does not have.
constexpr const char *kMissingModules[] = {"RD00.DLL", "RD16.DLL", "RD17.DLL", "RD18.DLL"};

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

struct Options {
    std::string adapter = "tseng";
    std::string modules = DEMO_MODULE_DIR;
    std::string module; // empty: ask the probe
    std::string result; // empty: no result file
    std::string sprites = DEMO_SPRITES_PATH;
    std::string font = RAS_FONT_8X16_PATH;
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
        std::string *value = a == "--adapter"   ? &o.adapter
                             : a == "--modules" ? &o.modules
                             : a == "--module"  ? &o.module
                             : a == "--result"  ? &o.result
                             : a == "--sprites" ? &o.sprites
                             : a == "--font"    ? &o.font
                                                : nullptr;
        if (a == "--window") {
            o.window = true;
        } else if (value != nullptr && i + 1 < argc) {
            *value = argv[++i];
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

// What the sequence's hooks work with.
struct Session {
    Recorder &recorder;
    std::string out;           // the output folder, with a slash
    FILE *result = nullptr;    // --result's file
    bool shots_ok[kDemoShots]; // each screenshot written
};

uint32_t CountedRetraces(void *context) {
    return uint32_t(static_cast<Session *>(context)->recorder.retraces);
}

bool WriteResult(void *context, const uint8_t *bytes, uint32_t size) {
    return std::fwrite(bytes, 1, size, static_cast<Session *>(context)->result) == size;
}

// The screenshot: "1-scene.png" and so on.
std::string ShotFile(int32_t shot) {
    return std::to_string(shot + 1) + "-" + kDemoShotNames[shot] + ".png";
}

bool SaveShot(void *context, int32_t shot, const char *) {
    Session &s = *static_cast<Session *>(context);
    s.shots_ok[shot] = SimSaveScreen((s.out + ShotFile(shot)).c_str());
    return true;
}

// Everything after the driver is initialised; the caller shuts it down.
int RunSequence(const Options &o, Recorder &r, const std::string &driver,
                const std::vector<uint8_t> &table, const std::vector<uint8_t> &font) {
    const RAS_DRIVER_INFO *info = RAS_describe_driver();
    const size_t pixels = size_t(info->width) * size_t(info->height);
    std::vector<uint8_t> scene1(pixels), scene2(pixels), screen(pixels);
    std::vector<uint8_t> image(DemoImageBytes(table.data()));
    const DEMO_BUFFERS buffers{scene1.data(),    scene2.data(), screen.data(),
                               uint32_t(pixels), image.data(),  uint32_t(image.size())};
    DEMO_RUN run;
    if (DemoPrepare(run, driver.c_str(), table.data(), font.data(), buffers) != DEMO_OK) {
        return Fail("cannot show the mode of " + driver,
                    std::to_string(run.width) + " x " + std::to_string(run.height));
    }
    const int32_t w = run.width, h = run.height;
    r.width = w;
    r.height = h;
    r.rate = run.rate;
    r.indices.assign(pixels, 0);
    const std::string summary = driver + " on the " + o.adapter + " adapter, " + std::to_string(w) +
                                " x " + std::to_string(h) + " at " + std::to_string(r.rate) + " Hz";
    if (o.window && !OpenWindow(r, "demo: " + summary)) {
        return Fail("cannot open the window", SDL_GetError());
    }
    const std::string out = o.out + "/";
    if (!WriteWindowPng(out + "scene1-window.png", run.scene1, run.palette) ||
        !WriteWindowPng(out + "scene2-window.png", run.scene2, run.palette)) {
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

    Session session{r, out, nullptr, {}};
    if (!o.result.empty() && (session.result = std::fopen(o.result.c_str(), "wb")) == nullptr) {
        return Fail("cannot write " + o.result, std::strerror(errno));
    }
    const DEMO_HOOKS hooks{&session, CountedRetraces, session.result ? WriteResult : nullptr,
                           SaveShot};
    const int32_t status = DemoRunSequence(run, hooks);
    const bool result_closed = session.result == nullptr || std::fclose(session.result) == 0;
    if (status == DEMO_DISSOLVE_FAILED) {
        return Fail("the dissolve stopped", "result " + std::to_string(run.detail));
    }
    if (status != DEMO_OK || !result_closed) {
        return Fail("cannot write", o.result);
    }

    FinishGif(r);
    const bool gif_closed = EGifCloseFile(r.gif, &gif_error) == GIF_OK;
    r.gif = nullptr;
    for (int32_t shot = 0; shot < int32_t(kDemoShots); shot++) {
        if (!session.shots_ok[shot]) {
            return Fail("cannot write", out + ShotFile(shot));
        }
    }
    if (r.gif_failed || !gif_closed) {
        return Fail("cannot write", gif_path);
    }
    std::printf("%s: %d retraces at %d Hz, 4 screenshots and %d GIF frames in %s", summary.c_str(),
                int(r.retraces), int(r.rate), int(r.gif_frames), o.out.c_str());
    if (o.window) {
        std::printf(", %d frames shown in the window", int(r.presented));
    }
    std::printf("\n");
    return 0;
}

// Reads a file that the demo needs whole; false after reporting why not.
bool ReadInput(const char *path, std::vector<uint8_t> &data) {
    if (!ReadFileForLibrary(path, data)) {
        Fail(path, "cannot read");
        return false;
    }
    return true;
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
    TEXT_LINE why;
    if (!ReadInput(o.sprites.c_str(), table)) {
        return 1;
    }
    if (!DemoCheckSprites(table.data(), uint32_t(table.size()), why)) {
        return Fail(o.sprites, why.text);
    }
    if (!ReadInput(o.font.c_str(), font)) {
        return 1;
    }
    if (!DemoCheckFont(font.data(), uint32_t(font.size()), why)) {
        return Fail(o.font, why.text);
    }

    if (!SimReset(o.adapter.c_str())) {
        return Fail("no such simulated adapter", o.adapter);
    }
    const std::string driver = o.module.empty() ? ProbeDriver(o) : o.module;
    if (driver.empty()) {
        return 1;
    }
    const std::string path = o.modules + "/" + driver;
    LOADED_MODULE module;
    char error[512];
    if (module_load(path.c_str(), &module, error, sizeof error) == nullptr) {
        return Fail(path, std::string(kDemoModuleRefusal) + ": " + error);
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
