// Tests of the chipset driver modules RD05 to RD15 on their simulated
// adapters, one table of modules over every test: the mode set with its
// unlock writes, refreshes and reads through the banked window with their
// clamping and scaling, area wipe, line address, DAC, the bank register
// values and their cache, a module on an adapter it is not made for, and a
// refresh nested inside another one. Expected screens are computed here
// from the 16.16 step formula, independently of the driver's walk; where a
// pixel's bank lies is computed from the module's row layout.
#include "hw.h"
#include "module_catalogue.h"
#include "module_loader.h"
#include "raster.h"
#include "sim.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 640;

// A register a bank selection or an unlock write leaves behind.
enum class Reg : uint8_t { Seq, Gc, Ext, Misc, Port3cd };
struct RegValue {
    Reg reg;
    uint8_t index;
    uint8_t mask;
    uint8_t value;
};

uint8_t ReadReg(Reg reg, uint8_t index) {
    switch (reg) {
    case Reg::Seq:
        return SimRegister(SimRegs::Sequencer, index);
    case Reg::Gc:
        return SimRegister(SimRegs::Graphics, index);
    case Reg::Ext:
        return SimRegister(SimRegs::Extension, index);
    case Reg::Misc:
        return SimMiscOutput();
    case Reg::Port3cd:
        break;
    }
    return hw_in8(0x3CD);
}

SimAccess Out8(uint16_t port, uint8_t value) {
    return {port, value, SimDir::Out, 8};
}
SimAccess Out16(uint16_t port, uint8_t index, uint8_t data) {
    return {port, uint16_t(index | data << 8), SimDir::Out, 16};
}

// What the tests know of each module beyond its catalogue row.
struct ModuleFacts {
    const char *file;
    SimInt10Call mode_set;   // the BIOS call of the mode set
    uint32_t cleared_banks;  // 64 KB banks the module clears itself; 0: the BIOS clears
    bool clear_with_irq_off; // those banks cleared with interrupts disabled
    // Set before init, so that read-modify-writes show what they keep.
    std::function<void()> prepare;
    std::vector<SimAccess> unlock;   // writes that follow the mode set, in this order
    std::vector<SimAccess> shutdown; // writes before the text mode is set
    // The data of the access that starts the selection of bank value b.
    std::function<uint16_t(uint16_t b)> marker_data;
    // The third 64 KB bank (the bank of screen offset 0x20000): its bank
    // value and the registers that selecting it leaves.
    uint16_t third_bank;
    std::vector<RegValue> third_bank_registers;
    const char *wrong_profile; // an adapter whose bank register differs
};

uint16_t Plain(uint16_t b) {
    return uint16_t(b & 0xFF);
}

// Headland: SRE0, SRCC and SRC8 set to FFh, so that the unlock writes show
// the bits they clear.
void HeadlandAllOnes() {
    hw_out16(0x3C4, 0xEA06);
    for (const uint8_t index : {0xE0, 0xCC, 0xC8}) {
        hw_out16(0x3C4, uint16_t(index | 0xFF00));
    }
    hw_out16(0x3C4, 0x0006);
}

const std::vector<SimAccess> kHeadlandUnlock = {Out16(0x3C4, 0x06, 0xEA), Out16(0x3C4, 0xE0, 0x77),
                                                Out16(0x3C4, 0xCC, 0xFE), Out16(0x3C4, 0xC8, 0xBF)};
const std::vector<SimAccess> kChipsUnlock = {Out8(0x46E8, 0x1E), Out8(0x103, 0x80),
                                             Out8(0x46E8, 0x0E)};

const ModuleFacts kFacts[] = {
    {"RD05.DLL",
     {0x6F05, 0x0066, 0, 0},
     0,
     false,
     HeadlandAllOnes,
     kHeadlandUnlock,
     {},
     [](uint16_t b) { return uint16_t(b & 1); },
     2,
     // Bank 3 is checked on its own (ThirdBankAndPartCases).
     {{Reg::Seq, 0xF9, 0xFF, 0x00}, {Reg::Misc, 0, 0x20, 0x20}, {Reg::Seq, 0xF6, 0x0F, 0x00}},
     "headland-2"},
    {"RD06.DLL",
     {0x00E0, 0, 0, 0},
     4,
     true,
     nullptr,
     {Out16(0x3CE, 0x0F, 0x20)},
     {},
     // Miscellaneous Output as the mode set leaves it (63h), bit 5 from bank bit 0.
     [](uint16_t b) { return uint16_t((b & 1) ? 0x43 : 0x63); },
     2,
     {{Reg::Misc, 0, 0x20, 0x20}, {Reg::Gc, 0x0D, 0x07, 0x01}},
     "ahead-b"},
    {"RD07.DLL",
     {0x6F05, 0x0066, 0, 0},
     0,
     false,
     HeadlandAllOnes,
     kHeadlandUnlock,
     {},
     [](uint16_t b) { return uint16_t(b << 4 & 0xF0); },
     2,
     {{Reg::Seq, 0xE8, 0xF0, 0x20}},
     "headland-1"},
    {"RD08.DLL",
     {0x00DF, 0, 0, 0},
     5,
     true,
     nullptr,
     {Out8(0x3CE, 0x0B), Out8(0x3CF, 0x00)},
     {},
     Plain,
     0x20,
     {{Reg::Gc, 0x09, 0xFF, 0x20}},
     "paradise"},
    {"RD09.DLL",
     {0x4F02, 0x0101, 0, 0},
     5,
     true,
     [] { hw_out16(0x3C4, 0xFF11); },
     {Out8(0x3C4, 0x11), Out8(0x3C5, 0xFF), Out8(0x3C5, 0xFF), Out8(0x3C5, 0x9F)},
     {},
     Plain,
     0x22,
     {{Reg::Port3cd, 0, 0xFF, 0x22}},
     "oak"},
    {"RD10.DLL",
     {0x00F8, 0, 0, 0},
     4,
     true,
     nullptr,
     kChipsUnlock,
     {},
     Plain,
     0x20,
     {{Reg::Ext, 0x10, 0xFF, 0x20}},
     "chips-2"},
    {"RD11.DLL",
     {0x00F8, 0, 0, 0},
     4,
     true,
     nullptr,
     kChipsUnlock,
     {},
     Plain,
     0x02,
     {{Reg::Ext, 0x0B, 0xFF, 0x02}},
     "chips-1"},
    {"RD12.DLL",
     {0x00E1, 0, 0, 0},
     5,
     true,
     nullptr,
     {},
     {},
     Plain,
     0x22,
     {{Reg::Ext, 0x11, 0xFF, 0x22}},
     "tseng"},
    {"RD13.DLL",
     {0x00E0, 0, 0, 0},
     4,
     true,
     nullptr,
     {Out16(0x3CE, 0x0F, 0x20)},
     {},
     Plain,
     0x02,
     {{Reg::Gc, 0x0D, 0xFF, 0x02}},
     "ahead-a"},
    {"RD14.DLL",
     {0x0093, 0, 0, 0},
     4,
     false,
     nullptr,
     {},
     {},
     Plain,
     0x22,
     {{Reg::Port3cd, 0, 0xFF, 0x22}},
     "cirrus"},
    // The bank of screen offset 0x20000 is that of row 204's group, 6.
    {"RD15.DLL",
     {0x005E, 0, 0, 0},
     0,
     false,
     nullptr,
     {Out16(0x3CE, 0x0F, 0x05), Out8(0x3CE, 0x0B), Out8(0x3CF, 0x00)},
     {Out16(0x3CE, 0x0F, 0x00)},
     Plain,
     30,
     {{Reg::Gc, 0x09, 0xFF, 30}, {Reg::Gc, 0x0B, 0x08, 0x00}},
     "tseng"},
};

