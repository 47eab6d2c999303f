// Tests of the simulated video BIOS (mode sets, VESA functions and the
// ModeInfoBlock) and of the screen the registers describe (geometry,
// displayed indices, PNG).
#include "hw.h"
#include "sim.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The two leading flags are graphics on and screen not blanked, the state a graphics mode set is
// expected to leave. Cases that need either flag otherwise build SimScreen directly.
SimScreen Graphics(int32_t width, int32_t height, uint32_t pitch, uint32_t start = 0) {
    return SimScreen{true, false, width, height, pitch, start};
}

// Offsets spread over video memory, to see it kept or cleared.
constexpr uint32_t kProbes[] = {0x00000, 0x12345, 0x9FFFF, kSimVideoBytes - 1};

// The mark is nonzero, so Scribbled() and Cleared() can't both hold. Each of them tests all the
// probes, so memory that was only partly cleared fails both.
void Scribble() {
    for (uint32_t at : kProbes) {
        SimVideo()[at] = 0x77;
    }
}

bool Scribbled() {
    for (uint32_t at : kProbes) {
        if (SimVideo()[at] != 0x77) {
            return false;
        }
    }
    return true;
}

bool Cleared() {
    for (uint32_t at : kProbes) {
        if (SimVideo()[at] != 0) {
            return false;
        }
    }
    return true;
}

// One row per profile. A nonzero bx means the mode number travels in BL, and that is also how the
// test decides which register gets the keep bit.
struct ModeCase {
    const char *profile;
    void (*select)(); // moves the window off bank 0 through the bank register
    uint16_t ax, bx;  // the mode set; its keep variant sets bit 7 of AL or BL
    uint16_t mode;
    int32_t width, height;
    // With the second half's own offset register on (as a mode set leaves
    // it), both halves start at offset 0.
    const char *window = "write 00000 08000 read 00000 08000";
};

// For profiles whose second 32 KB half has an offset register of its own: with that register at 0
// the upper half shows offset 0 again instead of continuing at 8000h.
constexpr const char *kDualPaged = "write 00000 00000 read 00000 00000";

