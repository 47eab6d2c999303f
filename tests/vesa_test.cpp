// Tests of the VESA driver modules RD01 to RD04 on the simulated VESA
// adapter. One suite runs over every module and a table of window layouts
// (bank granularity 4, 16 and 64 KB; row pitch equal to the width, 1024 and
// 2048 bytes; separate write and read windows), for what depends on where
// rows and banks lie: the mode query and mode set, refreshes landing at the
// pitch across every bank, the BIOS bank calls, read-back, the line address,
// the shadow copy and the stencil. A second suite runs once per module for
// what does not: the mode record, the saved screen, the guards against a
// BIOS that reports nonsense, the single-window layout and a refresh nested
// inside another call. Expected screens and bank values are computed here
// from the pitch and the granularity, independently of the module's tables.
#include "byte_order.h"
#include "hw.h"
#include "module_catalogue.h"
#include "module_loader.h"
#include "raster.h"
#include "sim.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The VBE mode of each module's screen.
struct ModeFact {
    const char *file;
    uint16_t mode;
};
const ModeFact kModes[] = {
    {"RD01.DLL", 0x105}, {"RD02.DLL", 0x103}, {"RD03.DLL", 0x101}, {"RD04.DLL", 0x100}};

struct VesaCase {
    const MODULE_CATALOGUE_ENTRY *entry;
    uint16_t mode; // 0: the module has no row in kModes
    int32_t width, height;
    SimVesaConfig config;
    uint32_t pitch; // the row pitch the BIOS reports and the module must use
    uint16_t bank_step() const { return uint16_t(64 / config.granularity_kb); }
    bool is(const char *file) const { return std::strcmp(entry->file, file) == 0; }
};

void PrintTo(const VesaCase &c, std::ostream *os) {
    *os << c.entry->name << " granularity " << c.config.granularity_kb << " KB, pitch " << c.pitch
        << (c.config.two_windows ? ", two windows" : ", one window");
}

// Every VESA module of the catalogue on the adapter layout given; a module
// without a VBE mode fails the suite.
VesaCase CaseOf(const MODULE_CATALOGUE_ENTRY &e, uint16_t granularity_kb, uint32_t pitch,
                bool two_windows) {
    uint16_t mode = 0;
    for (const ModeFact &m : kModes) {
        if (std::strcmp(m.file, e.file) == 0) {
            mode = m.mode;
        }
    }
    const uint16_t reported = pitch == uint32_t(e.width) ? 0 : uint16_t(pitch);
    return VesaCase{&e, mode, e.width, e.height, {granularity_kb, reported, two_windows}, pitch};
}

std::vector<const MODULE_CATALOGUE_ENTRY *> VesaEntries() {
    std::vector<const MODULE_CATALOGUE_ENTRY *> out;
    for (const MODULE_CATALOGUE_ENTRY &e : kModuleCatalogue) {
        if (std::strcmp(e.layout, "vesa") == 0) {
            out.push_back(&e);
        }
    }
    return out;
}

std::vector<VesaCase> Layouts() {
    std::vector<VesaCase> out;
    for (const MODULE_CATALOGUE_ENTRY *e : VesaEntries()) {
        for (const uint16_t granularity : {4, 16, 64}) {
            std::vector<uint32_t> pitches = {uint32_t(e->width)};
            for (const uint32_t p : {1024u, 2048u}) {
                if (p > uint32_t(e->width)) {
                    pitches.push_back(p);
                }
            }
            for (const uint32_t p : pitches) {
                out.push_back(CaseOf(*e, granularity, p, true));
            }
        }
    }
    return out;
}

// Each module on the adapter's plainest layout: 64 KB banks, rows at the
// width, one window.
std::vector<VesaCase> Modules() {
    std::vector<VesaCase> out;
    for (const MODULE_CATALOGUE_ENTRY *e : VesaEntries()) {
        out.push_back(CaseOf(*e, 64, uint32_t(e->width), false));
    }
    return out;
}

std::string CaseName(const ::testing::TestParamInfo<VesaCase> &info) {
    const VesaCase &c = info.param;
    return std::string(c.entry->name) + "_g" + std::to_string(c.config.granularity_kb) + "_p" +
           std::to_string(c.pitch);
}

// Where screen pixel (x, y) lies: the bank value that holds it, its window
// offset and the bytes from there to the end of the window or the row.
struct Place {
    uint16_t bank;
    uint32_t offset;
    int32_t count;
};

Place PlaceOf(const VesaCase &c, int32_t x, int32_t y) {
    const uint32_t at = c.pitch * uint32_t(y) + uint32_t(x);
    const uint32_t offset = at & 0xFFFF;
    return {uint16_t((at >> 16) * c.bank_step()), offset,
            std::min(int32_t(0x10000 - offset), c.width - x)};
}

// The video memory offset that the window shows from bank value b.
uint32_t WindowStart(const VesaCase &c, uint16_t b) {
    return uint32_t(b) * c.config.granularity_kb * 1024;
}

// The first row that runs over the end of the window, or -1.
int32_t FirstSplitRow(const VesaCase &c) {
    for (int32_t y = 0; y < c.height; y++) {
        if (PlaceOf(c, 0, y).count < c.width) {
            return y;
        }
    }
    return -1;
}