struct ModuleCase {
    const MODULE_CATALOGUE_ENTRY *entry;
    const ModuleFacts *facts;
    const char *file;
    const char *profile;
    int32_t height;
    bool groups; // rows in groups of 32, each starting its own bank
};

void PrintTo(const ModuleCase &m, std::ostream *os) {
    *os << m.file;
}

// Every chipset module of the catalogue, with its facts; a module without
// facts fails the suite.
std::vector<ModuleCase> AllModules() {
    std::vector<ModuleCase> out;
    for (const MODULE_CATALOGUE_ENTRY &e : kModuleCatalogue) {
        if (std::strcmp(e.layout, "vesa") == 0) {
            continue; // the VESA modules have a suite of their own
        }
        const ModuleFacts *facts = nullptr;
        for (const ModuleFacts &f : kFacts) {
            if (std::strcmp(f.file, e.file) == 0) {
                facts = &f;
            }
        }
        out.push_back(
            {&e, facts, e.file, e.profile, e.height, std::strcmp(e.layout, "groups32") == 0});
    }
    return out;
}

// Where screen pixel (x, y) lies for the module: the bank value that holds
// it, its window offset and the bytes from there to the end of the row or
// the window. Screen pixels are at 640 * y + x in video memory on every
// module.
struct Place {
    uint16_t bank;
    uint32_t offset;
    int32_t count;
};

Place PlaceOf(const ModuleCase &m, int32_t x, int32_t y) {
    if (m.groups) {
        return {uint16_t(5 * (y / 32)), uint32_t(kWidth * (y % 32) + x), kWidth - x};
    }
    const uint32_t at = uint32_t(kWidth * y + x);
    const uint32_t offset = at & 0xFFFF;
    return {uint16_t((at >> 16) * m.entry->bank_step), offset,
            std::min(int32_t(0x10000 - offset), kWidth - x)};
}

// The video memory offset that window offset 0 shows with bank value b.
uint32_t WindowStart(const ModuleCase &m, uint16_t b) {
    return m.groups ? uint32_t(b) * 4096 : uint32_t(b / m.entry->bank_step) * 0x10000;
}

// The bank values a full-screen refresh selects, in order.
std::vector<uint16_t> RefreshBanks(const ModuleCase &m) {
    std::vector<uint16_t> banks;
    for (int32_t y = 0; y < m.height; y++) {
        const Place start = PlaceOf(m, 0, y);
        for (const uint16_t b :
             {start.bank, PlaceOf(m, std::min(start.count, kWidth - 1), y).bank}) {
            if (banks.empty() || banks.back() != b) {
                banks.push_back(b);
            }
        }
    }
    return banks;
}

bool IsMarker(const ModuleCase &m, const SimAccess &a) {
    const MODULE_CATALOGUE_ENTRY &e = *m.entry;
    // The Chips and Technologies pair moves with the CRTC addressing.
    const bool port = a.port == e.bank_port || (e.bank_port == 0x3D6 && a.port == 0x3B6);
    if (a.dir != SimDir::Out || !port) {
        return false;
    }
    if (e.bank_index < 0) {
        return a.width == 8;
    }
    return a.width == 16 && (a.value & 0xFF) == e.bank_index;
}

// The data of the bank selections in the trace, in order.
std::vector<int32_t> BankWrites(const ModuleCase &m) {
    std::vector<int32_t> out;
    for (const SimAccess &a : SimTrace()) {
        if (IsMarker(m, a)) {
            out.push_back(m.entry->bank_index < 0 ? a.value : a.value >> 8);
        }
    }
    return out;
}

// The marker data of selecting each bank value in turn.
std::vector<int32_t> Selections(const ModuleCase &m, const std::vector<uint16_t> &banks) {
    std::vector<int32_t> out;
    for (const uint16_t b : banks) {
        out.push_back(m.facts->marker_data(b));
    }
    return out;
}

// Fills an off-screen window with xorshift values from seed.
void FillNoise(TestWindow &win, uint32_t seed) {
    uint32_t x = seed;
    for (size_t i = 0; i < win.size(); i++) {
        win.pixels[i] = uint8_t(XorShift32(x) >> 24);
    }
}

int64_t Step(int64_t source, int64_t destination) {
    return source * 65536 / destination;
}

