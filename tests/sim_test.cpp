// Tests of the simulated adapter behind the hardware access layer: register
// files and their addressing, the retrace clock, the DAC, the banked window,
// the interrupt flag and hook, and the port trace.
#include "hw.h"
#include "sim.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class Sim : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(SimReset("vga")); }
};

TEST_F(Sim, IndexedRegisterFilesKeepEveryIndexApart) {
    struct Case {
        uint16_t index_port;
        SimRegs file;
    };
    const Case cases[] = {
        {0x3C4, SimRegs::Sequencer}, {0x3CE, SimRegs::Graphics}, {0x3D4, SimRegs::Crtc}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index_port);
        const uint16_t data_port = uint16_t(c.index_port + 1);
        // Byte writes: index, then data.
        hw_out8(c.index_port, 0x03);
        hw_out8(data_port, 0xEA);
        // A 16-bit write sets index (low byte) then data (high byte).
        hw_out16(c.index_port, 0x5A04);
        EXPECT_EQ(hw_in8(c.index_port), 0x04);
        EXPECT_EQ(hw_in8(data_port), 0x5A);
        hw_out8(c.index_port, 0x03);
        EXPECT_EQ(hw_in8(data_port), 0xEA);
        // A 16-bit read gives the index register and its data together.
        EXPECT_EQ(hw_in16(c.index_port), 0xEA03);
        EXPECT_EQ(SimRegister(c.file, 0x03), 0xEA);
        EXPECT_EQ(SimRegister(c.file, 0x04), 0x5A);
    }
    // The files are separate: the same index holds three different values.
    hw_out16(0x3C4, 0x1102);
    hw_out16(0x3CE, 0x2202);
    hw_out16(0x3D4, 0x3302);
    EXPECT_EQ(SimRegister(SimRegs::Sequencer, 0x02), 0x11);
    EXPECT_EQ(SimRegister(SimRegs::Graphics, 0x02), 0x22);
    EXPECT_EQ(SimRegister(SimRegs::Crtc, 0x02), 0x33);
}

// A plain VGA has only the standard registers: the index just past each
// file's last one, and the indices chipset probes try, float high and keep
// nothing.
TEST_F(Sim, OnlyStandardRegistersExistOnPlainVga) {
    struct Case {
        uint16_t index_port;
        SimRegs file;
        uint8_t last;
    };
    const Case cases[] = {{0x3C4, SimRegs::Sequencer, 0x04},
                          {0x3CE, SimRegs::Graphics, 0x08},
                          {0x3D4, SimRegs::Crtc, 0x18}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index_port);
        for (uint8_t index : {uint8_t(c.last + 1), uint8_t(0x06), uint8_t(0x0F), uint8_t(0x27),
                              uint8_t(0xE8), uint8_t(0xFF)}) {
            if (index <= c.last) {
                continue;
            }
            hw_out16(c.index_port, uint16_t(index | 0x5A << 8));
            EXPECT_EQ(hw_in8(uint16_t(c.index_port + 1)), 0xFF) << int(index);
            EXPECT_EQ(SimRegister(c.file, index), 0xFF) << int(index);
        }
        hw_out16(c.index_port, uint16_t(c.last | 0x5A << 8));
        EXPECT_EQ(SimRegister(c.file, c.last), 0x5A);
    }
    hw_in8(0x3DA);
    hw_out8(0x3C0, 0x16);
    hw_out8(0x3C0, 0x5A);
    EXPECT_EQ(hw_in8(0x3C1), 0xFF);
    EXPECT_EQ(SimRegister(SimRegs::Attribute, 0x16), 0xFF);
    hw_in8(0x3DA);
    hw_out8(0x3C0, 0x14);
    hw_out8(0x3C0, 0x05);
    EXPECT_EQ(hw_in8(0x3C1), 0x05);
    for (uint16_t port : {0x3CD, 0x3DE, 0x3DF, 0x3D6, 0x3D7, 0x104, 0x103}) {
        EXPECT_EQ(hw_in8(port), 0xFF) << port;
    }
}