// The bank values that row transfers of n pixels from x0 on rows y0 .. y1
// select, in order, each once per change.
std::vector<uint16_t> TransferBanks(const VesaCase &c, int32_t x0, int32_t n, int32_t y0,
                                    int32_t y1) {
    std::vector<uint16_t> banks;
    for (int32_t y = y0; y <= y1; y++) {
        const Place start = PlaceOf(c, x0, y);
        std::vector<uint16_t> row = {start.bank};
        if (start.count < n) {
            row.push_back(PlaceOf(c, x0 + start.count, y).bank);
        }
        for (const uint16_t b : row) {
            if (banks.empty() || banks.back() != b) {
                banks.push_back(b);
            }
        }
    }
    return banks;
}

std::vector<uint16_t> ScreenBanks(const VesaCase &c) {
    return TransferBanks(c, 0, c.width, 0, c.height - 1);
}

// BIOS calls in a short text form that names only the registers each
// function takes, so that a failure reads plainly.
std::string CallText(const SimInt10Call &k) {
    char text[48];
    if (k.ax == 0x4F01) {
        std::snprintf(text, sizeof text, "4F01 CX=%04X", k.cx);
    } else if (k.ax == 0x4F05) {
        std::snprintf(text, sizeof text, "4F05 BX=%04X DX=%04X", k.bx, k.dx);
    } else {
        std::snprintf(text, sizeof text, "%04X BX=%04X", k.ax, k.bx);
    }
    return text;
}

std::vector<std::string> CallsSince(size_t mark) {
    std::vector<std::string> out;
    const std::vector<SimInt10Call> &calls = SimInt10Calls();
    for (size_t i = mark; i < calls.size(); i++) {
        out.push_back(CallText(calls[i]));
    }
    return out;
}

std::string SetWindow(uint16_t window, uint16_t b) {
    return CallText({0x4F05, window, 0, b});
}

// The BIOS calls of selecting each bank value in turn for writing (window
// A) or for reading (windows A and B).
std::vector<std::string> WriteSelections(const std::vector<uint16_t> &banks) {
    std::vector<std::string> out;
    for (const uint16_t b : banks) {
        out.push_back(SetWindow(0, b));
    }
    return out;
}
std::vector<std::string> ReadSelections(const std::vector<uint16_t> &banks) {
    std::vector<std::string> out;
    for (const uint16_t b : banks) {
        out.push_back(SetWindow(0, b));
        out.push_back(SetWindow(1, b));
    }
    return out;
}

// Fills a window with xorshift values from seed, never 0 and never the
// sentinel, so that every pixel differs from a cleared shadow and from the
// untouched screen.
constexpr uint8_t kSentinel = 0x5A;
void FillPixels(TestWindow &win, uint32_t seed) {
    uint32_t x = seed;
    for (size_t i = 0; i < win.size(); i++) {
        uint8_t v = uint8_t(XorShift32(x) >> 24);
        win.pixels[i] = v == 0 || v == kSentinel ? uint8_t(v + 1) : v;
    }
}

Bytes Video() {
    return Bytes(SimVideo(), SimVideo() + kSimVideoBytes);
}

void FillVideo(uint8_t value) {
    std::memset(SimVideo(), value, kSimVideoBytes);
}

// Compares all of video memory, reporting the first differing byte.
void ExpectVideo(const VesaCase &c, const Bytes &expected) {
    const uint8_t *video = SimVideo();
    size_t bad = 0, first = 0;
    for (size_t i = 0; i < kSimVideoBytes; i++) {
        if (video[i] != expected[i] && bad++ == 0) {
            first = i;
        }
    }
    EXPECT_EQ(bad, 0u) << "first at offset " << first << " (x " << first % c.pitch << ", y "
                       << first / c.pitch << "): " << int(video[first]) << " instead of "
                       << int(expected[first]);
}

uint8_t &ScreenAt(const VesaCase &c, Bytes &video, int64_t x, int64_t y) {
    return video[size_t(y) * c.pitch + size_t(x)];
}

int64_t Step(int64_t source, int64_t destination) {
    return source * 65536 / destination;
}

// What a refresh of the w x h source at src (rows stride bytes apart) into
// the screen rectangle leaves in video memory: clamped to the screen,
// scaled by the step formula.
void ShowInto(const VesaCase &c, Bytes &video, const uint8_t *src, int64_t stride, int32_t w,
              int32_t h, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, c.width - 1);
    y1 = std::min(y1, c.height - 1);
    const int32_t dw = x1 - x0 + 1, dh = y1 - y0 + 1;
    const int64_t hs = Step(w, dw), vs = Step(h, dh);
    for (int32_t k = 0; k < dh; k++) {
        const uint8_t *row = src + (k * vs >> 16) * stride;
        for (int32_t i = 0; i < dw; i++) {
            ScreenAt(c, video, x0 + i, y0 + k) = row[i * hs >> 16];
        }
    }
}

// RAS_window_read with the window backed by the adapter's read side, so
// that a module that leaves window B elsewhere reads the wrong pixels.
void ReadBack(const RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    SimWindowShowsReads(true);
    RAS_window_read(window, x0, y0, x1, y1);
    SimWindowShowsReads(false);
}

class VesaFixture : public ::testing::TestWithParam<VesaCase> {
  protected:
    LOADED_MODULE module{};
    VesaCase c{};