// What a refresh of the w x h source at src (rows stride bytes apart) into
// the screen rectangle leaves in video memory (screen rows are 640 bytes
// from offset 0): clamped to the screen, scaled by the step formula.
void ShowInto(Bytes &video, int32_t height, const uint8_t *src, int64_t stride, int32_t w,
              int32_t h, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, kWidth - 1);
    y1 = std::min(y1, height - 1);
    if (x0 > x1 || y0 > y1) {
        return;
    }
    const int32_t dw = x1 - x0 + 1, dh = y1 - y0 + 1;
    const int64_t hs = Step(w, dw), vs = Step(h, dh);
    for (int32_t k = 0; k < dh; k++) {
        const uint8_t *row = src + (k * vs >> 16) * stride;
        for (int32_t i = 0; i < dw; i++) {
            video[size_t(y0 + k) * kWidth + size_t(x0 + i)] = row[i * hs >> 16];
        }
    }
}

Bytes Video() {
    return Bytes(SimVideo(), SimVideo() + kSimVideoBytes);
}

// Compares all of video memory, reporting the first differing pixel.
void ExpectVideo(const Bytes &expected) {
    const uint8_t *video = SimVideo();
    size_t bad = 0, first = 0;
    for (size_t i = 0; i < kSimVideoBytes; i++) {
        if (video[i] != expected[i] && bad++ == 0) {
            first = i;
        }
    }
    EXPECT_EQ(bad, 0u) << "first at offset " << first << " (x " << first % kWidth << ", y "
                       << first / kWidth << "): " << int(video[first]) << " instead of "
                       << int(expected[first]);
}

void FillVideo(uint8_t value) {
    std::memset(SimVideo(), value, kSimVideoBytes);
}

class Chipset : public ::testing::TestWithParam<ModuleCase> {
  protected:
    LOADED_MODULE module{};
    int32_t height = 0;

    void SetUp() override {
        const ModuleCase &m = GetParam();
        ASSERT_NE(m.facts, nullptr) << m.file << " has no row in kFacts";
        height = m.height;
        char error[256];
        const std::string path = std::string(MODULE_DIR) + "/" + m.file;
        ASSERT_NE(module_load(path.c_str(), &module, error, sizeof error), nullptr) << error;
        RAS_register_driver(module.base);
        ASSERT_TRUE(SimReset(m.profile)) << "no simulator profile " << m.profile;
        RAS_init_driver();
        SimClearTrace();
    }
    void TearDown() override { module_unload(&module); }
};

std::string ModuleName(const ::testing::TestParamInfo<ModuleCase> &info) {
    return std::string(info.param.file, 4);
}

// Whether want appears in trace in order, other accesses between.
bool InOrder(const std::vector<SimAccess> &trace, const std::vector<SimAccess> &want) {
    size_t next = 0;
    for (const SimAccess &a : trace) {
        if (next < want.size() && a == want[next]) {
            next++;
        }
    }
    return next == want.size();
}

TEST_P(Chipset, InitSetsTheModeAndClearsMemory) {
    const ModuleCase &m = GetParam();
    const ModuleFacts &f = *m.facts;
    ASSERT_TRUE(SimReset(m.profile));
    if (f.prepare) {
        f.prepare();
    }
    uint32_t seed = 99;
    for (uint32_t i = 0; i < kSimVideoBytes; i++) {
        SimVideo()[i] = uint8_t(XorShift32(seed));
    }
    SimClearTrace();
    RAS_init_driver();

    ASSERT_EQ(SimInt10Calls().size(), 1u);
    EXPECT_EQ(SimInt10Calls()[0], f.mode_set);
    const size_t cleared =
        f.cleared_banks == 0 ? kSimVideoBytes : size_t(f.cleared_banks) * kSimWindowBytes;
    EXPECT_EQ(std::count(SimVideo(), SimVideo() + cleared, 0), ptrdiff_t(cleared));
    // The banks are cleared in order and bank 0 is selected at the end.
    std::vector<uint16_t> banks;
    for (uint32_t k = 0; k < f.cleared_banks; k++) {
        banks.push_back(uint16_t(k * m.entry->bank_step));
    }
    banks.push_back(0);
    EXPECT_EQ(BankWrites(m), Selections(m, banks));
    EXPECT_EQ(SimWindow().write_base[0], 0u);
    EXPECT_EQ(SimWindow().read_base[0], 0u);
    EXPECT_EQ(SimWindow().write_base[1], kSimWindowBytes / 2);
    EXPECT_TRUE(SimIrqEnabled());
    EXPECT_TRUE(InOrder(SimTrace(), f.unlock)) << "the unlock and set-up writes";

    const SimScreen screen = SimScreenGeometry();
    EXPECT_TRUE(screen.graphics);
    EXPECT_FALSE(screen.blanked);
    EXPECT_EQ(screen.width, kWidth);
    EXPECT_EQ(screen.height, m.height);
    EXPECT_EQ(screen.pitch, uint32_t(kWidth));
    EXPECT_EQ(screen.start, 0u);

    if (std::string(m.file) == "RD14.DLL") {
        const uint8_t attributes[21] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                        0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                                        0x0E, 0x0F, 0x01, 0x00, 0x0F, 0x00, 0x00};
        const uint8_t crtc[24] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F,
                                  0x00, 0x40, 0x0D, 0x0E, 0x00, 0x00, 0x03, 0xC0,
                                  0x9C, 0x8E, 0x8F, 0x50, 0x60, 0x96, 0xB9, 0xAB};
        for (uint8_t i = 0; i < 21; i++) {
            EXPECT_EQ(SimRegister(SimRegs::Attribute, i), attributes[i]) << "AR" << int(i);
        }
        for (uint8_t i = 0; i < 24; i++) {
            EXPECT_EQ(SimRegister(SimRegs::Crtc, i), crtc[i]) << "CR" << int(i);
        }
    }
}