TEST_F(Sim, AttributeFlipFlopAlternatesAndStatusReadResetsIt) {
    hw_in8(0x3DA);
    hw_out8(0x3C0, 0x10); // index
    hw_out8(0x3C0, 0x41); // data
    hw_out8(0x3C0, 0x31); // index 11h with the palette address source bit
    hw_out8(0x3C0, 0x07); // data
    EXPECT_EQ(SimRegister(SimRegs::Attribute, 0x10), 0x41);
    EXPECT_EQ(SimRegister(SimRegs::Attribute, 0x11), 0x07);
    EXPECT_EQ(hw_in8(0x3C0), 0x31);
    EXPECT_EQ(hw_in8(0x3C1), 0x07);

    // Half a pair leaves the flip-flop expecting data; the status read puts
    // it back to expecting an index, so 0x12 becomes an index, not data.
    hw_out8(0x3C0, 0x13);
    hw_in8(0x3DA);
    hw_out8(0x3C0, 0x12);
    hw_out8(0x3C0, 0x0F);
    EXPECT_EQ(SimRegister(SimRegs::Attribute, 0x13), 0);
    EXPECT_EQ(SimRegister(SimRegs::Attribute, 0x12), 0x0F);
    // Without the status read the second byte is taken as data.
    hw_out8(0x3C0, 0x14);
    hw_out8(0x3C0, 0x0C);
    EXPECT_EQ(SimRegister(SimRegs::Attribute, 0x14), 0x0C);
}

TEST_F(Sim, MiscOutputBitZeroMovesCrtcAndInputStatus) {
    EXPECT_EQ(hw_in8(0x3CC), 0x63);
    hw_out16(0x3D4, 0x4209);
    EXPECT_EQ(hw_in8(0x3B5), 0xFF); // mono ports not decoded in colour mode

    hw_out8(0x3C2, 0x62);
    EXPECT_EQ(hw_in8(0x3CC), 0x62);
    EXPECT_EQ(SimMiscOutput(), 0x62);
    hw_out8(0x3B4, 0x09);
    EXPECT_EQ(hw_in8(0x3B5), 0x42); // same register file, new address
    EXPECT_EQ(hw_in8(0x3D5), 0xFF);
    hw_out16(0x3D4, 0x7709); // ignored
    EXPECT_EQ(SimRegister(SimRegs::Crtc, 0x09), 0x42);

    // Only the active input status 1 resets the attribute flip-flop.
    hw_out8(0x3C0, 0x05);
    hw_in8(0x3DA);
    hw_out8(0x3C0, 0x21);
    EXPECT_EQ(SimRegister(SimRegs::Attribute, 0x05), 0x21);
    hw_out8(0x3C0, 0x06);
    hw_in8(0x3BA);
    hw_out8(0x3C0, 0x06);
    hw_out8(0x3C0, 0x2A);
    EXPECT_EQ(SimRegister(SimRegs::Attribute, 0x06), 0x2A);
}

TEST_F(Sim, CrtcProtectBitGuardsRegistersZeroToSeven) {
    hw_out16(0x3D4, 0x5F00);
    hw_out16(0x3D4, 0x8E11); // protect on
    hw_out16(0x3D4, 0x1200);
    hw_out16(0x3D4, 0xFF07);
    hw_out16(0x3D4, 0x4009); // index 9 is not protected
    EXPECT_EQ(SimRegister(SimRegs::Crtc, 0x00), 0x5F);
    EXPECT_EQ(SimRegister(SimRegs::Crtc, 0x07), 0x10); // only line compare bit 8
    EXPECT_EQ(SimRegister(SimRegs::Crtc, 0x09), 0x40);
    hw_out16(0x3D4, 0x0E11); // protect off
    hw_out16(0x3D4, 0x1200);
    EXPECT_EQ(SimRegister(SimRegs::Crtc, 0x00), 0x12);
}