    void SetUp() override {
        c = GetParam();
        ASSERT_NE(c.mode, 0) << c.entry->file << " has no row in kModes";
        char error[256];
        const std::string path = std::string(MODULE_DIR) + "/" + c.entry->file;
        ASSERT_NE(module_load(path.c_str(), &module, error, sizeof error), nullptr) << error;
        RAS_register_driver(module.base);
        ASSERT_TRUE(SimResetVesa(c.config)) << testing::PrintToString(c);
        RAS_init_driver();
        SimClearTrace();
    }
    void TearDown() override {
        if (module.base != nullptr) {
            module_unload(&module);
        }
    }
};

// Over modules and layouts.
class Vesa : public VesaFixture {};
// Once per module.
class VesaModule : public VesaFixture {};

TEST_P(Vesa, InitQueriesTheModeSetsItAndSelectsBankZero) {
    // From a screen in another bank, with video memory full of noise.
    RAS_line_address(c.width - 1, c.height - 1, nullptr, nullptr);
    ASSERT_NE(SimWindow().write_base[0], 0u);
    uint32_t seed = 99;
    for (uint32_t i = 0; i < kSimVideoBytes; i++) {
        SimVideo()[i] = uint8_t(XorShift32(seed));
    }
    const size_t mark = SimInt10Calls().size();
    RAS_init_driver();

    const std::vector<std::string> expected = {CallText({0x4F01, 0, c.mode, 0}),
                                               CallText({0x4F02, c.mode, 0, 0}), SetWindow(0, 0),
                                               SetWindow(0, 0), SetWindow(1, 0)};
    EXPECT_EQ(CallsSince(mark), expected);
    EXPECT_EQ(SimBiosMode(), c.mode);
    EXPECT_EQ(std::count(SimVideo(), SimVideo() + kSimVideoBytes, 0), ptrdiff_t(kSimVideoBytes));
    EXPECT_EQ(SimWindow().write_base[0], 0u);
    EXPECT_EQ(SimWindow().read_base[0], 0u);
    EXPECT_TRUE(SimIrqEnabled());
    const SimScreen screen = SimScreenGeometry();
    EXPECT_TRUE(screen.graphics) << Describe(screen);
    EXPECT_FALSE(screen.blanked);
    EXPECT_EQ(screen.width, c.width);
    EXPECT_EQ(screen.height, c.height);
    EXPECT_EQ(screen.pitch, c.pitch);
    // The module programs no port of its own.
    EXPECT_TRUE(std::none_of(SimTrace().begin(), SimTrace().end(),
                             [](const SimAccess &a) { return a.dir == SimDir::Out; }));
}

// A full-screen refresh through the module as it stands: every pixel at
// pitch x row, one window A call per change of the write bank.
void ExpectFullRefreshLands(const VesaCase &c) {
    TestWindow full(c.width, c.height);
    FillPixels(full, 3);
    FillVideo(kSentinel);
    Bytes expected = Video();
    ShowInto(c, expected, full.pixels.get(), c.width, c.width, c.height, 0, 0, c.width - 1,
             c.height - 1);
    RAS_bank_reset();
    const size_t mark = SimInt10Calls().size();
    RAS_window_refresh(&full.window, 0, 0, c.width - 1, c.height - 1);
    ExpectVideo(c, expected);
    EXPECT_EQ(CallsSince(mark), WriteSelections(ScreenBanks(c)));
}

// Refreshes land at pitch x row in video memory, across every bank and
// split row; each change of the write bank is one call that moves window A.
TEST_P(Vesa, RefreshLandsAtThePitch) {
    ExpectFullRefreshLands(c);
    EXPECT_EQ(SimWindow().write_base[0], WindowStart(c, ScreenBanks(c).back()));

    const int32_t w = c.width, h = c.height;
    struct Case {
        const char *name;
        int32_t ww, wh;
        bool pane; // through the pane (3, 5)-(ww - 2, wh - 1)
        int32_t x0, y0, x1, y1;
    } cases[] = {
        {"pane at an odd corner, unscaled", 201, 301, true, 101, h - 297, 297, h - 1},
        {"clamped on every side", w, h, false, -10, -10, w + 50, h + 50},
        {"doubled both ways", w / 2, h / 2, false, 0, 0, w - 1, h - 1},
        {"stretched vertically", w, h / 3, false, 0, 0, w - 1, h - 1},
        {"scaled horizontally into the bottom right", 77, 33, false, w - 190, h - 41, w - 1, h - 1},
    };
    uint32_t seed = 7;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TestWindow win(k.ww, k.wh);
        FillPixels(win, XorShift32(seed));
        FillVideo(kSentinel);
        Bytes want = Video();
        if (k.pane) {
            const RAS_PANE pane = win.Pane(3, 5, k.ww - 2, k.wh - 1);
            RAS_pane_refresh(&pane, k.x0, k.y0, k.x1, k.y1);
            ShowInto(c, want, win.pixels.get() + 5 * k.ww + 3, k.ww, k.ww - 4, k.wh - 5, k.x0, k.y0,
                     k.x1, k.y1);
        } else {
            RAS_window_refresh(&win.window, k.x0, k.y0, k.x1, k.y1);
            ShowInto(c, want, win.pixels.get(), k.ww, k.ww, k.wh, k.x0, k.y0, k.x1, k.y1);
        }
        ExpectVideo(c, want);
    }
}