// The modules that clear their banks themselves do it with interrupts
// disabled, except RD14, which reprograms the controllers with them
// disabled and clears with them enabled. An interrupt raised at the first
// access of a sequence runs where they are enabled again.
TEST_P(Chipset, InterruptsDuringInit) {
    const ModuleCase &m = GetParam();
    const ModuleFacts &f = *m.facts;
    ASSERT_TRUE(SimReset(m.profile));
    RAS_init_driver();
    const std::vector<SimAccess> plain = SimTrace();
    auto first = [&](auto match) {
        return size_t(std::find_if(plain.begin(), plain.end(), match) - plain.begin());
    };
    auto last = [&](auto match) {
        return plain.size() - 1 -
               size_t(std::find_if(plain.rbegin(), plain.rend(), match) - plain.rbegin());
    };
    // Run init again with a hook after access number `after`; the number of
    // accesses made when the hook runs.
    auto hook_runs_at = [&](size_t after) {
        EXPECT_TRUE(SimReset(m.profile));
        size_t at = 0;
        SimArmHook(uint32_t(after), [&at] { at = SimTrace().size(); });
        RAS_init_driver();
        return at;
    };
    ASSERT_TRUE(std::none_of(plain.begin(), plain.end(),
                             [](const SimAccess &a) { return a.dir == SimDir::Delay; }));
    if (f.cleared_banks == 0) {
        return;
    }

    const int32_t second = f.marker_data(m.entry->bank_step);
    size_t second_clear = 0;
    for (size_t i = 0, seen = 0; i < plain.size(); i++) {
        if (IsMarker(m, plain[i]) && seen++ == 1) {
            second_clear = i;
            break;
        }
    }
    ASSERT_EQ(m.entry->bank_index < 0 ? plain[second_clear].value : plain[second_clear].value >> 8,
              second);
    const size_t unblank = last([](const SimAccess &a) { return a.port == 0x3C5; });
    ASSERT_LT(second_clear, unblank);
    EXPECT_EQ(hook_runs_at(second_clear + 1),
              f.clear_with_irq_off ? unblank + 1 : second_clear + 1);

    if (std::string(m.file) == "RD14.DLL") {
        const size_t attributes = first([](const SimAccess &a) { return a.port == 0x3C0; });
        const size_t crtc = last([](const SimAccess &a) { return a.port == 0x3D4; });
        ASSERT_LT(attributes, crtc);
        EXPECT_EQ(hook_runs_at(attributes + 1), crtc + 1);
    }
}

TEST_P(Chipset, ShutdownReturnsToTextMode) {
    RAS_shutdown_driver();
    ASSERT_FALSE(SimInt10Calls().empty());
    EXPECT_EQ(SimInt10Calls().back(), (SimInt10Call{0x0003, 0, 0, 0}));
    EXPECT_FALSE(SimScreenGeometry().graphics);
    // No bank change; only the module's own lock.
    EXPECT_EQ(SimTrace(), GetParam().facts->shutdown);
}

// The clock ticks once per port access and a frame starts with its retrace,
// so a wait for the start of a retrace ends at a frame boundary.
TEST_P(Chipset, RetraceWaits) {
    RAS_wait_vblank();
    EXPECT_LT(SimClock() % kSimFrameTicks, kSimRetraceTicks);
    SimClearTrace();
    RAS_wait_vblank(); // already in retrace: one status read
    const std::vector<SimAccess> again = SimTrace();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].port, 0x3CC);
    EXPECT_EQ(again[1].port, 0x3DA);

    const uint64_t before = SimClock();
    RAS_wait_vblank_leading();
    EXPECT_EQ(SimClock() % kSimFrameTicks, 0u);
    EXPECT_GT(SimClock(), before + kSimFrameTicks - kSimRetraceTicks);

    // With monochrome addressing the status port is 0x3BA.
    hw_out8(0x3C2, uint8_t(SimMiscOutput() & ~1));
    SimClearTrace();
    RAS_wait_vblank_leading();
    EXPECT_EQ(SimTrace().back().port, 0x3BA);
    EXPECT_EQ(SimClock() % kSimFrameTicks, 0u);
}

struct RefreshCase {
    const char *name;
    int32_t ww, wh;             // window size
    bool pane;                  // through a pane of the window
    int32_t px0, py0, px1, py1; // the pane
    int32_t x0, y0, x1, y1;     // screen rectangle
};

