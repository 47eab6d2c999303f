// Tests of the chipset probe module RDPROBE on the simulated adapters: the
// result of each of its tests and the answer per adapter, the interrupt
// state around and during its tests, its BIOS search limit and the layout
// of its image.
#include "hw.h"
#include "module_loader.h"
#include "probe_chain.h"
#include "raster.h"
#include "sim.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Results = std::array<uint16_t, kProbeSteps>;

struct ProfileCase {
    const char *profile;
    // Ahead, V7, Paradise, S3, Oak, ATI, Cirrus, SR07, C&T, Trident, Tseng,
    // VESA, VESA 100h, VESA 101h, each run in turn after a reset.
    Results results;
    const char *answer;
};

const ProfileCase kProfiles[] = {
    {"vga", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD00.DLL"},
    {"ahead-a", {0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD06.DLL"},
    {"ahead-b", {0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD13.DLL"},
    {"headland-1", {0, 0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD05.DLL"},
    {"headland-2", {0, 0x65, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD07.DLL"},
    {"paradise", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD15.DLL"},
    {"oak", {0, 0, 0, 0, 0x87, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD12.DLL"},
    {"cirrus", {0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}, "RD08.DLL"},
    {"chips-1", {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0}, "RD10.DLL"},
    {"chips-2", {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, "RD11.DLL"},
    {"tseng", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, "RD14.DLL"},
    {"vesa", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4F, 0x4F, 0x4F}, "RD04.DLL"},
    {"port3cd", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4F, 0, 0x4F}, "RD03.DLL"},
    {"s3-81", {0, 0, 0, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD03.DLL"},
    {"s3-82", {0, 0, 0, 0x82, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD03.DLL"},
    {"s3-90", {0, 0, 0, 0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD03.DLL"},
    {"s3-a0", {0, 0, 0, 0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD03.DLL"},
    {"ati", {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, "RD17.DLL"},
    {"trident-1", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, "RD00.DLL"},
    {"trident-2", {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}, "RD16.DLL"},
    {"trident-late", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD00.DLL"},
    {"oak-01", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD00.DLL"},
    {"oak-80", {0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD18.DLL"},
    {"v7-zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD00.DLL"},
    // SR12 bit 6 stuck: the chip; SR12 bit 6 writable: SR10 bit 2 decides.
    {"paradise-sr12", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD15.DLL"},
    {"paradise-sr10", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD15.DLL"},
    {"paradise-none", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "RD00.DLL"},
    {"sr07", {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, "RD03.DLL"},
    {"vesa-101", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4F, 0, 0x4F}, "RD03.DLL"},
    {"vesa-nomodes", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4F, 0, 0}, "RD00.DLL"},
};

Results RunEachTest() {
    PROBE_VARIABLES vars{};
    Results r{};
    for (size_t step = 0; step < kProbeSteps; step++) {
        r[step] = probe_test(step, vars);
    }
    return r;
}

class Probe : public ::testing::Test {
  protected:
    void SetUp() override {
        char error[256] = "";
        base_ = module_load(MODULE_DIR "/RDPROBE.DLL", &module_, error, sizeof error);
        ASSERT_NE(base_, nullptr) << error;
    }
    void TearDown() override {
        if (base_ != nullptr) {
            module_unload(&module_);
        }
    }
    LOADED_MODULE module_{};
    uint8_t *base_ = nullptr;
};

TEST_F(Probe, AnswersEachAdapterThroughTheFirstRuleThatFires) {
    char *const buffer = RAS_driver_name(base_);
    for (const ProfileCase &c : kProfiles) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(SimReset(c.profile));
        EXPECT_EQ(RunEachTest(), c.results);
        ASSERT_TRUE(SimReset(c.profile));
        // Every answer lands in the one name buffer.
        EXPECT_EQ(RAS_driver_name(base_), buffer);
        EXPECT_STREQ(buffer, c.answer);
    }
}

// Where a hook armed for the next access runs, over one detect: rearmed each
// time, it runs at the end of each test that makes an access if the tests
// hold interrupts off throughout, and right after the first access of a
// test that does not. count is the trace whose length the hook records.
std::vector<size_t> HookRuns(const uint8_t *probe, void (*arm)(uint32_t, std::function<void()>),
                             size_t (*count)()) {
    std::vector<size_t> runs;
    std::function<void()> hook = [&] {
        EXPECT_FALSE(SimIrqEnabled());
        runs.push_back(count());
        arm(1, hook);
    };
    arm(1, hook);
    RAS_driver_name(probe);
    arm(1, nullptr);
    return runs;
}

// The same trace lengths from the tests run one at a time, up to the one
// whose rule fires: where each test that made an access ended.
std::vector<size_t> TestEnds(const char *profile, size_t (*count)()) {
    EXPECT_TRUE(SimReset(profile));
    PROBE_VARIABLES vars{};
    std::vector<size_t> ends;
    for (size_t step = 0; step < kProbeSteps; step++) {
        const size_t before = count();
        const uint16_t result = probe_test(step, vars);
        if (count() != before) {
            ends.push_back(count());
        }
        if (probe_rule(step, result) != kGoOn) {
            break;
        }
    }
    return ends;
}

size_t PortAccesses() {
    return SimTrace().size();
}

size_t BiosCalls() {
    return SimInt10Calls().size();
}

TEST_F(Probe, EachTestHoldsInterruptsOffAndDetectRestoresTheCallersState) {
    struct Counter {
        const char *what;
        void (*arm)(uint32_t, std::function<void()>);
        size_t (*count)();
    };
    const Counter counters[] = {
        {"port accesses", SimArmHook, PortAccesses},
        {"BIOS calls", SimArmBiosHook, BiosCalls},
    };
    for (const ProfileCase &c : kProfiles) {
        SCOPED_TRACE(c.profile);
        for (const Counter &k : counters) {
            SCOPED_TRACE(k.what);
            const std::vector<size_t> ends = TestEnds(c.profile, k.count);
            ASSERT_TRUE(SimReset(c.profile));
            EXPECT_EQ(HookRuns(base_, k.arm, k.count), ends);
            EXPECT_TRUE(SimIrqEnabled());
        }

        // Called with interrupts off, detect leaves them off: the hook stays
        // held back until the caller enables them.
        ASSERT_TRUE(SimReset(c.profile));
        bool ran = false;
        SimArmHook(1, [&] { ran = true; });
        const bool was = hw_irq_off();
        EXPECT_STREQ(RAS_driver_name(base_), c.answer);
        EXPECT_FALSE(SimIrqEnabled());
        EXPECT_FALSE(ran);
        hw_irq_restore(was);
        EXPECT_TRUE(ran);
    }
}

// The CRT controller's port follows the Miscellaneous Output register, and
// with it the Chips and Technologies extension pair and the Tseng key: with
// monochrome addressing every adapter is answered as before. The Tseng test
// resets the attribute flip-flop through the colour status port 0x3DA, so
// it finds the chip with colour addressing only.
TEST_F(Probe, AnswersTheSameWithMonochromeAddressing) {
    for (const ProfileCase &c : kProfiles) {
        if (std::strcmp(c.profile, "tseng") == 0) {
            continue;
        }
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(SimReset(c.profile));
        SimBiosMonoAddressing(true);
        hw_int10(0x0013, 0, 0, 0);
        ASSERT_EQ(SimMiscOutput() & 1, 0);
        EXPECT_STREQ(RAS_driver_name(base_), c.answer);
    }
}

// The BIOS search tries 512 positions from the start of the ROM; a "trid"
// that is not followed by "dent" is stepped over whole.
TEST_F(Probe, TridentSearchStopsAfter512Positions) {
    struct Case {
        uint32_t at;
        std::string rom;
        const char *answer;
    };
    std::string trids;
    for (int i = 0; i < 150; i++) {
        trids += "trid";
    }
    const Case cases[] = {
        {0xC0000, "tRiDeNt", "RD16.DLL"},
        {0xC01FF, "Trident", "RD16.DLL"},         // the last position tried
        {0xC0200, "TRIDENT", "RD00.DLL"},         // one past it
        {0xC0258, "trident", "RD00.DLL"},         // at ROM offset 600
        {0xC0000, trids + "trident", "RD16.DLL"}, // 150 steps of four bytes reach 600
        {0xC0000, "tridant", "RD00.DLL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rom.substr(0, 16) + " at " + std::to_string(c.at));
        // On a plain VGA SR0B and SR0E read FFh: a chip named in the ROM
        // whose SR0E bit 1 reads set.
        ASSERT_TRUE(SimReset("vga"));
        SimPhysWrite(c.at, reinterpret_cast<const uint8_t *>(c.rom.data()), c.rom.size());
        EXPECT_STREQ(RAS_driver_name(base_), c.answer);
    }
}

TEST_F(Probe, ImageHoldsDetectTagTextAndAnswers) {
    RAS_DETECT_FN detect;
    std::memcpy(&detect, base_, sizeof detect);
    ASSERT_NE(detect, nullptr);
    for (size_t i = sizeof detect; i < RAS_MODULE_TAG_OFFSET; i++) {
        ASSERT_EQ(base_[i], 0) << i;
    }
    EXPECT_EQ(std::memcmp(base_ + RAS_MODULE_TAG_OFFSET, "00.1", 4), 0);
    const char *text = reinterpret_cast<const char *>(base_ + RAS_MODULE_TAG_OFFSET + 4);
    const char *end = std::strchr(text, RAS_MODULE_TEXT_END);
    ASSERT_NE(end, nullptr);

    // The answers follow the text record, past the zero that ends the text.
    const char *const names[] = {"RD03.DLL", "RD03.DLL", "RD03.DLL", "RD04.DLL", "RD05.DLL",
                                 "RD06.DLL", "RD07.DLL", "RD08.DLL", "RD10.DLL", "RD11.DLL",
                                 "RD12.DLL", "RD13.DLL", "RD14.DLL", "RD15.DLL", "RD16.DLL",
                                 "RD17.DLL", "RD18.DLL", "RD00.DLL"};
    const char *at = end + 1;
    while (*at == 0) {
        at++;
    }
    const char *const first = at;
    for (const char *name : names) {
        EXPECT_STREQ(at, name);
        at += std::strlen(at) + 1;
    }

    // detect answers with one of those strings, in the image.
    for (const ProfileCase &c : kProfiles) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(SimReset(c.profile));
        const char *answer = detect();
        EXPECT_GE(answer, first);
        EXPECT_LT(answer, at);
        EXPECT_STREQ(answer, c.answer);
    }
}

} // namespace
