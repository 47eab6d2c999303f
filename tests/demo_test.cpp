// The demo program, run as a user runs it: the probe's choice of module on
// three adapters, its screenshots against the windows it refreshed, its
// animated GIF (read back with ImageMagick), the result file against the
// screenshots, the adapters no driver fits, and the live window on SDL's
// offscreen video driver.
#include "byte_order.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

const std::string kDemo = std::string(EXAMPLES_BUILD_DIR) + "/demo";

struct ProfileCase {
    const char *adapter, *module;
    int32_t width, height;
};

void PrintTo(const ProfileCase &c, std::ostream *os) {
    *os << c.adapter;
}

class DemoProfile : public testing::TestWithParam<ProfileCase> {};

TEST_P(DemoProfile, ScreenshotsShowTheWindowsAndTheGifTheSequence) {
    const ProfileCase c = GetParam();
    TempDir dir;
    const RunOutput r = RunCapturingStderr({kDemo, "--adapter", c.adapter, dir / "out"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with(std::string(c.module) + " on the " + c.adapter + " adapter, " +
                                  std::to_string(c.width) + " x " + std::to_string(c.height)))
        << r.out;

    // The first screenshot is the first scene's window through its palette,
    // as are the screen after the fade-in and, after the dissolve, the
    // second scene's window; the faded-out screen is black.
    const RgbPicture scene1 = ReadPng(dir / "out/scene1-window.png");
    const RgbPicture scene2 = ReadPng(dir / "out/scene2-window.png");
    ASSERT_EQ(scene1.width, uint32_t(c.width));
    ASSERT_EQ(scene1.height, uint32_t(c.height));
    EXPECT_NE(scene1, scene2);
    EXPECT_TRUE(ReadPng(dir / "out/1-scene.png") == scene1);
    EXPECT_TRUE(ReadPng(dir / "out/3-faded-in.png") == scene1);
    EXPECT_TRUE(ReadPng(dir / "out/4-dissolved.png") == scene2);
    const RgbPicture black = ReadPng(dir / "out/2-faded-out.png");
    EXPECT_EQ(black.width, uint32_t(c.width));
    EXPECT_EQ(std::count(black.rgb.begin(), black.rgb.end(), 0), ptrdiff_t(black.rgb.size()));

    // The GIF starts on the first scene and ends on the second, and its
    // frames in between hold the black of the fade-out: one colour.
    const std::string gif = dir / "out/demo.gif";
    ASSERT_TRUE(Shell("convert '" + gif + "[0]' '" + (dir / "first.png") + "' && convert '" + gif +
                      "[-1]' '" + (dir / "last.png") + "' && convert '" + gif +
                      "' -coalesce -format '%k\\n' info: >'" + (dir / "colours.txt") + "'"));
    EXPECT_TRUE(ReadPng(dir / "first.png") == scene1);
    EXPECT_TRUE(ReadPng(dir / "last.png") == scene2);
    const Bytes text = ReadFile(dir / "colours.txt");
    std::istringstream colours(std::string(text.begin(), text.end()));
    int frames = 0, black_frames = 0;
    for (std::string line; std::getline(colours, line); frames++) {
        black_frames += line == "1";
    }
    // At 25 frames a second or fewer: the fades and the dissolve each give
    // several frames.
    EXPECT_GE(frames, 30);
    EXPECT_GE(black_frames, 1);
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoProfile,
                         testing::Values(ProfileCase{"tseng", "RD14.DLL", 640, 400},
                                         ProfileCase{"cirrus", "RD08.DLL", 640, 480},
                                         ProfileCase{"vesa", "RD04.DLL", 640, 400}),
                         [](const auto &info) { return std::string(info.param.adapter); });

// A module named on the command line instead of the probe's choice, and
// its result file: each record's screen shown through its DAC is that
// screenshot, taken at its point of the frame schedule.
TEST(Demo, ResultFileHoldsTheScreenshotsAndTheirRetraces) {
    TempDir dir;
    const std::string result = dir / "DEMO.BIN";
    const RunOutput r = RunCapturingStderr(
        {kDemo, "--adapter", "vesa", "--module", "RD03.DLL", "--result", result, dir / "out"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with("RD03.DLL on the vesa adapter, 640 x 480 at 60 Hz")) << r.out;

    const Bytes file = ReadFile(result);
    ASSERT_GE(file.size(), 32u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 20),
              std::string("QDM1RD03", 8) + std::string(12, '\0'));
    const uint32_t w = GetLE32(&file[20]), h = GetLE32(&file[24]);
    ASSERT_EQ(w, 640u);
    ASSERT_EQ(h, 480u);
    ASSERT_EQ(GetLE32(&file[28]), 4u);
    const size_t record = 20 + size_t(w) * h + 768;
    ASSERT_EQ(file.size(), 32 + 4 * record);
    // At 60 Hz: a second on the scene, a second's fade out, half a second
    // black, a second's fade in, half a second, a second and a half's
    // dissolve.
    const struct {
        const char *name, *png;
        uint32_t retraces;
    } shots[] = {{"scene", "1-scene.png", 0},
                 {"faded-out", "2-faded-out.png", 120},
                 {"faded-in", "3-faded-in.png", 210},
                 {"dissolved", "4-dissolved.png", 330}};
    for (size_t i = 0; i < 4; i++) {
        const uint8_t *p = &file[32 + i * record];
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(p)), shots[i].name);
        EXPECT_EQ(GetLE32(p + 16), shots[i].retraces) << shots[i].name;
        const uint8_t *screen = p + 20, *dac = screen + size_t(w) * h;
        RgbPicture shown{w, h, Bytes(size_t(w) * h * 3)};
        for (size_t n = 0; n < size_t(w) * h; n++) {
            for (size_t c = 0; c < 3; c++) {
                const uint8_t v = dac[3 * screen[n] + c];
                shown.rgb[3 * n + c] = uint8_t(v << 2 | v >> 4);
            }
        }
        EXPECT_TRUE(shown == ReadPng(dir / ("out/" + std::string(shots[i].png)))) << shots[i].name;
    }
}