TEST_P(Chipset, RefreshLeavesTheExpectedScreen) {
    const int32_t h = height;
    const RefreshCase cases[] = {
        {"full screen, unscaled", 640, h, false, 0, 0, 0, 0, 0, 0, 639, h - 1},
        {"clamped on every side, unscaled", 640, h, false, 0, 0, 0, 0, -10, -10, 700, h + 100},
        {"doubled both ways", 320, h / 2, false, 0, 0, 0, 0, 0, 0, 639, h - 1},
        {"halved both ways", 1280, 2 * h, false, 0, 0, 0, 0, 0, 0, 639, h - 1},
        {"stretched vertically over rows 204 and 307", 200, 50, false, 0, 0, 0, 0, 100, 180, 299,
         330},
        {"stretched horizontally over row 102", 150, 40, false, 0, 0, 0, 0, 200, 90, 399, 129},
        {"scaled both ways over row 204", 77, 33, false, 0, 0, 0, 0, 450, 190, 639, 230},
        {"clamped left and top, scaled", 100, 100, false, 0, 0, 0, 0, -30, -20, 69, 79},
        {"clamped right and bottom, scaled", 100, 100, false, 0, 0, 0, 0, 600, h - 50, 699, h + 49},
        {"bottom rows, unscaled", 640, 100, false, 0, 0, 0, 0, 0, h - 100, 639, h - 1},
        {"one pixel", 1, 1, false, 0, 0, 0, 0, 639, h - 1, 639, h - 1},
        {"one pixel over the whole screen", 1, 1, false, 0, 0, 0, 0, 0, 0, 639, h - 1},
        {"a source 32767 times wider", 32767, 1, false, 0, 0, 0, 0, 5, 5, 5, 5},
        {"pane, unscaled over row 307", 300, 300, true, 20, 30, 219, 129, 50, 300, 249, 399},
        {"pane clamped to its window", 40, 30, true, -10, -10, 49, 49, 300, 100, 339, 129},
        {"pane scaled over the lower splits", 300, 200, true, 10, 10, 109, 59, 0, 300, 639, h - 1},
        {"pane and screen both clamped", 64, 64, true, 50, 50, 80, 80, 630, -5, 660, 10},
    };
    uint32_t seed = 7;
    for (const RefreshCase &k : cases) {
        SCOPED_TRACE(k.name);
        TestWindow win(k.ww, k.wh);
        FillNoise(win, XorShift32(seed));
        FillVideo(0x5A);
        Bytes expected = Video();
        if (k.pane) {
            const RAS_PANE pane{&win.window, k.px0, k.py0, k.px1, k.py1};
            RAS_pane_refresh(&pane, k.x0, k.y0, k.x1, k.y1);
            const int32_t px0 = std::max(k.px0, 0), py0 = std::max(k.py0, 0);
            const int32_t px1 = std::min(k.px1, k.ww - 1), py1 = std::min(k.py1, k.wh - 1);
            ShowInto(expected, h, win.pixels.get() + py0 * k.ww + px0, k.ww, px1 - px0 + 1,
                     py1 - py0 + 1, k.x0, k.y0, k.x1, k.y1);
        } else {
            RAS_window_refresh(&win.window, k.x0, k.y0, k.x1, k.y1);
            ShowInto(expected, h, win.pixels.get(), k.ww, k.ww, k.wh, k.x0, k.y0, k.x1, k.y1);
        }
        ExpectVideo(expected);
    }
    // The doubled case once more against the plain statement of doubling.
    TestWindow small(320, h / 2);
    FillNoise(small, 5);
    RAS_window_refresh(&small.window, 0, 0, 639, h - 1);
    for (int32_t j = 0; j < h / 2; j += 17) {
        for (int32_t i = 0; i < 320; i += 13) {
            const uint8_t v = small.pixels[size_t(j * 320 + i)];
            EXPECT_EQ(SimVideo()[(2 * j) * kWidth + 2 * i], v);
            EXPECT_EQ(SimVideo()[(2 * j + 1) * kWidth + 2 * i + 1], v);
        }
    }
}

// Nothing visible, nothing sensible to scale, or nothing in the source: no
// port access (so no bank change) and no byte written.
TEST_P(Chipset, RefreshOfNothingTouchesNothing) {
    const int32_t h = height;
    TestWindow win(40, 30);
    FillNoise(win, 3);
    TestWindow wide(32768, 1);
    FillNoise(wide, 4);
    RAS_WINDOW empty{win.pixels.get(), -1, 29, nullptr, nullptr};
    struct Case {
        const char *name;
        const RAS_WINDOW *window;
        bool pane;
        int32_t px0, py0, px1, py1;
        int32_t x0, y0, x1, y1;
    } cases[] = {
        {"x0 = 640", &win.window, false, 0, 0, 0, 0, 640, 0, 700, 10},
        {"x1 = -1", &win.window, false, 0, 0, 0, 0, -100, 0, -1, 10},
        {"y0 = height", &win.window, false, 0, 0, 0, 0, 0, h, 10, h + 5},
        {"y1 = -1", &win.window, false, 0, 0, 0, 0, 0, -10, 10, -1},
        {"inverted rectangle", &win.window, false, 0, 0, 0, 0, 10, 10, 5, 20},
        {"window without pixels", &empty, false, 0, 0, 0, 0, 0, 0, 39, 29},
        {"a source 32768 times wider", &wide.window, false, 0, 0, 0, 0, 5, 5, 5, 5},
        {"pane right of its window", &win.window, true, 40, 0, 50, 10, 0, 0, 10, 10},
        {"pane above its window", &win.window, true, 0, -20, 10, -1, 0, 0, 10, 10},
        {"inverted pane", &win.window, true, 10, 0, 5, 10, 0, 0, 10, 10},
        {"pane, screen rectangle off", &win.window, true, 0, 0, 39, 29, 0, h, 39, h + 29},
    };
    FillVideo(0x33);
    const Bytes before = Video();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        SimClearTrace();
        if (k.pane) {
            const RAS_PANE pane{const_cast<RAS_WINDOW *>(k.window), k.px0, k.py0, k.px1, k.py1};
            RAS_pane_refresh(&pane, k.x0, k.y0, k.x1, k.y1);
        } else {
            RAS_window_refresh(k.window, k.x0, k.y0, k.x1, k.y1);
        }
        EXPECT_TRUE(SimTrace().empty());
        ExpectVideo(before);
    }
}

// RAS_window_read with the window backed by the adapter's read side, so
// that a module that selects the wrong read bank reads the wrong pixels.
void ReadBack(const RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    SimWindowShowsReads(true);
    RAS_window_read(window, x0, y0, x1, y1);
    SimWindowShowsReads(false);
}