// A read selection moves both windows to the bank: two calls per change of
// the read bank, and the read side then shows the screen.
TEST_P(Vesa, ReadBackReturnsTheScreen) {
    TestWindow shown(c.width, c.height);
    FillPixels(shown, 11);
    RAS_window_refresh(&shown.window, 0, 0, c.width - 1, c.height - 1);
    TestWindow back(c.width, c.height);
    RAS_bank_reset();
    size_t mark = SimInt10Calls().size();
    ReadBack(&back.window, 0, 0, c.width - 1, c.height - 1);
    EXPECT_EQ(back.Snapshot(), shown.Snapshot());
    EXPECT_EQ(CallsSince(mark), ReadSelections(ScreenBanks(c)));
    EXPECT_EQ(SimWindow().read_base[0], WindowStart(c, ScreenBanks(c).back()));

    // A write selection leaves the read side unknown: reading the bank that
    // window A now shows moves both windows again, and once only.
    TestWindow small(20, 10);
    FillPixels(small, 12);
    RAS_window_refresh(&small.window, 0, 0, 19, 9);
    mark = SimInt10Calls().size();
    TestWindow part(20, 10);
    ReadBack(&part.window, 0, 0, 19, 9);
    EXPECT_EQ(part.Snapshot(), small.Snapshot());
    ReadBack(&part.window, 0, 0, 19, 9);
    EXPECT_EQ(CallsSince(mark), ReadSelections({0}));

    // Read scaled across the lower rows.
    TestWindow scaled(c.width / 3, 50);
    const int32_t y0 = c.height - 150;
    ReadBack(&scaled.window, 0, y0, c.width - 1, c.height - 1);
    const int64_t hs = Step(c.width, scaled.width), vs = Step(150, 50);
    Bytes want(scaled.size());
    for (int32_t r = 0; r < scaled.height; r++) {
        for (int32_t i = 0; i < scaled.width; i++) {
            want[size_t(r * scaled.width + i)] =
                shown.at(int32_t(i * hs >> 16), y0 + int32_t(r * vs >> 16));
        }
    }
    EXPECT_EQ(scaled.Snapshot(), want);

    // A rectangle that leaves the screen reads nothing.
    TestWindow off(20, 20);
    FillPixels(off, 13);
    const Bytes before = off.Snapshot();
    RAS_window_read(&off.window, c.width - 10, 0, c.width + 9, 19);
    EXPECT_EQ(off.Snapshot(), before);
}