TEST(SimBios, ModeSetsProgramTheModeAndResetTheBank) {
    const ModeCase cases[] = {
        {"vga", [] { SimSetBank(3); }, 0x0013, 0, 0x13, 320, 200},
        {"tseng", [] { hw_out8(0x3CD, 0x33); }, 0x0013, 0, 0x13, 320, 200},
        {"cirrus",
         [] {
             // The paging control at index 0Bh is changed before the offset is set, so the mode
             // set has to restore the control as well as zero the offset before the window matches
             // kDualPaged.
             Out(0x3CE, 0x0B, 0x00);
             Out(0x3CE, 0x09, 0x30);
         },
         0x005F, 0, 0x5F, 640, 480, kDualPaged},
        {"headland-1",
         [] {
             Out(0x3C4, 0x06, 0xEA);
             Out(0x3C4, 0xF9, 0x01);
             // Miscellaneous Output is read at 3CCh but written at 3C2h. Going through the current
             // value changes bit 5 alone and keeps the clock and addressing bits.
             hw_out8(0x3C2, uint8_t(hw_in8(0x3CC) | 0x20));
         },
         0x6F05, 0x0066, 0x66, 640, 400},
        {"headland-2",
         [] {
             Out(0x3C4, 0x06, 0xEA);
             Out(0x3C4, 0xE8, 0x30);
         },
         0x6F05, 0x0066, 0x66, 640, 400},
        {"ahead-a",
         [] {
             Out(0x3CE, 0x0F, 0x20);
             Out(0x3CE, 0x0D, 0x01);
             // Here a bank other than 0 needs bit 5 clear, the reverse of headland-1: after a mode
             // set to bank 0, ahead-a has the bit set (62h) and headland-1 has it clear (42h), as
             // the mono addressing cases show.
             hw_out8(0x3C2, uint8_t(hw_in8(0x3CC) & ~0x20));
         },
         0x0060, 0, 0x60, 640, 400},
        {"ahead-b",
         [] {
             Out(0x3CE, 0x0F, 0x20);
             Out(0x3CE, 0x0D, 0x03);
         },
         0x0060, 0, 0x60, 640, 400},
        {"oak", [] { Out(0x3DE, 0x11, 0x33); }, 0x0061, 0, 0x61, 640, 400},
        {"chips-1",
         [] {
             // The write to 103h sits between two writes of 46E8h that differ only in bit 4, and
             // the extension registers at 3D6h are used only after that. Keep this order.
             hw_out8(0x46E8, 0x1E);
             hw_out8(0x103, 0x80);
             hw_out8(0x46E8, 0x0E);
             Out(0x3D6, 0x10, 0x30);
         },
         0x0078, 0, 0x78, 640, 400},
        {"chips-2",
         [] {
             hw_out8(0x46E8, 0x1E);
             hw_out8(0x103, 0x80);
             hw_out8(0x46E8, 0x0E);
             Out(0x3D6, 0x0B, 0x03);
         },
         0x0078, 0, 0x78, 640, 400},
        {"paradise",
         [] {
             Out(0x3CE, 0x0F, 0x05);
             Out(0x3CE, 0x0B, 0x00);
             Out(0x3CE, 0x09, 0x30);
         },
         0x005E, 0, 0x5E, 640, 400, kDualPaged},
    };
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(SimReset(c.profile));
        EXPECT_EQ(SimBiosMode(), 3);
        // There is no reset between the passes, so the keeping pass starts from the mode just set
        // and select() must be able to move the window again from there.
        for (bool keep : {false, true}) {
            SCOPED_TRACE(keep ? "keeping memory" : "clearing memory");
            Scribble();
            c.select();
            // Without this guard, a select() that did nothing would let the window check after the
            // mode set pass without proving anything.
            ASSERT_NE(SimWindow().write_base[0], 0u);
            // Only one of the three colour components is written, so the DAC is also left in the
            // middle of an entry when the BIOS loads the palette.
            hw_out8(0x3C8, 1); // a DAC entry the palette load overwrites
            hw_out8(0x3C9, 9);
            // Taken after the port writes above, so the trace and the clock cover the BIOS call
            // alone.
            SimClearTrace();
            const uint64_t clock = SimClock();
            const uint16_t flag = 0x80;
            // Bit 7 goes into BL when the mode is passed there and into AL otherwise: 0013h
            // becomes 0093h, while 6F05h with BX 0066h becomes 6F05h with BX 00E6h.
            const HW_INT10_RESULT r =
                hw_int10(uint16_t(c.bx ? c.ax : c.ax | (keep ? flag : 0)),
                         uint16_t(c.bx ? c.bx | (keep ? flag : 0) : c.bx), 0, 0);
            // AX comes back as it was passed, keep bit included, but the recorded mode has no keep
            // bit: 0093h returns 0093h and leaves mode 13h.
            EXPECT_EQ(r.ax, uint16_t(c.bx ? c.ax : c.ax | (keep ? flag : 0)));
            EXPECT_EQ(SimBiosMode(), c.mode);
            EXPECT_EQ(keep ? Scribbled() : Cleared(), true);
            EXPECT_EQ(Describe(SimWindow()), c.window);
            // The pitch equals the width because these modes use one byte per pixel.
            EXPECT_EQ(Describe(SimScreenGeometry()),
                      Describe(Graphics(c.width, c.height, uint32_t(c.width))));
            // Bit 7 of CR11 is set, which write-protects CR00-CR07 after every one of these mode
            // sets.
            EXPECT_EQ(SimRegister(SimRegs::Crtc, 0x11), 0x8E);
            uint8_t rgb[3];
            SimDacEntry(1, rgb);
            // Components are 6 bits wide, packed here as red, green, blue. Entry 1 is the default
            // blue, so the 9 written to it earlier must be gone.
            EXPECT_EQ(rgb[0] << 16 | rgb[1] << 8 | rgb[2], 0x00002A);
            SimDacEntry(15, rgb);
            EXPECT_EQ(rgb[0] << 16 | rgb[1] << 8 | rgb[2], 0x3F3F3F);
            // The BIOS writes the registers itself: no port accesses.
            EXPECT_TRUE(SimTrace().empty());
            EXPECT_EQ(SimClock(), clock);
        }
    }
    // The paging controls come back as after power-on.
    ASSERT_TRUE(SimReset("cirrus"));
    Out(0x3CE, 0x0B, 0x00);
    // DFh is mode 5Fh with the keep bit, so the paging control must be restored even when memory
    // is kept.
    hw_int10(0x00DF, 0, 0, 0);
    EXPECT_EQ(SimRegister(SimRegs::Graphics, 0x0B), 0x21);
    ASSERT_TRUE(SimReset("paradise"));
    Out(0x3CE, 0x0F, 0x05);
    Out(0x3CE, 0x0B, 0x00);
    hw_int10(0x005E, 0, 0, 0);
    EXPECT_EQ(SimRegister(SimRegs::Graphics, 0x0B), 0x08);
}