TEST_P(Chipset, WindowReadReturnsTheScreen) {
    const int32_t h = height;
    TestWindow shown(640, h);
    FillNoise(shown, 11);
    RAS_window_refresh(&shown.window, 0, 0, 639, h - 1);
    TestWindow back(640, h);
    FillNoise(back, 12);
    ReadBack(&back.window, 0, 0, 639, h - 1);
    EXPECT_EQ(back.Snapshot(), shown.Snapshot());

    struct Case {
        const char *name;
        int32_t ww, wh;
        int32_t x0, y0, x1, y1;
    } cases[] = {
        {"same size over row 102", 300, 20, 200, 95, 499, 114},
        {"twice as tall: rows y0, y0 + 2, ...", 100, 50, 10, 95, 109, 194},
        {"shrunk across the split of row 307", 50, 30, 100, 290, 299, 319},
        {"enlarged both ways", 900, 20, 0, 200, 639, 209},
        {"bottom right pixel", 3, 2, 639, h - 1, 639, h - 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TestWindow win(k.ww, k.wh);
        FillNoise(win, 13);
        ReadBack(&win.window, k.x0, k.y0, k.x1, k.y1);
        const int32_t dw = k.x1 - k.x0 + 1, dh = k.y1 - k.y0 + 1;
        const int64_t hs = Step(dw, k.ww), vs = Step(dh, k.wh);
        Bytes expected(win.size());
        for (int32_t r = 0; r < k.wh; r++) {
            for (int32_t i = 0; i < k.ww; i++) {
                const int64_t y = k.y0 + (r * vs >> 16), x = k.x0 + (i * hs >> 16);
                expected[size_t(r * k.ww + i)] = shown.pixels[size_t(y * kWidth + x)];
            }
        }
        EXPECT_EQ(win.Snapshot(), expected);
    }

    // A rectangle that leaves the screen reads nothing.
    for (const int32_t x0 : {-1, 600}) {
        TestWindow win(20, 20);
        FillNoise(win, 14);
        const Bytes before = win.Snapshot();
        RAS_window_read(&win.window, x0, h - 10, x0 + 100, h + 9);
        EXPECT_EQ(win.Snapshot(), before);
    }
}

TEST_P(Chipset, AreaWipe) {
    const int32_t h = height;
    struct Case {
        int32_t x0, y0, x1, y1, color;
    } cases[] = {
        {250, 100, 599, 310, 0x1C3}, // over rows 102, 204 and 307; colour's low byte
        {0, 0, 639, h - 1, 7},
        {639, h - 1, 639, h - 1, 0xFF},
        {600, h - 5, 700, h + 5, 0x11}, // reaching off the screen: its visible part
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.x0 << "," << k.y0 << "-" << k.x1 << "," << k.y1);
        FillVideo(0x5A);
        Bytes expected = Video();
        for (int32_t y = k.y0; y <= std::min(k.y1, h - 1); y++) {
            for (int32_t x = k.x0; x <= std::min(k.x1, 639); x++) {
                expected[size_t(y * kWidth + x)] = uint8_t(k.color);
            }
        }
        RAS_area_wipe(k.x0, k.y0, k.x1, k.y1, k.color);
        ExpectVideo(expected);
    }
}

// The pixels at the ends of the window and of the rows, and the bytes
// that can be written from there.
TEST_P(Chipset, LineAddress) {
    const ModuleCase &m = GetParam();
    const int32_t h = m.height;
    std::vector<std::pair<int32_t, int32_t>> pixels = {{600, 102}, {0, 102}, {511, 204},
                                                       {512, 204}, {10, 0},  {639, h - 1}};
    if (m.groups) {
        pixels.insert(pixels.end(), {{0, 31}, {639, 31}, {0, 32}, {0, 399}});
    }
    for (const auto &[x, y] : pixels) {
        SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
        const Place want = PlaceOf(m, x, y);
        RAS_bank_reset();
        SimClearTrace();
        uint8_t *address = nullptr;
        int32_t count = -1;
        RAS_line_address(x, y, &address, &count);
        ASSERT_EQ(address, hw_window() + want.offset);
        ASSERT_EQ(count, want.count);
        EXPECT_EQ(BankWrites(m), Selections(m, {want.bank}));
        EXPECT_EQ(SimWindow().write_base[0], WindowStart(m, want.bank));
        // The bytes written there land at the pixel.
        FillVideo(0);
        std::memset(address, 0xEE, size_t(count));
        const uint8_t *pixel = SimVideo() + y * kWidth + x;
        EXPECT_EQ(std::count(pixel, pixel + count, 0xEE), count);
        EXPECT_EQ(std::count(SimVideo(), SimVideo() + kSimVideoBytes, 0xEE), count);
    }
    // The layouts' own cases, stated plainly.
    if (m.groups) {
        EXPECT_EQ(PlaceOf(m, 0, 31).offset, 31u * 640);
        EXPECT_EQ(PlaceOf(m, 0, 32).bank, 5);
        EXPECT_EQ(PlaceOf(m, 0, 32).offset, 0u);
        EXPECT_EQ(PlaceOf(m, 0, 399).bank, 60);
        EXPECT_EQ(PlaceOf(m, 0, 399).offset, 15u * 640);
    } else {
        EXPECT_EQ(PlaceOf(m, 600, 102).offset, 0x158u);
        EXPECT_EQ(PlaceOf(m, 600, 102).count, 40);
        EXPECT_EQ(PlaceOf(m, 0, 102).count, 256);
    }

    // Null outputs: only the bank is selected.
    RAS_bank_reset();
    SimClearTrace();
    RAS_line_address(600, 102, nullptr, nullptr);
    EXPECT_EQ(BankWrites(m), Selections(m, {PlaceOf(m, 600, 102).bank}));

    // Off the screen there is no pixel: null and 0, no bank change.
    const std::pair<int32_t, int32_t> off_screen[] = {{640, 0}, {-1, 0}, {0, m.height}, {0, -1}};
    for (const auto &[x, y] : off_screen) {
        SimClearTrace();
        uint8_t *address = hw_window();
        int32_t count = -1;
        RAS_line_address(x, y, &address, &count);
        EXPECT_EQ(address, nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(SimTrace().empty());
    }
}

// Selecting the bank of screen offset 0x20000 (the third 64 KB bank on
// the split layout) leaves the module's bank registers as the chip
// documents them, and the window shows that memory.
TEST_P(Chipset, ThirdBankRegisterValues) {
    const ModuleCase &m = GetParam();
    const ModuleFacts &f = *m.facts;
    ASSERT_EQ(PlaceOf(m, 512, 204).bank, f.third_bank);
    RAS_line_address(512, 204, nullptr, nullptr);
    EXPECT_EQ(BankWrites(m), Selections(m, {f.third_bank}));
    for (const RegValue &r : f.third_bank_registers) {
        SCOPED_TRACE(testing::Message() << "register " << int(r.reg) << " index " << int(r.index));
        EXPECT_EQ(ReadReg(r.reg, r.index) & r.mask, r.value);
    }
    const SimWindowMap map = SimWindow();
    EXPECT_EQ(map.write_base[0], WindowStart(m, f.third_bank));
    EXPECT_EQ(map.write_base[1], WindowStart(m, f.third_bank) + kSimWindowBytes / 2);
    EXPECT_EQ(map.read_base[0], map.write_base[0]);
    EXPECT_EQ(map.read_base[1], map.write_base[1]);

    // RD05's bank 3 (row 307 from x 128): SRF9 1, Miscellaneous Output bit 5
    // set, the SRF6 low nibble 0.
    if (std::string(m.file) == "RD05.DLL") {
        RAS_line_address(128, 307, nullptr, nullptr);
        EXPECT_EQ(SimRegister(SimRegs::Sequencer, 0xF9), 1);
        EXPECT_EQ(SimMiscOutput() & 0x20, 0x20);
        EXPECT_EQ(SimRegister(SimRegs::Sequencer, 0xF6) & 0x0F, 0);
        EXPECT_EQ(SimWindow().write_base[0], 3 * kSimWindowBytes);
    }
}

// A module on an adapter whose bank register lies elsewhere: the same
// comparison that the refresh tests make sees the pixels land elsewhere.
TEST_P(Chipset, WrongAdapterIsCaught) {
    const ModuleCase &m = GetParam();
    ASSERT_TRUE(SimReset(m.facts->wrong_profile));
    RAS_init_driver();
    TestWindow win(640, m.height);
    FillNoise(win, 77);
    RAS_window_refresh(&win.window, 0, 0, 639, m.height - 1);
    EXPECT_NE(std::memcmp(SimVideo(), win.pixels.get(), win.size()), 0);
}

TEST_P(Chipset, DacRoundTripKeepsTheInterruptState) {
    const uint8_t rgb[3] = {1, 33, 63};
    RAS_DAC_write(77, rgb);
    const std::vector<SimAccess> write_trace = SimTrace();
    uint8_t back[3] = {};
    RAS_DAC_read(77, back);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(rgb, rgb + 3));
    uint8_t entry[3] = {};
    SimDacEntry(77, entry);
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + 3), std::vector<uint8_t>(rgb, rgb + 3));
    EXPECT_TRUE(SimIrqEnabled());
    const std::vector<SimAccess> expected = {{0x3C8, 77, SimDir::Out, 8}, {0, 0, SimDir::Delay, 0},
                                             {0x3C9, 1, SimDir::Out, 8},  {0, 0, SimDir::Delay, 0},
                                             {0x3C9, 33, SimDir::Out, 8}, {0, 0, SimDir::Delay, 0},
                                             {0x3C9, 63, SimDir::Out, 8}};
    EXPECT_EQ(write_trace, expected);

    // Called with interrupts disabled, the DAC and bank-reset slots leave
    // them disabled.
    const bool was = hw_irq_off();
    RAS_DAC_write(3, rgb);
    EXPECT_FALSE(SimIrqEnabled());
    RAS_DAC_read(3, back);
    EXPECT_FALSE(SimIrqEnabled());
    RAS_bank_reset();
    EXPECT_FALSE(SimIrqEnabled());
    hw_irq_restore(was);
}