TEST_P(Vesa, LineAddressAndAreaWipe) {
    std::vector<std::pair<int32_t, int32_t>> pixels = {
        {0, 0}, {10, 0}, {c.width - 1, 0}, {c.width - 1, c.height - 1}};
    if (const int32_t y = FirstSplitRow(c); y >= 0) {
        const int32_t split = PlaceOf(c, 0, y).count;
        pixels.insert(pixels.end(), {{0, y}, {split - 1, y}, {split, y}, {c.width - 1, y}});
    }
    for (int32_t y = 1; y < c.height; y++) {
        if (PlaceOf(c, 0, y).offset == 0) {
            pixels.insert(pixels.end(), {{0, y - 1}, {0, y}, {c.width - 1, y}});
            break;
        }
    }
    for (const auto &[x, y] : pixels) {
        SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
        const Place want = PlaceOf(c, x, y);
        RAS_bank_reset();
        const size_t mark = SimInt10Calls().size();
        uint8_t *address = nullptr;
        int32_t count = -1;
        RAS_line_address(x, y, &address, &count);
        ASSERT_EQ(address, hw_window() + want.offset);
        ASSERT_EQ(count, want.count);
        // Both windows show the pixel's bank.
        EXPECT_EQ(CallsSince(mark),
                  (std::vector<std::string>{SetWindow(0, want.bank), SetWindow(0, want.bank),
                                            SetWindow(1, want.bank)}));
        EXPECT_EQ(SimWindow().write_base[0], WindowStart(c, want.bank));
        EXPECT_EQ(SimWindow().read_base[0], WindowStart(c, want.bank));
        // The bytes written there land at the pixel.
        FillVideo(0);
        std::memset(address, 0xEE, size_t(count));
        const uint8_t *pixel = SimVideo() + c.pitch * uint32_t(y) + uint32_t(x);
        EXPECT_EQ(std::count(pixel, pixel + count, 0xEE), count);
        EXPECT_EQ(std::count(SimVideo(), SimVideo() + kSimVideoBytes, 0xEE), count);
    }
    // The layouts' own cases, stated plainly.
    if (c.is("RD01.DLL") && c.config.granularity_kb == 4 && c.pitch == 1024) {
        EXPECT_EQ(c.bank_step(), 16);
        EXPECT_EQ(PlaceOf(c, 0, 64).offset, 0u);
        EXPECT_EQ(PlaceOf(c, 0, 64).bank, 16);
    }
    if (c.is("RD03.DLL") && c.pitch == 1024) {
        int32_t count = 0;
        RAS_line_address(600, 70, nullptr, &count);
        EXPECT_EQ(count, 40); // to the 640th pixel, not to the pitch
    }

    // Null outputs: the bank is selected all the same.
    const Place last = PlaceOf(c, c.width - 1, c.height - 1);
    RAS_bank_reset();
    size_t mark = SimInt10Calls().size();
    RAS_line_address(c.width - 1, c.height - 1, nullptr, nullptr);
    EXPECT_EQ(CallsSince(mark),
              (std::vector<std::string>{SetWindow(0, last.bank), SetWindow(0, last.bank),
                                        SetWindow(1, last.bank)}));

    // Off the screen there is no pixel: null and 0, no bank change.
    const std::pair<int32_t, int32_t> off_screen[] = {
        {c.width, 0}, {-1, 0}, {0, c.height}, {0, -1}};
    for (const auto &[x, y] : off_screen) {
        mark = SimInt10Calls().size();
        uint8_t *address = hw_window();
        int32_t count = -1;
        RAS_line_address(x, y, &address, &count);
        EXPECT_EQ(address, nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(CallsSince(mark).empty());
    }

    // A wipe at the pitch, across the bottom splits and clamped to the
    // screen; nothing between the rows is touched.
    FillVideo(kSentinel);
    Bytes expected = Video();
    for (int32_t y = c.height - 200; y < c.height; y++) {
        for (int32_t x = 300; x < c.width; x++) {
            ScreenAt(c, expected, x, y) = 0xC3;
        }
    }
    RAS_area_wipe(300, c.height - 200, c.width + 100, c.height + 100, 0x1C3);
    ExpectVideo(c, expected);
}

// The video bytes that one shadowed row transfer of n pixels, from x0 on
// row y, writes when only pixel x0 + i changed: the pixel pair holding it,
// counted from the start of the part of the row that it lies in, or the
// pixel alone when it is a part's odd last one.
std::pair<int32_t, int32_t> ChangedPair(const VesaCase &c, int32_t x0, int32_t n, int32_t y,
                                        int32_t i) {
    const int32_t l = PlaceOf(c, x0, y).count;
    const int32_t start = i < l ? 0 : l, end = i < l ? std::min(l, n) : n;
    const int32_t first = start + ((i - start) & ~1);
    return {x0 + first, x0 + std::min(first + 1, end - 1)};
}

TEST_P(Vesa, ShadowWritesOnlyChangedPairs) {
    const int32_t w = c.width, h = c.height;
    // The whole window, then a pane of odd width at an odd screen column.
    struct Case {
        const char *name;
        bool pane;
        int32_t px0, py0, px1, py1; // the part of the w x h window shown
        int32_t x0, y0;             // where it is shown, unscaled
    } cases[] = {
        {"whole window", false, 0, 0, w - 1, h - 1, 0, 0},
        {"pane", true, 13, 17, 13 + 300, h - 1, 101, 0},
    };
    // Pixels to change, in source coordinates relative to the pane.
    std::vector<std::pair<int32_t, int32_t>> picks = {{0, 0}, {1, 3}, {300, h - 18}};
    if (const int32_t y = FirstSplitRow(c); y >= 0) {
        const int32_t split = PlaceOf(c, 0, y).count;
        picks.insert(picks.end(), {{split - 1, y}, {split, y}, {split + 1, y}});
        const int32_t pane_split = PlaceOf(c, 101, y).count;
        picks.insert(picks.end(), {{pane_split - 1, y}, {pane_split, y}});
    }
    uint32_t seed = 17;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const int32_t pw = k.px1 - k.px0 + 1, ph = k.py1 - k.py0 + 1;
        TestWindow win(w, h);
        FillPixels(win, XorShift32(seed));
        Bytes shadow = win.Snapshot();
        win.window.shadow = shadow.data();
        const RAS_PANE pane = win.Pane(k.px0, k.py0, k.px1, k.py1);
        auto refresh = [&] {
            if (k.pane) {
                RAS_pane_refresh(&pane, k.x0, k.y0, k.x0 + pw - 1, k.y0 + ph - 1);
            } else {
                RAS_window_refresh(&win.window, 0, 0, w - 1, h - 1);
            }
        };
        // Nothing differs from the shadow: the screen is left whole.
        FillVideo(kSentinel);
        const Bytes untouched = Video();
        refresh();
        ExpectVideo(c, untouched);

        for (const auto &[i, j] : picks) {
            if (i >= pw || j >= ph) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "pixel (" << i << ", " << j << ")");
            uint8_t &pixel = win.at(k.px0 + i, k.py0 + j);
            pixel = uint8_t(pixel ^ 0x80);
            FillVideo(kSentinel);
            Bytes expected = Video();
            const auto [a, b] = ChangedPair(c, k.x0, pw, k.y0 + j, i);
            for (int32_t x = a; x <= b; x++) {
                ScreenAt(c, expected, x, k.y0 + j) = win.at(k.px0 + x - k.x0, k.py0 + j);
            }
            refresh();
            ExpectVideo(c, expected);
            EXPECT_EQ(shadow, win.Snapshot());
        }
    }
}