TEST_F(Sim, RetraceWaitsEndWithinAFrame) {
    // Wait for the end of a retrace, then its start, then its end again, as
    // drivers do; from any starting point in the frame.
    for (uint64_t skip : {uint64_t(0), uint64_t(30), kSimRetraceTicks, kSimFrameTicks - 1}) {
        ASSERT_TRUE(SimReset("vga"));
        for (uint64_t i = 0; i < skip; i++) {
            hw_io_delay();
        }
        uint64_t reads = 0;
        while (hw_in8(0x3DA) & 0x08) {
            ASSERT_LT(++reads, kSimFrameTicks);
        }
        reads = 0;
        while (!(hw_in8(0x3DA) & 0x08)) {
            ASSERT_LT(++reads, kSimFrameTicks);
        }
        const uint64_t start = SimClock();
        EXPECT_EQ(start % kSimFrameTicks, 0u);
        reads = 0;
        while (hw_in8(0x3DA) & 0x08) {
            ASSERT_LT(++reads, kSimFrameTicks);
        }
        EXPECT_EQ(SimClock() - start, kSimRetraceTicks);
    }
}

TEST_F(Sim, DacRoundTripAutoIncrementAndSixBitValues) {
    hw_out8(0x3C8, 0xFF);
    const uint8_t written[] = {0x3F, 0xFF, 0x40, 0x01, 0x02, 0x83};
    for (uint8_t v : written) {
        hw_out8(0x3C9, v);
    }
    // Entry 255, then wrap to 0; each value keeps its low 6 bits.
    uint8_t rgb[3];
    SimDacEntry(0xFF, rgb);
    EXPECT_EQ(rgb[0], 0x3F);
    EXPECT_EQ(rgb[1], 0x3F);
    EXPECT_EQ(rgb[2], 0x00);
    SimDacEntry(0x00, rgb);
    EXPECT_EQ(rgb[2], 0x03);
    EXPECT_EQ(hw_in8(0x3C8), 0x01);

    hw_out8(0x3C7, 0xFF);
    const uint8_t expected[] = {0x3F, 0x3F, 0x00, 0x01, 0x02, 0x03};
    for (uint8_t e : expected) {
        EXPECT_EQ(hw_in8(0x3C9), e);
    }

    // Setting an index mid-cycle starts a new three-byte cycle there.
    hw_out8(0x3C8, 0x10);
    hw_out8(0x3C9, 0x11);
    hw_out8(0x3C8, 0x20);
    hw_out8(0x3C9, 0x21);
    hw_out8(0x3C9, 0x22);
    hw_out8(0x3C9, 0x23);
    hw_out8(0x3C7, 0x20);
    hw_in8(0x3C9);
    hw_out8(0x3C7, 0x10);
    EXPECT_EQ(hw_in8(0x3C9), 0x11);
    EXPECT_EQ(hw_in8(0x3C9), 0x00);
    EXPECT_EQ(hw_in8(0x3C9), 0x00);
    EXPECT_EQ(hw_in8(0x3C9), 0x00); // entry 11h
    SimDacEntry(0x20, rgb);
    EXPECT_EQ(rgb[0], 0x21);
    EXPECT_EQ(rgb[2], 0x23);
}