// The index in the trace of the start of the n-th bank selection (0 the
// first), or the trace's size.
size_t NthSelection(const ModuleCase &m, size_t n) {
    const std::vector<SimAccess> &trace = SimTrace();
    for (size_t i = 0, seen = 0; i < trace.size(); i++) {
        if (IsMarker(m, trace[i]) && seen++ == n) {
            return i;
        }
    }
    return trace.size();
}

TEST_P(Chipset, BankRegisterProgrammedOnlyWhenTheBankChanges) {
    const ModuleCase &m = GetParam();
    const std::vector<uint16_t> all = RefreshBanks(m);
    const std::vector<uint16_t> after_first(all.begin() + 1, all.end());
    // The port accesses of one bank selection.
    RAS_bank_reset();
    SimClearTrace();
    RAS_line_address(0, 0, nullptr, nullptr);
    const size_t one_selection = SimTrace().size();
    ASSERT_EQ(BankWrites(m).size(), 1u);

    TestWindow full(640, m.height);
    FillNoise(full, 21);
    // Right after a selection of bank 0 it is not selected again.
    SimClearTrace();
    RAS_window_refresh(&full.window, 0, 0, 639, m.height - 1);
    EXPECT_EQ(BankWrites(m), Selections(m, after_first));
    EXPECT_EQ(SimTrace().size(), after_first.size() * one_selection); // no other port access

    SimClearTrace();
    RAS_bank_reset();
    RAS_window_refresh(&full.window, 0, 0, 639, m.height - 1);
    EXPECT_EQ(BankWrites(m), Selections(m, all));

    // A small refresh inside bank 0: once after a reset, not again.
    TestWindow small(50, 20);
    FillNoise(small, 22);
    SimClearTrace();
    RAS_window_refresh(&small.window, 10, 5, 59, 24);
    EXPECT_EQ(BankWrites(m), Selections(m, {0}));
    SimClearTrace();
    RAS_window_refresh(&small.window, 10, 5, 59, 24);
    EXPECT_TRUE(BankWrites(m).empty());
    RAS_bank_reset();
    RAS_window_refresh(&small.window, 10, 5, 59, 24);
    EXPECT_EQ(BankWrites(m), Selections(m, {0}));

    // A read selects banks through the same cache.
    TestWindow back(640, m.height);
    FillNoise(back, 23);
    SimClearTrace();
    RAS_window_read(&back.window, 0, 0, 639, m.height - 1);
    EXPECT_EQ(BankWrites(m), Selections(m, after_first));
}

