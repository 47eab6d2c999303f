// Tests of the simulated chips: each profile's bank register as its driver
// module programs it, the extension locks, and the answers to the chipset
// signature tests.
#include "hw.h"
#include "sim.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

uint8_t In(uint16_t port, uint8_t index) {
    hw_out8(port, index);
    return hw_in8(uint16_t(port + 1));
}

// Read-modify-write of an indexed register: value = (value AND keep) OR set.
void Modify(uint16_t port, uint8_t index, uint8_t keep, uint8_t set) {
    hw_out8(port, index);
    const uint8_t v = hw_in8(uint16_t(port + 1));
    hw_out8(uint16_t(port + 1), uint8_t((v & keep) | set));
}

void SetMiscBit5(bool on) {
    const uint8_t misc = hw_in8(0x3CC);
    hw_out8(0x3C2, uint8_t(on ? misc | 0x20 : misc & ~0x20));
}

void ChipsExtensionsOn() {
    hw_out8(0x46E8, 0x1E);
    hw_out8(0x103, uint8_t(hw_in8(0x103) | 0x80));
    hw_out8(0x46E8, 0x0E);
}

void ChipsExtensionsOff() {
    hw_out8(0x46E8, 0x1E);
    hw_out8(0x103, uint8_t(hw_in8(0x103) & ~0x80));
    hw_out8(0x46E8, 0x0E);
}

SimWindowMap Linear(uint32_t write, uint32_t read) {
    return SimWindowMap{{write, write + 0x8000}, {read, read + 0x8000}};
}

struct BankCase {
    const char *profile;
    const char *what;
    void (*select)();
    SimWindowMap expected;
};