TEST_F(Sim, BankedWindowShowsTheSelectedBank) {
    uint8_t *w = hw_window();
    ASSERT_NE(w, nullptr);
    const uint32_t first = 0x11223344, second = 0xA5A5F00D;
    std::memcpy(w + 0xFFFC, &first, 4);
    w[0] = 0x77;
    SimSetBank(3);
    EXPECT_EQ(hw_window(), w); // the address never moves
    EXPECT_EQ(w[0], 0);
    std::memcpy(w + 0xFFFC, &second, 4);
    SimSetBank(0);
    uint32_t back;
    std::memcpy(&back, w + 0xFFFC, 4);
    EXPECT_EQ(back, first);
    EXPECT_EQ(w[0], 0x77);

    const uint8_t *video = SimVideo();
    std::memcpy(&back, video + 0xFFFC, 4);
    EXPECT_EQ(back, first);
    std::memcpy(&back, video + 3 * kSimWindowBytes + 0xFFFC, 4);
    EXPECT_EQ(back, second);
    // Writes to video memory show through the window at once.
    SimVideo()[kSimVideoBytes - 1] = 0x5C;
    SimSetBank(kSimBanks - 1);
    EXPECT_EQ(w[kSimWindowBytes - 1], 0x5C);
    SimSetBank(kSimBanks + 3); // wraps like missing address lines
    EXPECT_EQ(SimBank(), 3u);

    // A reset clears video memory and selects bank 0.
    ASSERT_TRUE(SimReset("vga"));
    EXPECT_EQ(SimBank(), 0u);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(SimVideo()[3 * kSimWindowBytes + 0xFFFC], 0);
}

TEST_F(Sim, InterruptFlagSavesAndRestores) {
    EXPECT_TRUE(SimIrqEnabled());
    const bool outer = hw_irq_off();
    EXPECT_TRUE(outer);
    const bool inner = hw_irq_off();
    EXPECT_FALSE(inner);
    hw_irq_restore(inner);
    EXPECT_FALSE(SimIrqEnabled());
    hw_irq_restore(outer);
    EXPECT_TRUE(SimIrqEnabled());
}

TEST_F(Sim, HookFiresAfterNAccessesOnceAndWaitsForInterrupts) {
    bool irq_in_hook = true;
    int runs = 0;
    SimArmHook(3, [&] {
        runs++;
        irq_in_hook = SimIrqEnabled();
        hw_out8(0x80, 0xEE);
    });
    hw_out8(0x3C8, 1);
    hw_io_delay(); // a delay is not a port access
    hw_out16(0x3C4, 0x0102);
    EXPECT_EQ(runs, 0);
    hw_in8(0x3C9);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(irq_in_hook);
    EXPECT_TRUE(SimIrqEnabled());
    const std::vector<SimAccess> &t = SimTrace();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[3], (SimAccess{0x3C9, 0x00, SimDir::In, 8}));
    EXPECT_EQ(t[4], (SimAccess{0x80, 0xEE, SimDir::Out, 8}));
    hw_out8(0x3C8, 2);
    EXPECT_EQ(runs, 1); // once only

    // With interrupts disabled the hook waits until they are enabled again.
    SimArmHook(1, [&] { runs++; });
    const bool state = hw_irq_off();
    hw_out8(0x3C8, 3);
    hw_out8(0x3C8, 4);
    EXPECT_EQ(runs, 1);
    hw_irq_restore(state);
    EXPECT_EQ(runs, 2);

    SimArmHook(1, nullptr); // disarmed
    hw_out8(0x3C8, 5);
    EXPECT_EQ(runs, 2);
}

TEST_F(Sim, TraceRecordsEachAccessAsMade) {
    hw_out8(0x3C8, 0x07);
    hw_io_delay();
    hw_out16(0x3CE, 0x0F08);
    hw_in16(0x3CE);
    hw_in8(0x3CC);
    const std::vector<SimAccess> expected = {{0x3C8, 0x07, SimDir::Out, 8},
                                             {0, 0, SimDir::Delay, 0},
                                             {0x3CE, 0x0F08, SimDir::Out, 16},
                                             {0x3CE, 0x0F08, SimDir::In, 16},
                                             {0x3CC, 0x63, SimDir::In, 8}};
    EXPECT_EQ(SimTrace(), expected);
    EXPECT_EQ(SimClock(), 5u);
    SimClearTrace();
    EXPECT_TRUE(SimTrace().empty());
}