// A refresh run from an interrupt while a full-screen refresh of A is
// copying. The interrupt comes right after the first access of A's second
// bank selection, the one that moves A to its third bank (at row 204, x 512
// on the split layout, at row 64 with groups of rows): everything below
// where that bank starts is A's already, everything from there on A writes
// after the nested call. So the screen shows A, overlaid with B where B lies
// below that offset. The nested call must program its first bank even when
// the cache names it already, put A's bank back when it leaves, even when A
// was stopped halfway through programming it, and not use A's line buffer.
TEST_P(Chipset, NestedRefreshLeavesTheInterruptedOneIntact) {
    const ModuleCase &m = GetParam();
    const int32_t h = height;
    struct Case {
        const char *name;
        int32_t aw;             // A's width (A is shown on the whole screen)
        int32_t bw, bh;         // B's window
        bool pane;              // B through the pane (-5, 10)-(bw - 1, 13)
        int32_t x0, y0, x1, y1; // B's screen rectangle
    } cases[] = {
        // B moves to bank 2 itself and straddles the interrupt point.
        {"unscaled A, B across the interrupt point", 640, 500, 11, false, 100, 200, 599, 210},
        // A samples through its line buffer; B crosses the end of bank 0
        // through its own and ends in bank 1.
        {"scaled A, scaled pane B in bank 1", 320, 300, 40, true, 0, 100, 599, 103},
        // B starts in bank 2, where A is; A writes over it afterwards.
        {"unscaled A, B in A's bank", 640, 100, 10, false, 10, 210, 109, 219},
        // B in the rows where A's third bank starts on the grouped layout.
        {"unscaled A, B over row 64", 640, 300, 8, false, 200, 60, 499, 67},
    };
    const size_t boundary = WindowStart(m, RefreshBanks(m)[2]);
    uint32_t seed = 31;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TestWindow a(k.aw, h);
        FillNoise(a, XorShift32(seed));
        TestWindow b(k.bw, k.bh);
        FillNoise(b, XorShift32(seed));
        const RAS_PANE pane{&b.window, -5, 10, k.bw - 1, 13};
        // Where the interrupt comes: A's second selection in a run without one.
        RAS_init_driver();
        SimClearTrace();
        RAS_window_refresh(&a.window, 0, 0, 639, h - 1);
        const size_t interrupt_at = NthSelection(m, 1);
        ASSERT_LT(interrupt_at, SimTrace().size());
        FillVideo(0);
        RAS_init_driver();
        SimClearTrace();

        Bytes expected = Video();
        ShowInto(expected, h, a.pixels.get(), k.aw, k.aw, h, 0, 0, 639, h - 1);
        Bytes overlay = expected;
        if (k.pane) {
            ShowInto(overlay, h, b.pixels.get() + 10 * k.bw, k.bw, k.bw, 4, k.x0, k.y0, k.x1, k.y1);
        } else {
            ShowInto(overlay, h, b.pixels.get(), k.bw, k.bw, k.bh, k.x0, k.y0, k.x1, k.y1);
        }
        std::copy(overlay.begin(), overlay.begin() + ptrdiff_t(boundary), expected.begin());

        bool ran = false;
        std::vector<int32_t> nested_banks;
        SimArmHook(uint32_t(interrupt_at + 1), [&] {
            ran = true;
            const size_t start = SimTrace().size();
            if (k.pane) {
                RAS_pane_refresh(&pane, k.x0, k.y0, k.x1, k.y1);
            } else {
                RAS_window_refresh(&b.window, k.x0, k.y0, k.x1, k.y1);
            }
            for (size_t i = start; i < SimTrace().size(); i++) {
                if (IsMarker(m, SimTrace()[i])) {
                    nested_banks.push_back(m.entry->bank_index < 0 ? SimTrace()[i].value
                                                                   : SimTrace()[i].value >> 8);
                }
            }
        });
        RAS_window_refresh(&a.window, 0, 0, 639, h - 1);
        ASSERT_TRUE(ran);
        ASSERT_FALSE(nested_banks.empty());
        EXPECT_EQ(nested_banks.front(), m.facts->marker_data(PlaceOf(m, k.x0, k.y0).bank));
        ExpectVideo(expected);

        // Afterwards the module is out of the nested state: a plain refresh
        // of A shows A everywhere.
        ShowInto(expected, h, a.pixels.get(), k.aw, k.aw, h, 0, 0, 639, h - 1);
        RAS_window_refresh(&a.window, 0, 0, 639, h - 1);
        ExpectVideo(expected);
    }
}

TEST_P(Chipset, SavedScreenShowsTheWindowThroughTheDac) {
    for (int32_t i = 0; i < 256; i++) {
        const uint8_t rgb[3] = {uint8_t(i & 63), uint8_t((i * 7) & 63), uint8_t((255 - i) >> 2)};
        RAS_DAC_write(i, rgb);
    }
    TestWindow win(640, height);
    FillNoise(win, 41);
    RAS_window_refresh(&win.window, 0, 0, 639, height - 1);

    EXPECT_EQ(SavedScreenMismatches(win.pixels.get(), kWidth, height), 0u);
}

// The Chips and Technologies modules on an adapter that the BIOS sets up
// with monochrome addressing: the bank register is reached through the
// extension pair 0x3B6/0x3B7, and the colour pair is never touched.
TEST(ChipsModules, MonochromeAddressing) {
    for (const ModuleCase &m : AllModules()) {
        if (m.entry->bank_port != 0x3D6) {
            continue;
        }
        SCOPED_TRACE(m.file);
        LOADED_MODULE module{};
        char error[256];
        const std::string path = std::string(MODULE_DIR) + "/" + m.file;
        ASSERT_NE(module_load(path.c_str(), &module, error, sizeof error), nullptr) << error;
        RAS_register_driver(module.base);
        ASSERT_TRUE(SimReset(m.profile));
        SimBiosMonoAddressing(true);
        RAS_init_driver();
        ASSERT_EQ(SimMiscOutput() & 1, 0);
        TestWindow win(640, m.height);
        FillNoise(win, 51);
        RAS_bank_reset();
        SimClearTrace();
        RAS_window_refresh(&win.window, 0, 0, 639, m.height - 1);
        EXPECT_EQ(std::memcmp(SimVideo(), win.pixels.get(), win.size()), 0);
        EXPECT_EQ(BankWrites(m), Selections(m, RefreshBanks(m)));
        for (const SimAccess &a : SimTrace()) {
            EXPECT_EQ(a.port, 0x3B6) << "port " << std::hex << a.port;
        }
        module_unload(&module);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, Chipset, ::testing::ValuesIn(AllModules()), ModuleName);

} // namespace