TEST(SimProfile, BankRegistersPlaceTheWindow) {
    const BankCase cases[] = {
        {"tseng", "third bank, 22h", [] { hw_out8(0x3CD, 0x22); }, Linear(0x20000, 0x20000)},
        {"tseng", "write segment 1, read segment 3", [] { hw_out8(0x3CD, 0x31); },
         Linear(0x10000, 0x30000)},
        {"port3cd", "third bank, 22h", [] { hw_out8(0x3CD, 0x22); }, Linear(0x20000, 0x20000)},
        {"cirrus", "GR0B bits 0 and 5 cleared, GR09 20h",
         [] {
             Out(0x3CE, 0x0B, 0x00);
             Out(0x3CE, 0x09, 0x20);
         },
         Linear(0x20000, 0x20000)},
        // Dual paging and 16 KB units as the chip comes up: the second half
        // follows GR0A.
        {"cirrus", "dual paging and 16 KB units left on, GR09 08h", [] { Out(0x3CE, 0x09, 0x08); },
         SimWindowMap{{0x20000, 0x00000}, {0x20000, 0x00000}}},
        {"cirrus", "dual paging, GR0A 0Eh",
         [] {
             Out(0x3CE, 0x09, 0x08);
             Out(0x3CE, 0x0A, 0x0E);
         },
         SimWindowMap{{0x20000, 0x38000}, {0x20000, 0x38000}}},
        {"cirrus", "16 KB units, GR09 09h",
         [] {
             Out(0x3CE, 0x0B, 0x20);
             Out(0x3CE, 0x09, 0x09);
         },
         Linear(0x24000, 0x24000)},
        {"headland-1", "bank 3: SRF9 1, Misc bit 5, SRF6 low nibble 0",
         [] {
             Out(0x3C4, 0x06, 0xEA);
             Out(0x3C4, 0xF9, 0x01);
             SetMiscBit5(true);
             hw_out8(0x3C4, 0xF6);
             const uint16_t v = hw_in16(0x3C4);
             hw_out16(0x3C4, uint16_t((v & 0xF0FF) | 0x00F6));
         },
         Linear(0x30000, 0x30000)},
        {"headland-1", "SRF6 05h: bank 4 both ways",
         [] {
             Out(0x3C4, 0x06, 0xEA);
             Out(0x3C4, 0xF6, 0x05);
         },
         Linear(0x40000, 0x40000)},
        {"headland-1", "SRF6 08h: read bank 8",
         [] {
             Out(0x3C4, 0x06, 0xEA);
             Out(0x3C4, 0xF6, 0x08);
         },
         Linear(0x00000, 0x80000)},
        {"headland-2", "SRE8 high nibble 2",
         [] {
             Out(0x3C4, 0x06, 0xEA);
             Out(0x3C4, 0xE8, 0x07);
             hw_out8(0x3C4, 0xE8);
             const uint16_t v = hw_in16(0x3C4);
             hw_out16(0x3C4, uint16_t((v & 0x0FFF) | 0x2000));
         },
         Linear(0x20000, 0x20000)},
        {"ahead-a", "bank 2: Misc bit 5 set, GR0D 1",
         [] {
             Out(0x3CE, 0x0F, 0x20);
             SetMiscBit5(true);
             Modify(0x3CE, 0x0D, 0xF8, 0x01);
         },
         Linear(0x20000, 0x20000)},
        {"ahead-a", "bank 3: Misc bit 5 clear, GR0D 1",
         [] {
             Out(0x3CE, 0x0F, 0x20);
             SetMiscBit5(false);
             Modify(0x3CE, 0x0D, 0xF8, 0x01);
         },
         Linear(0x30000, 0x30000)},
        {"ahead-b", "GR0D 02h",
         [] {
             Out(0x3CE, 0x0F, 0x20);
             Out(0x3CE, 0x0D, 0x02);
         },
         Linear(0x20000, 0x20000)},
        {"chips-1", "XR10 20h",
         [] {
             ChipsExtensionsOn();
             Out(0x3D6, 0x10, 0x20);
         },
         Linear(0x20000, 0x20000)},
        {"chips-1", "XR10 21h, 4 KB units",
         [] {
             ChipsExtensionsOn();
             Out(0x3D6, 0x10, 0x21);
         },
         Linear(0x21000, 0x21000)},
        {"chips-1", "mono addressing: XR at 0x3B6",
         [] {
             hw_out8(0x3C2, uint8_t(hw_in8(0x3CC) & ~1));
             ChipsExtensionsOn();
             Out(0x3D6, 0x10, 0x50); // not decoded
             Out(0x3B6, 0x10, 0x20);
         },
         Linear(0x20000, 0x20000)},
        {"chips-2", "XR0B 02h",
         [] {
             ChipsExtensionsOn();
             Out(0x3D6, 0x10, 0x20); // not the second kind's bank register
             Out(0x3D6, 0x0B, 0x02);
         },
         Linear(0x20000, 0x20000)},
        {"oak", "register 11h 22h", [] { Out(0x3DE, 0x11, 0x22); }, Linear(0x20000, 0x20000)},
        {"oak", "write bank 1, read bank 3", [] { Out(0x3DE, 0x11, 0x31); },
         Linear(0x10000, 0x30000)},
        {"paradise", "GR0B bit 3 cleared, GR09 5",
         [] {
             Out(0x3CE, 0x0F, 0x05);
             Modify(0x3CE, 0x0B, 0xF7, 0x00);
             Out(0x3CE, 0x09, 0x05);
         },
         Linear(0x05000, 0x05000)},
        {"paradise", "GR0B bit 3 left on, GR09 5",
         [] {
             Out(0x3CE, 0x0F, 0x05);
             Out(0x3CE, 0x09, 0x05);
         },
         SimWindowMap{{0x05000, 0x00000}, {0x05000, 0x00000}}},
    };
    for (const BankCase &c : cases) {
        SCOPED_TRACE(std::string(c.profile) + ": " + c.what);
        ASSERT_TRUE(SimReset(c.profile));
        c.select();
        const SimWindowMap m = SimWindow();
        EXPECT_EQ(Describe(m), Describe(c.expected));
        // Bytes written through the window land at the write bases.
        uint8_t *w = hw_window();
        w[0x0010] = 0xA1;
        w[0x8010] = 0xB2;
        EXPECT_EQ(SimVideo()[c.expected.write_base[0] + 0x10], 0xA1);
        EXPECT_EQ(SimVideo()[c.expected.write_base[1] + 0x10], 0xB2);
    }
}