TEST_F(Sim, TracingSwitchesOffWithoutStoppingClockHookOrBios) {
    SimSetTracing(false);
    int runs = 0;
    SimArmHook(2, [&] { runs++; });
    hw_out8(0x3C8, 1);
    hw_io_delay();
    hw_in8(0x3CC);
    EXPECT_TRUE(SimTrace().empty());
    EXPECT_EQ(SimClock(), 3u);
    EXPECT_EQ(runs, 1);
    // BIOS calls are serviced but not recorded either.
    uint8_t info[256];
    hw_vbe_mode_info(0x101, info);
    hw_int10(0x0013, 0, 0, 0);
    EXPECT_EQ(SimBiosMode(), 0x13);
    EXPECT_TRUE(SimInt10Calls().empty());
    SimSetTracing(true);
    hw_in8(0x3CC);
    EXPECT_EQ(SimTrace().size(), 1u);
    hw_int10(0x0003, 0, 0, 0);
    EXPECT_EQ(SimInt10Calls(), (std::vector<SimInt10Call>{{0x0003, 0, 0, 0}}));
    // A reset turns it on again.
    SimSetTracing(false);
    ASSERT_TRUE(SimReset("vga"));
    hw_in8(0x3CC);
    EXPECT_EQ(SimTrace().size(), 1u);
}

TEST_F(Sim, PhysicalMemoryBiosAndProfiles) {
    EXPECT_EQ(hw_phys_read(0x463, 2), 0x3D4u);
    EXPECT_EQ(hw_phys_read(0xC0000, 2), 0xAA55u);
    const uint8_t sig[] = {'V', 'E', 'S', 'A'};
    SimPhysWrite(0xC0040, sig, 4);
    EXPECT_EQ(hw_phys_read(0xC0040, 4), 0x41534556u);
    EXPECT_EQ(hw_phys_read(0xC0041, 1), uint32_t('E'));
    // The video window's physical range reads the selected bank.
    SimSetBank(2);
    hw_window()[0x10] = 0x9A;
    EXPECT_EQ(hw_phys_read(0xA0010, 1), 0x9Au);

    // BIOS calls are recorded and answered "not supported".
    const HW_INT10_RESULT r = hw_int10(0x4F02, 0x0101, 0, 0);
    EXPECT_EQ(r.ax, 0x4F02);
    EXPECT_EQ(r.bx, 0x0101);
    uint8_t info[256] = {};
    EXPECT_NE(hw_vbe_mode_info(0x101, info), 0x004F);
    const std::vector<SimInt10Call> calls = {{0x4F02, 0x0101, 0, 0}, {0x4F01, 0, 0x101, 0}};
    EXPECT_EQ(SimInt10Calls(), calls);

    EXPECT_FALSE(SimReset("et4000"));
    EXPECT_EQ(SimInt10Calls().size(), 2u); // unchanged by the refused reset
    ASSERT_TRUE(SimReset("vga"));
    EXPECT_TRUE(SimInt10Calls().empty());
}

} // namespace

TEST(SimFreeze, FrozenWindowStaysWhileBankWritesAreDecoded) {
    ASSERT_TRUE(SimReset("tseng"));
    uint8_t *w = hw_window();
    SimFreezeWindow(true);
    hw_out8(0x3CD, 0x22);
    EXPECT_EQ(SimWindow().write_base[0], 2 * kSimWindowBytes); // decoded
    w[5] = 0x99;
    EXPECT_EQ(SimVideo()[5], 0x99); // but the window still shows bank 0
    EXPECT_EQ(SimBankSwitches(), 0u);
    SimFreezeWindow(false);
    w[5] = 0x42;
    EXPECT_EQ(SimVideo()[2 * kSimWindowBytes + 5], 0x42);
    // A reset unfreezes.
    SimFreezeWindow(true);
    ASSERT_TRUE(SimReset("tseng"));
    hw_out8(0x3CD, 0x11);
    w[0] = 0x17;
    EXPECT_EQ(SimVideo()[kSimWindowBytes], 0x17);
}