// With monochrome addressing chosen, every kind of mode set clears
// Miscellaneous Output bit 0 and records the CRTC at 0x3B4, where it and
// input status 1 then answer; the colour ports float.
TEST(SimBios, MonoAddressingMovesTheCrtcPorts) {
    // The rows cover a plain mode number, one with the keep bit (F8h is 78h with bit 7), a 6F05h
    // call and a VESA 4F02h call.
    struct Case {
        const char *profile;
        uint16_t ax, bx;
        uint8_t misc; // bank bits of headland-1 and ahead-a in bit 5
        uint8_t cr13; // row pitch / 8
    };
    const Case cases[] = {
        {"vga", 0x0013, 0, 0x62, 0x28},       {"chips-1", 0x00F8, 0, 0x62, 0x50},
        {"ahead-a", 0x0060, 0, 0x62, 0x50},   {"headland-1", 0x6F05, 0x0066, 0x42, 0x50},
        {"vesa", 0x4F02, 0x0101, 0x62, 0x50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(SimReset(c.profile));
        // The choice only takes effect at a mode set, so each change of it here is followed by one
        // before the ports are checked.
        SimBiosMonoAddressing(true);
        EXPECT_EQ(SimMiscOutput() & 1, 1); // until the next mode set
        hw_int10(c.ax, c.bx, 0, 0);
        EXPECT_EQ(SimMiscOutput(), c.misc);
        // The BIOS data area holds the CRTC's base port as a word at 0463h, where drivers look up
        // which pair to use.
        EXPECT_EQ(hw_phys_read(0x463, 2), 0x3B4u);
        hw_out8(0x3B4, 0x13);
        // CR13 times 8 is the row pitch in bytes: 28h gives 320 and 50h gives 640.
        EXPECT_EQ(hw_in8(0x3B5), c.cr13);
        hw_out8(0x3D4, 0x13);
        EXPECT_EQ(hw_in8(0x3D5), 0xFF);
        EXPECT_EQ(hw_in8(0x3DA), 0xFF);
        // Only the two retrace bits, 0 and 3, may vary with time. A floating port would read FFh
        // and fail the mask.
        EXPECT_EQ(hw_in8(0x3BA) & ~0x09, 0);

        SimBiosMonoAddressing(false);
        hw_int10(c.ax, c.bx, 0, 0);
        // Bit 0 is the only difference between the two kinds of addressing; the bank and clock
        // bits stay the same.
        EXPECT_EQ(SimMiscOutput(), c.misc | 1);
        EXPECT_EQ(hw_phys_read(0x463, 2), 0x3D4u);
        hw_out8(0x3D4, 0x13);
        EXPECT_EQ(hw_in8(0x3D5), c.cr13);
    }

    // The Chips and Technologies extension pair follows the CRTC.
    ASSERT_TRUE(SimReset("chips-1"));
    SimBiosMonoAddressing(true);
    hw_int10(0x0078, 0, 0, 0);
    // The extension registers have to be enabled again after the mode set before the index and
    // data pair can be probed.
    hw_out8(0x46E8, 0x1E);
    hw_out8(0x103, 0x80);
    hw_out8(0x46E8, 0x0E);
    hw_out8(0x3B6, 0x00);
    EXPECT_EQ(hw_in8(0x3B7), 0x40);
    hw_out8(0x3D6, 0x00);
    EXPECT_EQ(hw_in8(0x3D7), 0xFF);
    // Text mode likewise; a reset chooses colour addressing again.
    hw_int10(0x0003, 0, 0, 0);
    // Colour text mode has 67h here, so with bit 0 clear it is 66h.
    EXPECT_EQ(SimMiscOutput(), 0x66);
    // The mono choice is still on at this point, so the 63h and 3D4h below can only come from the
    // reset dropping it.
    ASSERT_TRUE(SimReset("chips-1"));
    hw_int10(0x0078, 0, 0, 0);
    EXPECT_EQ(SimMiscOutput(), 0x63);
    EXPECT_EQ(hw_phys_read(0x463, 2), 0x3D4u);
}

TEST(SimBios, Mode13hAndTextModeRegisters) {
    ASSERT_TRUE(SimReset("vga"));
    hw_int10(0x0013, 0, 0, 0);
    const uint8_t crtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                              0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                              0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
    for (uint8_t i = 0; i < 25; i++) {
        // The index is cast to int so that a failure prints a number and not a control character.
        EXPECT_EQ(SimRegister(SimRegs::Crtc, i), crtc[i]) << int(i);
    }
    EXPECT_EQ(SimRegister(SimRegs::Attribute, 0x10), 0x41);
    EXPECT_EQ(SimMiscOutput(), 0x63);
    // CR00-CR07 are protected, as a BIOS leaves them.
    Out(0x3D4, 0x00, 0x12);
    EXPECT_EQ(SimRegister(SimRegs::Crtc, 0x00), 0x5F);

    hw_int10(0x0003, 0, 0, 0);
    EXPECT_EQ(SimBiosMode(), 3);
    EXPECT_FALSE(SimScreenGeometry().graphics);
    // The vector starts with three elements so that the failing call can be seen to empty it.
    std::vector<uint8_t> indices(3);
    EXPECT_FALSE(SimScreenIndices(indices));
    EXPECT_TRUE(indices.empty());
    EXPECT_FALSE(SimSaveScreen((::testing::TempDir() + "sim_text.png").c_str()));
}

TEST(SimBios, ModesAProfileLacksChangeNothing) {
    struct Case {
        const char *profile;
        uint16_t ax, bx;
    };
    // Some rows use a number that is valid only through another call: 66h without 6F05h on
    // headland-1, and a VESA mode set on oak, which has no VESA BIOS.
    const Case cases[] = {{"vga", 0x005F, 0},        {"tseng", 0x0060, 0},
                          {"cirrus", 0x0060, 0},     {"ahead-a", 0x005F, 0},
                          {"headland-1", 0x0066, 0}, {"headland-2", 0x6F05, 0x0067},
                          {"vesa", 0x0060, 0},       {"oak", 0x4F02, 0x0101}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(SimReset(c.profile));
        // The order matters: the mode set clears memory and resets the bank, so the marks and bank
        // 2 have to come after it.
        hw_int10(0x0013, 0, 0, 0);
        Scribble();
        SimSetBank(2);
        const std::string screen = Describe(SimScreenGeometry());
        const HW_INT10_RESULT r = hw_int10(c.ax, c.bx, 0, 0);
        // The registers come back as passed, with no error status, so a caller has to find out
        // some other way that the mode was not set.
        EXPECT_EQ(r.ax, c.ax);
        EXPECT_EQ(r.bx, c.bx);
        EXPECT_EQ(SimBiosMode(), 0x13);
        EXPECT_TRUE(Scribbled());
        EXPECT_EQ(SimBank(), 2u);
        EXPECT_EQ(Describe(SimScreenGeometry()), screen);
        // Calls are logged even when the BIOS does nothing with them.
        EXPECT_EQ(SimInt10Calls().back(), (SimInt10Call{c.ax, c.bx, 0, 0}));
    }
}

// The VBE modes of the vesa profile.
struct VbeMode {
    uint16_t number;
    int32_t width, height;
};
// ModeSetsAndCurrentMode relies on 105h being last, since it expects that mode to be current after
// the loop, and on 102h being absent, since it uses 102h as an unknown mode.
constexpr VbeMode kVbeModes[] = {
    {0x100, 640, 400}, {0x101, 640, 480}, {0x103, 800, 600}, {0x105, 1024, 768}};

TEST(SimVbe, ModeSetsAndCurrentMode) {
    ASSERT_TRUE(SimReset("vesa"));
    EXPECT_EQ(hw_int10(0x4F03, 0, 0, 0).ax, 0x004F);
    // BX holds the current mode, which is text mode 3 after a reset.
    EXPECT_EQ(hw_int10(0x4F03, 0, 0, 0).bx, 0x0003);
    for (const VbeMode &c : kVbeModes) {
        SCOPED_TRACE(c.number);
        for (bool keep : {false, true}) {
            Scribble();
            // Moves the window to position 3 first, so that finding bank 0 afterwards shows the
            // mode set did it.
            hw_int10(0x4F05, 0x0000, 0, 3);
            const HW_INT10_RESULT r =
                hw_int10(0x4F02, uint16_t(c.number | (keep ? 0x8000 : 0)), 0, 0);
            EXPECT_EQ(r.ax, 0x004F);
            EXPECT_EQ(keep ? Scribbled() : Cleared(), true);
            EXPECT_EQ(SimBank(), 0u);
            EXPECT_EQ(hw_int10(0x4F03, 0, 0, 0).bx, c.number);
            EXPECT_EQ(Describe(SimScreenGeometry()),
                      Describe(Graphics(c.width, c.height, uint32_t(c.width))));
        }
    }
    // Unknown modes fail and change nothing; so does the linear frame
    // buffer flag, which the adapter does not offer.
    for (uint16_t bx : {0x0102, 0x4101, 0x0013}) {
        Scribble();
        EXPECT_EQ(hw_int10(0x4F02, bx, 0, 0).ax, 0x014F) << bx;
        EXPECT_TRUE(Scribbled());
        EXPECT_EQ(SimBiosMode(), 0x105);
    }
    // The port3cd profile's BIOS has mode 101h only.
    ASSERT_TRUE(SimReset("port3cd"));
    EXPECT_EQ(hw_int10(0x4F02, 0x0100, 0, 0).ax, 0x014F);
    EXPECT_EQ(hw_int10(0x4F02, 0x0101, 0, 0).ax, 0x004F);
    EXPECT_EQ(Describe(SimScreenGeometry()), Describe(Graphics(640, 480, 640)));
}

TEST(SimVbe, ModeInfoBlockDescribesTheWindowLayout) {
    struct Case {
        const char *profile; // null: the vesa profile with config
        // In order: granularity in KB, line length in bytes (0 takes the mode's width), whether
        // there are two windows, then the reported granularity and line length (-1 reports the
        // real value) and whether the mode info call fails.
        SimVesaConfig config;
        uint16_t mode;
        uint16_t granularity, bytes_per_line;
        // Window attributes: bit 0 exists, bit 1 readable, bit 2 writable. 07h is one window for
        // both directions; with two, A is 05h (write) and B is 03h (read).
        uint8_t win_a, win_b;
        uint16_t segment_b;
        uint16_t width, height;
    };
    const Case cases[] = {
        {nullptr, {}, 0x105, 64, 1024, 0x07, 0x00, 0x0000, 1024, 768},
        {nullptr, {4, 0, false}, 0x101, 4, 640, 0x07, 0x00, 0x0000, 640, 480},
        {nullptr, {16, 1024, true}, 0x101, 16, 1024, 0x05, 0x03, 0xA000, 640, 480},
        {nullptr, {16, 1024, true}, 0x103, 16, 1024, 0x05, 0x03, 0xA000, 800, 600},
        // A line length below the mode's width gives way to the width.
        {nullptr, {64, 512, false}, 0x100, 64, 640, 0x07, 0x00, 0x0000, 640, 400},
        {"port3cd", {}, 0x101, 64, 640, 0x07, 0x00, 0x0000, 640, 480},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(c.profile ? SimReset(c.profile) : SimResetVesa(c.config));
        uint8_t info[256];
        // The fill makes bytes the call does not write visible. The last byte being 0 below shows
        // that the block is filled to its end.
        std::memset(info, 0xEE, sizeof info);
        ASSERT_EQ(hw_vbe_mode_info(c.mode, info), 0x004F);
        EXPECT_EQ(GetLE16(info + 0x00) & 0x19, 0x19); // supported, colour, graphics
        EXPECT_EQ(info[0x02], c.win_a);
        EXPECT_EQ(info[0x03], c.win_b);
        EXPECT_EQ(GetLE16(info + 0x04), c.granularity);
        // The window size stays 64 KB whatever the granularity; only the steps in which it moves
        // change.
        EXPECT_EQ(GetLE16(info + 0x06), 64);
        EXPECT_EQ(GetLE16(info + 0x08), 0xA000);
        EXPECT_EQ(GetLE16(info + 0x0A), c.segment_b);
        EXPECT_EQ(GetLE16(info + 0x10), c.bytes_per_line);
        EXPECT_EQ(GetLE16(info + 0x12), c.width);
        EXPECT_EQ(GetLE16(info + 0x14), c.height);
        EXPECT_EQ(info[0x18], 1); // planes
        EXPECT_EQ(info[0x19], 8); // bits per pixel
        EXPECT_EQ(info[0x1B], 4); // packed pixel
        EXPECT_EQ(info[0xFF], 0);
        // The mode set uses the line length it reports.
        ASSERT_EQ(hw_int10(0x4F02, c.mode, 0, 0).ax, 0x004F);
        EXPECT_EQ(SimScreenGeometry().pitch, c.bytes_per_line);
    }
    ASSERT_TRUE(SimReset("port3cd"));
    uint8_t info[256];
    EXPECT_EQ(hw_vbe_mode_info(0x100, info), 0x014F);
    ASSERT_TRUE(SimReset("tseng"));
    std::memset(info, 0xEE, sizeof info);
    EXPECT_EQ(hw_vbe_mode_info(0x101, info), 0x4F01); // no VESA BIOS: AX as passed
    // The buffer is untouched when there is no VESA BIOS, so a caller must check the status before
    // reading the block.
    EXPECT_EQ(info[0], 0xEE);
}

TEST(SimVbe, WindowFunctionMovesTheWindows) {
    // One window of 4 KB granularity serves both directions.
    ASSERT_TRUE(SimResetVesa({4, 0, false}));
    ASSERT_EQ(hw_int10(0x4F02, 0x0101, 0, 0).ax, 0x004F);
    // Position 5 in 4 KB units is 5000h, and the upper half of the window follows 8000h later at
    // D000h.
    EXPECT_EQ(hw_int10(0x4F05, 0x0000, 0, 5).ax, 0x004F);
    EXPECT_EQ(Describe(SimWindow()), "write 05000 0D000 read 05000 0D000");
    hw_window()[0x10] = 0x3C;
    EXPECT_EQ(SimVideo()[0x5010], 0x3C);
    EXPECT_EQ(hw_int10(0x4F05, 0x0001, 0, 2).ax, 0x014F); // no window B
    EXPECT_EQ(hw_int10(0x4F05, 0x0100, 0, 0).ax, 0x004F); // get window A
    EXPECT_EQ(hw_int10(0x4F05, 0x0200, 0, 0).ax, 0x014F);
    // Neither the refused calls nor the query moved the window.
    EXPECT_EQ(Describe(SimWindow()), "write 05000 0D000 read 05000 0D000");

    // Two windows: A writes, B reads.
    ASSERT_TRUE(SimResetVesa({16, 0, true}));
    // In 16 KB units, position 2 puts A at 8000h and position 3 puts B at C000h.
    EXPECT_EQ(hw_int10(0x4F05, 0x0000, 0, 2).ax, 0x004F);
    EXPECT_EQ(hw_int10(0x4F05, 0x0001, 0, 3).ax, 0x004F);
    EXPECT_EQ(Describe(SimWindow()), "write 08000 10000 read 0C000 14000");
    // Offset 8010h lies in the upper half, so it tests that half's mapping: 8000h + 8010h =
    // 10010h.
    hw_window()[0x8010] = 0x4D;
    EXPECT_EQ(SimVideo()[0x10010], 0x4D);
    // A mode set puts both back to 0.
    hw_int10(0x4F02, 0x0100, 0, 0);
    EXPECT_EQ(Describe(SimWindow()), "write 00000 08000 read 00000 08000");

    // port3cd moves its one window through the segment register.
    ASSERT_TRUE(SimReset("port3cd"));
    EXPECT_EQ(hw_int10(0x4F05, 0x0000, 0, 2).ax, 0x004F);
    // The position shows up in both nibbles of the segment register, so reads and writes move
    // together.
    EXPECT_EQ(hw_in8(0x3CD), 0x22);
    EXPECT_EQ(SimBank(), 2u);
    EXPECT_EQ(hw_int10(0x4F05, 0x0001, 0, 2).ax, 0x014F);
}

// Refused are granularities of 0, 6 and 68 KB, a line of 1020 bytes (not a multiple of 8), one of
// 2056 bytes (above 2048), and reported values below -1 or too large for a 16-bit field.
TEST(SimVbe, ResetVesaValidatesTheLayout) {
    struct Case {
        SimVesaConfig config;
        bool ok;
    };
    const Case cases[] = {
        {{64, 0, false}, true},
        {{4, 0, true}, true},
        {{16, 1024, false}, true},
        {{64, 2048, false}, true},
        {{64, 0, false, 0, 320, true}, true},
        {{64, 0, false, 128, 0xFFFF}, true},
        {{0, 0, false}, false},
        {{68, 0, false}, false},
        {{6, 0, false}, false},
        {{16, 1020, false}, false},
        {{16, 2056, false}, false},
        {{64, 0, false, -2}, false},
        {{64, 0, false, -1, 0x10000}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.config.granularity_kb << " KB, " << c.config.bytes_per_line << " bytes");
        // Starting from a profile without VESA makes the outcome visible: 4F03h returns 004Fh only
        // if the new layout took effect, and AX as passed if it was refused.
        ASSERT_TRUE(SimReset("tseng"));
        EXPECT_EQ(SimResetVesa(c.config), c.ok);
        // A refused layout leaves the adapter as it was.
        EXPECT_EQ(hw_int10(0x4F03, 0, 0, 0).ax, c.ok ? 0x004F : 0x4F03);
    }
}

// Window A and window B move separately, each by its own 4F05h call, and
// reach all of video memory, also above 1 MB, at every granularity.
TEST(SimVbe, WindowsMoveSeparatelyOverAllOfVideoMemory) {
    // The positions are in granularity units: 70 of 16 KB is 118000h and 101h of 4 KB is 101000h,
    // both above 1 MB.
    struct Case {
        uint16_t granularity_kb;
        uint16_t a, b; // window positions in granularity units
        const char *after_a, *after_b;
    };
    const Case cases[] = {
        {64, 3, 31, "write 30000 38000 read 00000 08000", "write 30000 38000 read 1F0000 1F8000"},
        {16, 70, 5, "write 118000 120000 read 00000 08000", "write 118000 120000 read 14000 1C000"},
        {4, 0x1F0, 0x101, "write 1F0000 1F8000 read 00000 08000",
         "write 1F0000 1F8000 read 101000 109000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.granularity_kb);
        ASSERT_TRUE(SimResetVesa({c.granularity_kb, 0, true}));
        ASSERT_EQ(hw_int10(0x4F02, 0x0105, 0, 0).ax, 0x004F);
        uint8_t *video = SimVideo();
        const uint32_t unit = uint32_t(c.granularity_kb) * 1024;
        ASSERT_EQ(hw_int10(0x4F05, 0x0000, 0, c.a).ax, 0x004F);
        EXPECT_EQ(Describe(SimWindow()), c.after_a);
        ASSERT_EQ(hw_int10(0x4F05, 0x0001, 0, c.b).ax, 0x004F);
        EXPECT_EQ(Describe(SimWindow()), c.after_b);
        // Writes land at window A's position, reads come from window B's.
        hw_window()[kSimWindowBytes - 1] = 0xA1;
        EXPECT_EQ(video[c.a * unit + kSimWindowBytes - 1], 0xA1);
        video[c.b * unit + 0x10] = 0xB2;
        // Host accesses through hw_window() see the write mapping until this is switched on. It is
        // switched back at once so that later accesses reach window A again.
        SimWindowShowsReads(true);
        EXPECT_EQ(hw_window()[0x10], 0xB2);
        SimWindowShowsReads(false);
        // Moving A again leaves B where it is.
        ASSERT_EQ(hw_int10(0x4F05, 0x0000, 0, 0).ax, 0x004F);
        EXPECT_EQ(SimWindow().read_base[0], c.b * unit);
    }
    // Positions past the end wrap, like missing address lines.
    ASSERT_TRUE(SimResetVesa({64, 0, false}));
    // Position 34 of 64 KB lies 128 KB past the end of 2 MB, so it wraps to bank 2.
    hw_int10(0x4F05, 0x0000, 0, 32 + 2);
    EXPECT_EQ(SimBank(), 2u);
}

// Each VBE mode shows width x height pixels from rows pitch bytes apart,
// where the pitch is the configured line length or the mode's width,
// whichever is larger, up to 2048 bytes.
TEST(SimVbe, ModesShowTheirRowsAtTheLineLength) {
    // The pointer is taken once and used across all the resets below, so a reset must not move
    // video memory.
    uint8_t *video = SimVideo();
    for (const VbeMode &m : kVbeModes) {
        for (uint16_t line : {uint16_t(0), uint16_t(1024), uint16_t(2048)}) {
            SCOPED_TRACE(testing::Message()
                         << std::hex << m.number << std::dec << ", line " << line);
            ASSERT_TRUE(SimResetVesa({16, line, false}));
            ASSERT_EQ(hw_int10(0x4F02, m.number, 0, 0).ax, 0x004F);
            // A line of 0 gives the mode's width: 640 for mode 100h, but 1024 once the line is
            // 1024.
            const uint32_t pitch = std::max<uint32_t>(line, uint32_t(m.width));
            uint8_t info[256];
            ASSERT_EQ(hw_vbe_mode_info(m.number, info), 0x004F);
            EXPECT_EQ(GetLE16(info + 0x10), pitch);
            EXPECT_EQ(Describe(SimScreenGeometry()), Describe(Graphics(m.width, m.height, pitch)));
            // The generator needs a nonzero seed, and the pitch is at least 640. Its output has no
            // short period, so rows read at a wrong pitch would not match by chance.
            uint32_t seed = pitch;
            for (uint32_t i = 0; i < kSimVideoBytes; i++) {
                video[i] = uint8_t(XorShift32(seed));
            }
            std::vector<uint8_t> shown;
            ASSERT_TRUE(SimScreenIndices(shown));
            ASSERT_EQ(shown.size(), size_t(m.width) * size_t(m.height));
            // Rows are counted and checked once, so a wrong pitch gives one failure instead of
            // hundreds.
            int bad_rows = 0;
            for (int32_t y = 0; y < m.height; y++) {
                // Row y starts at y * pitch in video memory but at y * width in the output; the
                // bytes between width and pitch are not shown.
                bad_rows += std::memcmp(shown.data() + size_t(y) * size_t(m.width),
                                        video + size_t(y) * pitch, size_t(m.width)) != 0;
            }
            EXPECT_EQ(bad_rows, 0);
        }
    }
}

// The reported_* fields and mode_info_fails change only what 4F01h says:
// the window still moves by the real granularity and the mode still lays
// its rows out at the real line length.
TEST(SimVbe, MisreportedModeInfoLeavesTheAdapterAsItIs) {
    struct Case {
        const char *what;
        SimVesaConfig config;
        uint16_t mode;
        uint16_t status;                // of both 4F01h paths
        uint16_t granularity, line;     // as reported
        uint32_t real_unit, real_pitch; // as the adapter does it
    };
    const Case cases[] = {
        {"granularity 0", {16, 0, false, 0}, 0x105, 0x004F, 0, 1024, 16 * 1024, 1024},
        {"granularity 128", {64, 0, false, 128}, 0x101, 0x004F, 128, 640, 64 * 1024, 640},
        {"short line", {4, 0, false, -1, 320}, 0x101, 0x004F, 4, 320, 4 * 1024, 640},
        {"long line", {64, 0, false, -1, 2048}, 0x100, 0x004F, 64, 2048, 64 * 1024, 640},
        {"failing", {16, 1024, false, -1, -1, true}, 0x101, 0x014F, 0, 0, 16 * 1024, 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SimResetVesa(c.config));
        uint8_t info[256];
        std::memset(info, 0xEE, sizeof info);
        EXPECT_EQ(hw_vbe_mode_info(c.mode, info), c.status);
        EXPECT_EQ(hw_int10(0x4F01, c.mode, 0, 0).ax, c.status);
        if (c.status == 0x004F) {
            EXPECT_EQ(GetLE16(info + 0x04), c.granularity);
            EXPECT_EQ(GetLE16(info + 0x10), c.line);
        } else {
            EXPECT_EQ(std::count(info, info + sizeof info, 0xEE), 256); // left alone
        }
        // The mode set works even where the mode info call fails.
        ASSERT_EQ(hw_int10(0x4F02, c.mode, 0, 0).ax, 0x004F);
        EXPECT_EQ(SimScreenGeometry().pitch, c.real_pitch);
        ASSERT_EQ(hw_int10(0x4F05, 0x0000, 0, 3).ax, 0x004F);
        // With a reported granularity of 128 KB and a real one of 64 KB, position 3 must land at
        // 30000h, not 60000h.
        EXPECT_EQ(SimWindow().write_base[0], 3 * c.real_unit);
    }
}

TEST(SimScreen, GeometryFollowsTheRegisters) {
    // The Tseng driver's way to 640 x 400: mode 13h, then its own attribute
    // and CRT controller values.
    ASSERT_TRUE(SimReset("tseng"));
    // 93h is mode 13h with the keep bit.
    hw_int10(0x0093, 0, 0, 0);
    const uint8_t attr[21] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                              0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x01, 0x00, 0x0F, 0x00, 0x00};
    const uint8_t crtc[24] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F,
                              0x00, 0x40, 0x0D, 0x0E, 0x00, 0x00, 0x03, 0xC0,
                              0x9C, 0x8E, 0x8F, 0x50, 0x60, 0x96, 0xB9, 0xAB};
    const uint16_t base = uint16_t(hw_phys_read(0x463, 2));
    for (uint8_t i = 0; i < 21; i++) {
        // Reading input status 1, 6 ports above the CRTC index, makes the next write to 3C0h an
        // index. Without it, index and value could be swapped.
        hw_in8(uint16_t(base + 6));
        hw_out8(0x3C0, i);
        hw_out8(0x3C0, attr[i]);
        hw_in8(uint16_t(base + 6));
        // Indices written without bit 5 turn the display off while the palette is loaded; this
        // write turns it on again.
        hw_out8(0x3C0, 0x20);
    }
    // Clearing bit 7 of CR11 lifts the protection of CR00-CR07, or the loop's first eight writes
    // would be ignored. The loop then writes 8Eh to CR11 itself and protects them again.
    Out(base, 0x11, crtc[0x11] & 0x7F);
    for (uint8_t i = 0; i < 24; i++) {
        Out(base, i, crtc[i]);
    }
    // CR13 of 50h times 8 gives the 640-byte pitch. CR09 of 40h shows each row on one scan line,
    // so the 400 lines make 400 rows where mode 13h has 200.
    EXPECT_EQ(Describe(SimScreenGeometry()), Describe(Graphics(640, 400, 640)));

    // Changes to mode 13h, one register at a time.
    struct Case {
        const char *what;
        void (*change)();
        SimScreen expected;
    };
    const Case cases[] = {
        {"start address 0120h",
         [] {
             // Mode 13h counts addresses in doublewords, so start 0120h is byte 480h.
             Out(0x3D4, 0x0C, 0x01);
             Out(0x3D4, 0x0D, 0x20);
         },
         Graphics(320, 200, 320, 0x480)},
        {"word mode",
         [] {
             // Clearing CR14 bit 6 leaves word addressing: the pitch is 28h * 4 = 160 and start
             // 10h is byte 20h.
             Out(0x3D4, 0x14, 0x00);
             Out(0x3D4, 0x0D, 0x10);
         },
         Graphics(320, 200, 160, 0x20)},
        {"byte mode",
         [] {
             Out(0x3D4, 0x14, 0x00);
             // CR17 bit 6 selects byte addressing: the pitch is 28h * 2 = 80 and the start is
             // taken as it is.
             Out(0x3D4, 0x17, 0xE3);
             Out(0x3D4, 0x0D, 0x10);
         },
         Graphics(320, 200, 80, 0x10)},
        {"double scan, one line per row", [] { Out(0x3D4, 0x09, 0x80); }, Graphics(320, 200, 320)},
        {"one line per row", [] { Out(0x3D4, 0x09, 0x00); }, Graphics(320, 400, 320)},
        {"display end bit 9",
         [] {
             // CR07 is protected, so CR11 has to be unlocked first. Bits 6 and 1 of 5Fh add 200h
             // and 100h to CR12's 8Fh: 38Fh + 1 = 912 lines, at two per row 456 rows.
             Out(0x3D4, 0x11, 0x0E);
             Out(0x3D4, 0x07, 0x5F);
         },
         Graphics(320, 456, 320)},
        {"4-bit pixels",
         [] {
             hw_in8(0x3DA);
             // 30h is index 10h with bit 5 set, so the display stays on. Clearing the 8-bit pixel
             // bit doubles the width to 640 while the pitch stays the same.
             hw_out8(0x3C0, 0x30);
             hw_out8(0x3C0, 0x01);
         },
         Graphics(640, 200, 320)},
        {"screen off", [] { Out(0x3C4, 0x01, 0x21); }, SimScreen{true, true, 320, 200, 320, 0}},
        {"alphanumeric", [] { Out(0x3CE, 0x06, 0x0E); }, SimScreen{false, false, 320, 200, 320, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh reset and mode set for each case keep one change from carrying over into the
        // next.
        ASSERT_TRUE(SimReset("vga"));
        hw_int10(0x0013, 0, 0, 0);
        c.change();
        EXPECT_EQ(Describe(SimScreenGeometry()), Describe(c.expected));
    }
}

TEST(SimScreen, IndicesAndPngShowVideoMemoryThroughTheDac) {
    ASSERT_TRUE(SimReset("vga"));
    hw_int10(0x0013, 0, 0, 0);
    // Start one row down, so that the last row runs into what follows.
    Out(0x3D4, 0x0C, 0x00);
    // The start address counts doublewords, so 80 means 320 bytes, one row.
    Out(0x3D4, 0x0D, 320 / 4);
    uint8_t *video = SimVideo();
    for (uint32_t i = 0; i < 64000 + 320; i++) {
        // The row number is added so that neighbouring rows differ, and a picture shifted by a row
        // would not match.
        video[i] = uint8_t(i * 7 + i / 320);
    }
    // One index write is followed by red, green and blue in turn.
    hw_out8(0x3C8, 0x07);
    for (uint8_t v : {0x3F, 0x00, 0x20}) {
        hw_out8(0x3C9, v);
    }

    std::vector<uint8_t> indices;
    ASSERT_TRUE(SimScreenIndices(indices));
    ASSERT_EQ(indices.size(), 64000u);
    EXPECT_EQ(std::memcmp(indices.data(), video + 320, 64000), 0);

    const std::string path = ::testing::TempDir() + "sim_screen.png";
    for (bool blank : {false, true}) {
        SCOPED_TRACE(blank ? "blanked" : "shown");
        Out(0x3C4, 0x01, blank ? 0x21 : 0x01);
        ASSERT_TRUE(SimSaveScreen(path.c_str()));
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
        EXPECT_EQ(image.width, 320u);
        EXPECT_EQ(image.height, 200u);
        // Set before the size is computed, since PNG_IMAGE_SIZE depends on the format: 320 * 200 *
        // 3 = 192000 bytes.
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        int mismatches = 0;
        for (size_t i = 0; i < indices.size(); i++) {
            uint8_t dac[3];
            SimDacEntry(indices[i], dac);
            for (int c = 0; c < 3; c++) {
                // Widens 6 bits to 8 by repeating the top two bits at the bottom, so 3Fh becomes
                // FFh and 20h becomes 82h. A blanked screen is saved at full size but black.
                const uint8_t want = blank ? 0 : uint8_t(dac[c] << 2 | dac[c] >> 4);
                mismatches += rgb[3 * i + c] != want;
            }
        }
        EXPECT_EQ(mismatches, 0);
        if (!blank) {
            // Index 7 as set above: 6-bit 3F, 00, 20 widened.
            const size_t at =
                size_t(std::find(indices.begin(), indices.end(), 7) - indices.begin());
            ASSERT_LT(at, indices.size());
            EXPECT_EQ(rgb[3 * at] << 16 | rgb[3 * at + 1] << 8 | rgb[3 * at + 2], 0xFF0082);
        }
    }
    std::remove(path.c_str());
    // A file that can't be created is reported through the return value.
    EXPECT_FALSE(SimSaveScreen("/nonexistent-directory/screen.png"));
}

} // namespace