TEST(SimProfile, SetBankHoldsUntilTheBankRegisterIsWritten) {
    ASSERT_TRUE(SimReset("tseng"));
    SimSetBank(5);
    hw_out8(0x3C4, 0x02); // other registers leave the override alone
    hw_out8(0x3C5, 0x0F);
    EXPECT_EQ(SimBank(), 5u);
    hw_out8(0x3CD, 0x22);
    EXPECT_EQ(SimBank(), 2u);

    // The window moves only when the mapping it shows changes; the time
    // it takes is counted.
    const uint64_t switches = SimBankSwitches();
    hw_out8(0x3CD, 0x22);
    hw_out8(0x3CD, 0x32); // read segment only
    EXPECT_EQ(SimBankSwitches(), switches);
    EXPECT_EQ(SimWindow().read_base[0], 0x30000u);
    hw_out8(0x3CD, 0x33);
    EXPECT_EQ(SimBankSwitches(), switches + 1);
    EXPECT_GT(SimBankSwitchNanos(), 0u);
    ASSERT_TRUE(SimReset("tseng"));
    EXPECT_EQ(SimBankSwitches(), 0u);
}

// Each 64 KB bank of video memory filled with its own number, so that a
// byte read through the window tells which bank it shows.
void NumberBanks() {
    for (uint32_t b = 0; b < kSimBanks; b++) {
        std::memset(SimVideo() + b * kSimWindowBytes, int(b), kSimWindowBytes);
    }
}

// The banks the two halves of the window show, as "first second".
std::string Shown() {
    const uint8_t *w = hw_window();
    return std::to_string(w[0]) + " " + std::to_string(w[kSimWindowBytes - 1]);
}