// Inputs that cannot be used: one line that names the file and the reason,
// before anything is drawn.
TEST(Demo, RefusesADamagedInputNamingTheFile) {
    TempDir dir;
    const Bytes sprites = ReadFile(std::string(EXAMPLES_BUILD_DIR) + "/sprites.shp");
    const Bytes font = ReadFile(FONT_8X16_PATH);
    WriteFile(dir / "cut.shp", Bytes(sprites.begin(), sprites.begin() + 200));
    WriteFile(dir / "cut.fnt", Bytes(font.begin(), font.begin() + 2000));
    const std::string missing = std::string(MODULE_DIR) + "/RD99.DLL";
    struct Case {
        std::vector<std::string> options;
        std::string message; // its start
    } cases[] = {
        {{"--sprites", dir / "cut.shp"},
         dir / "cut.shp: damaged sprite table, entry 0: its colour record at offset 529 runs "
               "past the end of the file or holds more than 256 colours\n"},
        {{"--font", dir / "cut.fnt"}, dir / "cut.fnt: damaged font block\n"},
        {{"--sprites", dir / "none.shp"}, dir / "none.shp: cannot read\n"},
        {{"--module", "RD99.DLL"}, missing + ": cannot load the driver module: "},
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv = {kDemo};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(dir / "out");
        const RunOutput r = RunCapturingStderr(argv);
        EXPECT_EQ(r.exit_code, 1) << c.message;
        EXPECT_TRUE(r.err.starts_with("demo: " + c.message)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(FileExists(dir / "out/1-scene.png")) << c.message;
    }
}

TEST(Demo, StopsWithAMessageWhenNoDriverFits) {
    struct Case {
        const char *adapter, *message;
    };
    const auto no_driver = [](const std::string &adapter, const std::string &answer) {
        return "demo: no driver fits the " + adapter + " adapter: the probe answers " + answer +
               ", a driver module this kit does not have\n";
    };
    const std::string vga = no_driver("vga", "RD00.DLL"),
                      trident = no_driver("trident-2", "RD16.DLL"),
                      ati = no_driver("ati", "RD17.DLL"), oak = no_driver("oak-80", "RD18.DLL");
    for (const Case c : {Case{"vga", vga.c_str()}, Case{"trident-2", trident.c_str()},
                         Case{"ati", ati.c_str()}, Case{"oak-80", oak.c_str()},
                         Case{"s3-virge", "demo: no such simulated adapter: s3-virge\n"}}) {
        TempDir dir;
        const RunOutput r = RunCapturingStderr({kDemo, "--adapter", c.adapter, dir.path});
        EXPECT_EQ(r.exit_code, 1) << c.adapter;
        EXPECT_EQ(r.err, c.message);
        EXPECT_FALSE(FileExists(dir / "1-scene.png")) << c.adapter;
    }
}

TEST(Demo, WindowShowsEveryRetraceAtTheModesRate) {
    TempDir dir;
    ASSERT_EQ(setenv("SDL_VIDEODRIVER", "offscreen", 1), 0);
    const auto start = std::chrono::steady_clock::now();
    const RunOutput r = RunCapturingStderr({kDemo, "--window", dir.path});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // "...: N retraces at 70 Hz, ..., N frames shown in the window"
    int retraces = 0, rate = 0, shown = -1;
    const size_t at = r.out.find(": ", r.out.find(" Hz"));
    ASSERT_NE(at, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, ": %d retraces at %d Hz", &retraces, &rate), 2)
        << r.out;
    const size_t comma = r.out.rfind(", ");
    ASSERT_EQ(std::sscanf(r.out.c_str() + comma, ", %d frames shown", &shown), 1) << r.out;
    EXPECT_EQ(rate, 70);
    EXPECT_EQ(shown, retraces);
    EXPECT_GE(seconds, 0.9 * retraces / rate) << "the window was not paced";
    EXPECT_TRUE(ReadPng(dir / "1-scene.png") == ReadPng(dir / "scene1-window.png"));
}

} // namespace