// A vertically scaled refresh compares each screen row with the shadow row
// of the window row it shows and updates that row; a horizontally scaled
// one neither reads nor updates the shadow.
TEST_P(Vesa, ShadowOnScaledRefreshes) {
    const int32_t w = c.width, h = c.height;
    for (const int32_t wh : {h / 3 + 1, h + h / 2}) {
        SCOPED_TRACE(wh < h ? "stretched" : "shrunk");
        TestWindow win(w, wh);
        FillPixels(win, uint32_t(wh));
        Bytes shadow(win.size(), 0);
        win.window.shadow = shadow.data();
        FillVideo(kSentinel);
        Bytes expected = Video();
        Bytes expected_shadow = shadow;
        const int64_t vs = Step(wh, h);
        int64_t last = -1;
        for (int32_t k = 0; k < h; k++) {
            const int64_t r = k * vs >> 16;
            if (r == last) {
                continue; // the shadow row matches already: nothing written
            }
            last = r;
            std::copy_n(&win.at(0, int32_t(r)), w, &ScreenAt(c, expected, 0, k));
            std::copy_n(&win.at(0, int32_t(r)), w, expected_shadow.begin() + r * w);
        }
        RAS_window_refresh(&win.window, 0, 0, w - 1, h - 1);
        ExpectVideo(c, expected);
        EXPECT_EQ(shadow, expected_shadow);
    }

    // Horizontally scaled: a shadow of an older picture is neither
    // consulted (every pixel is shown) nor brought up to date.
    TestWindow small(w / 2, h / 2);
    FillPixels(small, 5);
    Bytes shadow = small.Snapshot();
    for (size_t i = 0; i < shadow.size(); i += 3) {
        small.pixels[i] = uint8_t(small.pixels[i] ^ 0x01);
    }
    const Bytes old_shadow = shadow;
    small.window.shadow = shadow.data();
    FillVideo(kSentinel);
    Bytes expected = Video();
    ShowInto(c, expected, small.pixels.get(), small.width, small.width, small.height, 0, 0, w - 1,
             h - 1);
    RAS_window_refresh(&small.window, 0, 0, w - 1, h - 1);
    ExpectVideo(c, expected);
    EXPECT_EQ(shadow, old_shadow);
}

// A stencil: the row directory (one 32-bit offset per window row), then
// each row's run bytes.
Bytes MakeStencil(const std::vector<Bytes> &rows) {
    Bytes out(rows.size() * 4);
    for (size_t r = 0; r < rows.size(); r++) {
        PutLE32(out.data() + 4 * r, uint32_t(out.size()));
        AppendBytes(out, rows[r]);
    }
    return out;
}

// Which of a row's first width pixels its runs copy.
std::vector<bool> CopyMask(const Bytes &runs, int32_t width) {
    std::vector<bool> mask(size_t(width), false);
    int32_t x = 0;
    for (const uint8_t run : runs) {
        for (int32_t n = run & 0x7F; n > 0 && x < width; n--, x++) {
            mask[size_t(x)] = (run & 0x80) != 0;
        }
    }
    EXPECT_GE(x, width) << "the runs must cover the row";
    return mask;
}

// Random runs of 0 to 127 pixels, zero-length ones included, covering
// width pixels and a few more runs beyond.
Bytes RandomRuns(uint32_t &seed, int32_t width) {
    Bytes runs;
    int32_t covered = 0, extra = 3;
    while (covered < width || extra-- > 0) {
        const uint32_t v = XorShift32(seed);
        const uint8_t n = (v & 7) == 0 ? 0 : uint8_t((v >> 8) % 128);
        runs.push_back(uint8_t(n | ((v >> 16) & 0x80)));
        covered += n;
    }
    return runs;
}