TEST(SimProfile, ReadSideSwitchShowsTheReadBank) {
    struct Case {
        const char *profile; // null: vesa with two 64 KB windows
        void (*select)();
        const char *write, *read;
    };
    const Case cases[] = {
        {"tseng", [] { hw_out8(0x3CD, 0x21); }, "1 1", "2 2"},
        {"oak", [] { Out(0x3DE, 0x11, 0x31); }, "1 1", "3 3"},
        {"headland-1",
         [] {
             Out(0x3C4, 0x06, 0xEA);
             Out(0x3C4, 0xF6, 0x08);
         },
         "0 0", "8 8"},
        {nullptr, [] { ASSERT_EQ(hw_int10(0x4F05, 0x0001, 0, 3).ax, 0x004F); }, "0 0", "3 3"},
        // One bank for both directions: the switch moves nothing.
        {"ahead-b",
         [] {
             Out(0x3CE, 0x0F, 0x20);
             Out(0x3CE, 0x0D, 0x03);
         },
         "3 3", "3 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile ? c.profile : "vesa, two windows");
        ASSERT_TRUE(c.profile ? SimReset(c.profile) : SimResetVesa({64, 0, true}));
        NumberBanks();
        c.select();
        const SimWindowMap map = SimWindow();
        const uint32_t bank = SimBank();
        EXPECT_EQ(Shown(), c.write);
        const uint64_t switches = SimBankSwitches();
        SimWindowShowsReads(true);
        EXPECT_EQ(Shown(), c.read);
        EXPECT_EQ(SimBankSwitches(), switches + (std::string(c.write) != c.read));
        // What is reported stays as decoded.
        EXPECT_EQ(Describe(SimWindow()), Describe(map));
        EXPECT_EQ(SimBank(), bank);
        SimWindowShowsReads(false);
        EXPECT_EQ(Shown(), c.write);
    }
}

TEST(SimProfile, ReadSideFollowsBankWritesUntilReset) {
    ASSERT_TRUE(SimReset("tseng"));
    NumberBanks();
    hw_out8(0x3CD, 0x21);
    SimWindowShowsReads(true);
    hw_out8(0x3CD, 0x41);
    EXPECT_EQ(Shown(), "4 4");
    // A change of the write side alone moves nothing.
    const uint64_t switches = SimBankSwitches();
    hw_out8(0x3CD, 0x45);
    EXPECT_EQ(SimBankSwitches(), switches);
    EXPECT_EQ(SimBank(), 5u);
    // Writes through the window land on the read side too.
    hw_window()[1] = 0xEE;
    EXPECT_EQ(SimVideo()[4 * kSimWindowBytes + 1], 0xEE);
    EXPECT_EQ(SimVideo()[5 * kSimWindowBytes + 1], 5);

    // Frozen, neither bank writes nor the switch move the window; unfreezing
    // shows the side then chosen, and moves it only if that changed.
    SimFreezeWindow(true);
    SimFreezeWindow(false);
    EXPECT_EQ(SimBankSwitches(), switches);
    SimFreezeWindow(true);
    hw_out8(0x3CD, 0x65);
    EXPECT_EQ(Shown(), "4 4");
    SimWindowShowsReads(false);
    EXPECT_EQ(Shown(), "4 4");
    SimFreezeWindow(false);
    EXPECT_EQ(Shown(), "5 5");
    SimWindowShowsReads(true);
    EXPECT_EQ(Shown(), "6 6");

    ASSERT_TRUE(SimReset("tseng"));
    NumberBanks();
    hw_out8(0x3CD, 0x21);
    EXPECT_EQ(Shown(), "1 1");
}

// Registers behind each chip's lock: ignored and unreadable while locked,
// in reach once unlocked.
struct LockCase {
    const char *profile;
    void (*lock)();
    void (*unlock)();
    void (*write)(); // writes 5Ah to the guarded register
    uint8_t (*read)();
};

TEST(SimProfile, LocksGuardTheExtensionRegisters) {
    const LockCase cases[] = {
        {"headland-1", [] { Out(0x3C4, 0x06, 0xAE); }, [] { Out(0x3C4, 0x06, 0xEA); },
         [] { Out(0x3C4, 0xE0, 0x5A); }, [] { return In(0x3C4, 0xE0); }},
        {"headland-2", [] { Out(0x3C4, 0x06, 0x00); }, [] { Out(0x3C4, 0x06, 0xEA); },
         [] { Out(0x3C4, 0xE8, 0x5A); }, [] { return In(0x3C4, 0xE8); }},
        {"paradise", [] { Out(0x3CE, 0x0F, 0x00); }, [] { Out(0x3CE, 0x0F, 0x05); },
         [] { Out(0x3CE, 0x0E, 0x5A); }, [] { return In(0x3CE, 0x0E); }},
        {"paradise", [] { Out(0x3C4, 0x06, 0x00); }, [] { Out(0x3C4, 0x06, 0x48); },
         [] { Out(0x3D4, 0x2B, 0x5A); }, [] { return In(0x3D4, 0x2B); }},
        {"paradise", [] { Out(0x3C4, 0x06, 0x00); }, [] { Out(0x3C4, 0x06, 0x48); },
         [] { Out(0x3C4, 0x12, 0x5A); }, [] { return In(0x3C4, 0x12); }},
        {"chips-1", ChipsExtensionsOff, ChipsExtensionsOn, [] { Out(0x3D6, 0x3A, 0x5A); },
         [] { return In(0x3D6, 0x3A); }},
    };
    for (const LockCase &c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(SimReset(c.profile));
        c.lock();
        c.write();
        EXPECT_EQ(c.read(), 0xFF);
        c.unlock();
        EXPECT_NE(c.read(), 0x5A);
        c.write();
        EXPECT_EQ(c.read(), 0x5A);
        c.lock();
        EXPECT_EQ(c.read(), 0xFF);
    }

    // Ahead: GR0C and GR0D stay readable but take writes only while GR0F
    // bit 5 is set; GR0F keeps the high nibble written over the version.
    for (const auto &[profile, version] :
         {std::pair{"ahead-a", 0x00}, std::pair{"ahead-b", 0x01}}) {
        SCOPED_TRACE(profile);
        ASSERT_TRUE(SimReset(profile));
        Out(0x3CE, 0x0D, 0x03);
        EXPECT_EQ(In(0x3CE, 0x0D), 0x00);
        Out(0x3CE, 0x0F, 0x2F);
        EXPECT_EQ(In(0x3CE, 0x0F), 0x20 | version);
        Out(0x3CE, 0x0D, 0x03);
        EXPECT_EQ(In(0x3CE, 0x0D), 0x03);
    }

    // Cirrus: SR06 answers 12h once unlocked, 0Fh otherwise.
    ASSERT_TRUE(SimReset("cirrus"));
    EXPECT_EQ(In(0x3C4, 0x06), 0x0F);
    Out(0x3C4, 0x06, 0x12);
    EXPECT_EQ(In(0x3C4, 0x06), 0x12);
    Out(0x3C4, 0x06, 0x13);
    EXPECT_EQ(In(0x3C4, 0x06), 0x0F);

    // Chips and Technologies: the set-up registers answer only in set-up
    // mode; the version register is read-only.
    ASSERT_TRUE(SimReset("chips-2"));
    EXPECT_EQ(hw_in8(0x104), 0xFF);
    hw_out8(0x46E8, 0x1E);
    EXPECT_EQ(hw_in8(0x104), 0xA5);
    hw_out8(0x103, 0x80);
    EXPECT_EQ(hw_in8(0x103), 0x80);
    hw_out8(0x46E8, 0x0E);
    EXPECT_EQ(hw_in8(0x103), 0xFF);
    Out(0x3D6, 0x00, 0x10);
    EXPECT_EQ(In(0x3D6, 0x00), 0x50);
    EXPECT_EQ(SimRegister(SimRegs::Extension, 0x0B), 0x00);

    // Tseng: AR16 bit 4 moves only with the key; the other bits always.
    ASSERT_TRUE(SimReset("tseng"));
    auto write_ar16 = [](uint8_t v) {
        hw_in8(0x3DA);
        hw_in8(0x3BA);
        hw_out8(0x3C0, 0x16);
        hw_out8(0x3C0, v);
    };
    write_ar16(0x13);
    EXPECT_EQ(SimRegister(SimRegs::Attribute, 0x16), 0x03);
    hw_out8(0x3BF, 0x03);
    hw_out8(0x3D8, 0xA0);
    write_ar16(0x13);
    EXPECT_EQ(SimRegister(SimRegs::Attribute, 0x16), 0x13);
    hw_out8(0x3D8, 0x29); // key off
    write_ar16(0x01);
    EXPECT_EQ(SimRegister(SimRegs::Attribute, 0x16), 0x11);
    // With mono addressing the key's second half goes to 0x3B8.
    hw_out8(0x3C2, 0x62);
    hw_out8(0x3BF, 0x03);
    hw_out8(0x3D8, 0xA0);
    write_ar16(0x00);
    EXPECT_EQ(SimRegister(SimRegs::Attribute, 0x16), 0x10);
    hw_out8(0x3B8, 0xA0);
    write_ar16(0x00);
    EXPECT_EQ(SimRegister(SimRegs::Attribute, 0x16), 0x00);
}

// S3: CR30 holds the chip ID, readable only while CR38 holds 48h; it takes
// no writes.
TEST(SimProfile, S3ChipIdAnswersOnlyWhileUnlocked) {
    ASSERT_TRUE(SimReset("s3-90"));
    EXPECT_EQ(In(0x3D4, 0x30), 0xFF);
    Out(0x3D4, 0x38, 0x48);
    EXPECT_EQ(In(0x3D4, 0x38), 0x48);
    Out(0x3D4, 0x30, 0x00);
    EXPECT_EQ(In(0x3D4, 0x30), 0x90);
    Out(0x3D4, 0x38, 0x49);
    EXPECT_EQ(In(0x3D4, 0x38), 0x49);
    EXPECT_EQ(In(0x3D4, 0x30), 0xFF);
}

// Trident: SR0B reads the version and ignores writes; SR0E holds what is
// written with bit 1 inverted, and reads back what it holds.
TEST(SimProfile, TridentInvertsSr0eBit1OnWrites) {
    ASSERT_TRUE(SimReset("trident-2"));
    Out(0x3C4, 0x0B, 0x01);
    EXPECT_EQ(In(0x3C4, 0x0B), 0x02);
    struct Case {
        uint8_t written, held;
    };
    for (const Case &c : {Case{0x00, 0x02}, Case{0x02, 0x00}, Case{0xAD, 0xAF}}) {
        Out(0x3C4, 0x0E, c.written);
        EXPECT_EQ(In(0x3C4, 0x0E), c.held) << int(c.written);
    }
}

// The Paradise kinds differ in which of CR2B, SR12 bit 6 and SR10 bit 2
// follow writes (clearing and setting both read back); all three sit
// behind the SR06 lock.
TEST(SimProfile, ParadiseKindsDifferInTheirWritableBits) {
    struct Case {
        const char *profile;
        bool cr2b, sr12_bit6, sr10_bit2;
    };
    const Case cases[] = {
        {"paradise", true, true, true},
        {"paradise-sr12", false, false, false},
        {"paradise-sr10", false, true, true},
        {"paradise-none", false, true, false},
    };
    auto follows = [](uint16_t port, uint8_t index, uint8_t bits) {
        const uint8_t v = In(port, index);
        Out(port, index, uint8_t(v & ~bits));
        const bool clears = (In(port, index) & bits) == 0;
        Out(port, index, uint8_t(v | bits));
        return clears && (In(port, index) & bits) == bits;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(SimReset(c.profile));
        EXPECT_EQ(In(0x3D4, 0x2B), 0xFF);
        EXPECT_EQ(In(0x3C4, 0x12), 0xFF);
        EXPECT_EQ(In(0x3C4, 0x10), 0xFF);
        Out(0x3C4, 0x06, 0x48);
        EXPECT_EQ(follows(0x3D4, 0x2B, 0xAA), c.cr2b);
        EXPECT_EQ(follows(0x3C4, 0x12, 0x40), c.sr12_bit6);
        EXPECT_EQ(follows(0x3C4, 0x10, 0x04), c.sr10_bit2);
    }
}

// The VESA BIOS kinds set exactly the modes whose information they give.
TEST(SimProfile, VesaKindsSetTheModesTheyDescribe) {
    struct Case {
        const char *profile;
        uint16_t mode;
        bool offered;
    };
    const Case cases[] = {
        {"vesa-101", 0x100, false},     {"vesa-101", 0x101, true},
        {"vesa-101", 0x105, true},      {"vesa-nomodes", 0x100, false},
        {"vesa-nomodes", 0x101, false}, {"vesa-nomodes", 0x103, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(c.mode));
        ASSERT_TRUE(SimReset(c.profile));
        uint8_t info[256] = {};
        const uint16_t status = c.offered ? 0x004F : 0x014F;
        EXPECT_EQ(hw_vbe_mode_info(c.mode, info), status);
        EXPECT_EQ(hw_int10(0x4F02, c.mode, 0, 0).ax, status);
        EXPECT_EQ(SimBiosMode(), c.offered ? c.mode : 3);
    }
}

} // namespace