TEST_P(Vesa, StencilCopiesOnlyItsCopyRuns) {
    const int32_t w = c.width, h = c.height;
    uint32_t seed = 23;
    TestWindow win(w, h);
    FillPixels(win, 29);
    std::vector<Bytes> rows;
    for (int32_t r = 0; r < h; r++) {
        rows.push_back(RandomRuns(seed, w));
    }
    // The example row: copy 10, leave 5, copy 127 and on.
    const Bytes example = {0x8A, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    rows[7] = example;
    // Zero-length runs of either kind do nothing: leave 3, copy 0, leave 4,
    // copy 0 of the leave kind, then copy.
    rows[8] = Bytes{0x03, 0x80, 0x04, 0x00, 0xFF};
    rows[8].resize(rows[8].size() + size_t(w / 127 + 1), 0xFF);
    Bytes stencil = MakeStencil(rows);
    win.window.stencil = stencil.data();
    struct Case {
        const char *name;
        int32_t px0, py0, px1, py1; // the pane
        int32_t x0, y0;             // where it is shown, unscaled
    } cases[] = {
        {"whole window", 0, 0, w - 1, h - 1, 0, 0},
        {"pane from x 12, inside a leave run", 12, 7, w - 40, h - 1, 31, 0},
        {"pane of odd corner", 77, 3, 77 + 250, h - 20, 5, 19},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const int32_t pw = k.px1 - k.px0 + 1, ph = k.py1 - k.py0 + 1;
        FillVideo(kSentinel);
        Bytes expected = Video();
        for (int32_t j = 0; j < ph; j++) {
            const std::vector<bool> mask = CopyMask(rows[size_t(k.py0 + j)], w);
            for (int32_t i = 0; i < pw; i++) {
                if (mask[size_t(k.px0 + i)]) {
                    ScreenAt(c, expected, k.x0 + i, k.y0 + j) = win.at(k.px0 + i, k.py0 + j);
                }
            }
        }
        const RAS_PANE pane = win.Pane(k.px0, k.py0, k.px1, k.py1);
        RAS_pane_refresh(&pane, k.x0, k.y0, k.x0 + pw - 1, k.y0 + ph - 1);
        ExpectVideo(c, expected);
    }
    // The example row stated plainly: from x 0, pixels 0-9 copied, 10-14
    // left, 15 on copied; from window x 12, 3 pixels left, then copied.
    FillVideo(kSentinel);
    RAS_window_refresh(&win.window, 0, 0, w - 1, h - 1);
    const uint8_t *row7 = SimVideo() + 7 * c.pitch;
    EXPECT_EQ(row7[9], win.at(9, 7));
    EXPECT_EQ(row7[10], kSentinel);
    EXPECT_EQ(row7[14], kSentinel);
    EXPECT_EQ(row7[15], win.at(15, 7));
    const uint8_t *row8 = SimVideo() + 8 * c.pitch;
    EXPECT_EQ(row8[6], kSentinel);
    EXPECT_EQ(row8[7], win.at(7, 8));
    FillVideo(kSentinel);
    const RAS_PANE from12 = win.Pane(12, 7, 112, 7);
    RAS_pane_refresh(&from12, 0, 0, 100, 0);
    EXPECT_EQ(SimVideo()[2], kSentinel);
    EXPECT_EQ(SimVideo()[3], win.at(15, 7));

    // With a shadow equal to the window nothing is written; after a pixel
    // of a copy run and one of a leave run change, only the first shows and
    // only the first reaches the shadow.
    Bytes shadow = win.Snapshot();
    win.window.shadow = shadow.data();
    FillVideo(kSentinel);
    const Bytes untouched = Video();
    RAS_window_refresh(&win.window, 0, 0, w - 1, h - 1);
    ExpectVideo(c, untouched);
    win.at(20, 7) = uint8_t(win.at(20, 7) ^ 0x80);
    win.at(12, 7) = uint8_t(win.at(12, 7) ^ 0x80);
    Bytes expected = untouched;
    // The copy run from 15 pairs its pixels from there: (19, 20).
    ScreenAt(c, expected, 19, 7) = win.at(19, 7);
    ScreenAt(c, expected, 20, 7) = win.at(20, 7);
    RAS_window_refresh(&win.window, 0, 0, w - 1, h - 1);
    ExpectVideo(c, expected);
    EXPECT_EQ(shadow[7 * size_t(w) + 20], win.at(20, 7));
    EXPECT_NE(shadow[7 * size_t(w) + 12], win.at(12, 7));
    win.window.shadow = nullptr;

    // Scaled refreshes ignore the stencil, even one that leaves everything.
    std::vector<Bytes> leave_rows(size_t(h), Bytes(size_t(w / 127 + 1), 0x7F));
    TestWindow tall(w, h / 2);
    TestWindow both(w / 2, h / 2);
    for (TestWindow *t : {&tall, &both}) {
        FillPixels(*t, uint32_t(t->width));
        Bytes none =
            MakeStencil(std::vector<Bytes>(leave_rows.begin(), leave_rows.begin() + t->height));
        t->window.stencil = none.data();
        FillVideo(kSentinel);
        Bytes want = Video();
        ShowInto(c, want, t->pixels.get(), t->width, t->width, t->height, 0, 0, w - 1, h - 1);
        RAS_window_refresh(&t->window, 0, 0, w - 1, h - 1);
        ExpectVideo(c, want);
    }
}

// No bank call names bank FFFFh, the value that means none is selected.
void ExpectNoCallForNoBank(size_t mark) {
    const std::vector<SimInt10Call> &calls = SimInt10Calls();
    for (size_t i = mark; i < calls.size(); i++) {
        EXPECT_FALSE(calls[i].ax == 0x4F05 && calls[i].dx == 0xFFFF) << "call " << i - mark;
    }
}

// A call made from an interrupt while a refresh or a read runs; the
// interrupt comes right after the interrupted call has moved its window to
// its second bank. A refresh leaves the read side unknown, so a nested read
// that ends only makes the refresh forget the read side again (no call for
// bank FFFFh) and puts window A back where the refresh had it; a nested
// refresh inside a read puts both windows back.
TEST_P(Vesa, NestedCallRestoresTheInterruptedBanks) {
    const int32_t w = c.width, h = c.height;
    TestWindow before(w, h), a(w, h), b(100, 10);
    FillPixels(before, 51);
    FillPixels(a, 52);
    FillPixels(b, 53);
    RAS_window_refresh(&before.window, 0, 0, w - 1, h - 1);

    // Reads nested in a refresh: the top rows are the refresh's already, the
    // bottom rows not yet.
    TestWindow top(100, 10), bottom(100, 10);
    bool ran = false;
    RAS_bank_reset();
    size_t mark = SimInt10Calls().size();
    SimArmBiosHook(2, [&] {
        ran = true;
        ReadBack(&top.window, 0, 0, 99, 9);
        ReadBack(&bottom.window, 0, h - 10, 99, h - 1);
    });
    RAS_window_refresh(&a.window, 0, 0, w - 1, h - 1);
    ASSERT_TRUE(ran);
    ExpectNoCallForNoBank(mark);
    Bytes expected = Video();
    ShowInto(c, expected, a.pixels.get(), w, w, h, 0, 0, w - 1, h - 1);
    ExpectVideo(c, expected);
    for (int32_t y = 0; y < 10; y++) {
        for (int32_t x = 0; x < 100; x++) {
            ASSERT_EQ(top.at(x, y), a.at(x, y)) << x << ", " << y;
            ASSERT_EQ(bottom.at(x, y), before.at(x, h - 10 + y)) << x << ", " << y;
        }
    }
    // The read side that was forgotten is programmed by the next read.
    TestWindow back(w, h);
    ReadBack(&back.window, 0, 0, w - 1, h - 1);
    EXPECT_EQ(back.Snapshot(), a.Snapshot());

    // A refresh nested in a read, over rows the read has passed already.
    ran = false;
    RAS_bank_reset();
    mark = SimInt10Calls().size();
    SimArmBiosHook(4, [&] {
        ran = true;
        SimWindowShowsReads(false);
        RAS_window_refresh(&b.window, 0, 0, 99, 9);
        SimWindowShowsReads(true);
    });
    ReadBack(&back.window, 0, 0, w - 1, h - 1);
    ASSERT_TRUE(ran);
    ExpectNoCallForNoBank(mark);
    EXPECT_EQ(back.Snapshot(), a.Snapshot());
    ShowInto(c, expected, b.pixels.get(), 100, 100, 10, 0, 0, 99, 9);
    ExpectVideo(c, expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Vesa, ::testing::ValuesIn(Layouts()), CaseName);

TEST_P(VesaModule, DescribesItsMode) {
    const RAS_DRIVER_INFO *info = RAS_describe_driver();
    ASSERT_NE(info, nullptr);
    const std::vector<int32_t> fields = {info->width,  info->height, info->field3, info->colors,
                                         info->field5, info->field6, info->field7};
    EXPECT_EQ(fields, (std::vector<int32_t>{c.width, c.height, 1, 256, 1, 1, 0}));
    if (c.is("RD04.DLL")) {
        EXPECT_EQ(fields, (std::vector<int32_t>{640, 400, 1, 256, 1, 1, 0}));
    }
    if (c.is("RD01.DLL")) {
        EXPECT_EQ(fields, (std::vector<int32_t>{1024, 768, 1, 256, 1, 1, 0}));
    }
}

TEST_P(VesaModule, SavedScreenShowsTheWindowThroughTheDac) {
    for (int32_t i = 0; i < 256; i++) {
        const uint8_t rgb[3] = {uint8_t(i & 63), uint8_t((i * 7) & 63), uint8_t((255 - i) >> 2)};
        RAS_DAC_write(i, rgb);
    }
    TestWindow win(c.width, c.height);
    FillPixels(win, 41);
    RAS_window_refresh(&win.window, 0, 0, c.width - 1, c.height - 1);

    EXPECT_EQ(SavedScreenMismatches(win.pixels.get(), c.width, c.height), 0u);
}

// What a BIOS reports that would make no sense as a bank step or a pitch is
// replaced: a granularity of 0 or above 64 KB, or a failed query, by 64 KB
// (bank value 1 per 64 KB); a line shorter than the mode's width, or a
// failed query, by the width. The adapter really has 64 KB banks and rows
// at the width, so the screen is only right with those.
TEST_P(VesaModule, NonsenseFromTheBiosIsReplaced) {
    struct Case {
        const char *name;
        int32_t granularity, pitch; // reported; -1: the real one
        bool fails;
    } cases[] = {
        {"granularity 0", 0, -1, false},
        {"granularity 128", 128, -1, false},
        {"granularity 65535", 65535, -1, false},
        {"4F01h fails", -1, -1, true},
        {"line 8 bytes short", -1, c.width - 8, false},
        {"line 0", -1, 0, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        SimVesaConfig config = c.config;
        config.reported_granularity_kb = k.granularity;
        config.reported_bytes_per_line = k.pitch;
        config.mode_info_fails = k.fails;
        ASSERT_TRUE(SimResetVesa(config));
        const size_t mark = SimInt10Calls().size();
        RAS_init_driver();
        const std::vector<std::string> calls = CallsSince(mark);
        ASSERT_EQ(calls.size(), 5u);
        EXPECT_EQ(calls[1], CallText({0x4F02, c.mode, 0, 0}));
        EXPECT_EQ(SimBiosMode(), c.mode);
        ExpectFullRefreshLands(c);
        uint8_t *address = nullptr;
        int32_t count = 0;
        const int32_t y = 0x10000 / c.width + 1; // a row of the second 64 KB
        RAS_line_address(0, y, &address, &count);
        EXPECT_EQ(address, hw_window() + (uint32_t(c.width * y) & 0xFFFF));
        EXPECT_EQ(SimWindow().write_base[0], kSimWindowBytes);
    }
}

// With one window the BIOS refuses window B; window A serves both ways.
TEST_P(VesaModule, OneWindowServesBothWays) {
    ASSERT_FALSE(c.config.two_windows);
    ExpectFullRefreshLands(c);
    TestWindow shown(c.width, c.height);
    FillPixels(shown, 4);
    RAS_window_refresh(&shown.window, 0, 0, c.width - 1, c.height - 1);
    TestWindow back(c.width, c.height);
    RAS_bank_reset();
    const size_t mark = SimInt10Calls().size();
    ReadBack(&back.window, 0, 0, c.width - 1, c.height - 1);
    EXPECT_EQ(back.Snapshot(), shown.Snapshot());
    EXPECT_EQ(CallsSince(mark), ReadSelections(ScreenBanks(c)));
}

INSTANTIATE_TEST_SUITE_P(Modules, VesaModule, ::testing::ValuesIn(Modules()), CaseName);

} // namespace
