// probe_chain.cpp - the fourteen adapter tests and the table of steps that
// pairs each with its rule. Every test reaches the adapter through the
// hardware access layer only; a test that does not recognise its chip
// returns 0.
#include "probe_chain.h"

#include "hw.h"

namespace {

constexpr uint16_t kSequencer = 0x3C4;
constexpr uint16_t kGraphics = 0x3CE;
constexpr uint16_t kMiscRead = 0x3CC;
constexpr uint16_t kAttribute = 0x3C0;
constexpr uint16_t kAttributeRead = 0x3C1;
constexpr uint16_t kInputStatusColor = 0x3DA;
constexpr uint16_t kOakIndex = 0x3DE;
constexpr uint16_t kChipsSetup = 0x46E8;
constexpr uint32_t kBios = 0xC0000;

uint8_t ReadIndexed(uint16_t port, uint8_t index) {
    hw_out8(port, index);
    return hw_in8(uint16_t(port + 1));
}

void WriteIndexed(uint16_t port, uint8_t index, uint8_t value) {
    hw_out8(port, index);
    hw_out8(uint16_t(port + 1), value);
}

// Writes value and reads the register back.
uint8_t WriteRead(uint16_t port, uint8_t index, uint8_t value) {
    WriteIndexed(port, index, value);
    return ReadIndexed(port, index);
}

// Saves the register, writes value, reads it back and restores it; returns
// the value read back.
uint8_t Probe(uint16_t port, uint8_t index, uint8_t value) {
    const uint8_t saved = ReadIndexed(port, index);
    const uint8_t back = WriteRead(port, index, value);
    WriteIndexed(port, index, saved);
    return back;
}

// The CRT controller answers at 0x3D0 + 4/5 with colour addressing
// (Miscellaneous Output bit 0 set), at 0x3B0 + 4/5 otherwise.
uint16_t CrtcBase(PROBE_VARIABLES &vars) {
    vars.crtc_base = (hw_in8(kMiscRead) & 0x01) ? 0x3D0 : 0x3B0;
    return vars.crtc_base;
}

// ASCII bytes as the little-endian 32-bit value that holds them.
constexpr uint32_t Ascii4(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// GR0F reads back 20h or 21h (the chip's version in the low bit) once the
// extensions are enabled by writing 20h.
uint16_t AheadTest(PROBE_VARIABLES &) {
    WriteIndexed(kGraphics, 0x0F, 0x20);
    hw_io_delay();
    hw_io_delay();
    hw_io_delay();
    const uint8_t v = ReadIndexed(kGraphics, 0x0F);
    return v == 0x20 || v == 0x21 ? v : 0;
}

// A Video Seven BIOS answers 6F00h with "V7" in BX; 6F07h then gives the
// chip's kind in BX.
uint16_t Video7Test(PROBE_VARIABLES &) {
    if (hw_int10(0x6F00, 0, 0, 0).bx != 0x5637) {
        return 0;
    }
    return hw_int10(0x6F07, 0, 0, 0).bx;
}

// The BIOS text "VGA=" at offset 7Dh, then one of three extension
// registers that a Paradise chip has, checked with its locks open.
uint16_t ParadiseTest(PROBE_VARIABLES &vars) {
    if (hw_phys_read(kBios + 0x7D, 2) != 0x4756 || hw_phys_read(kBios + 0x7F, 2) != 0x3D41) {
        return 0;
    }
    const uint16_t crtc = uint16_t(CrtcBase(vars) + 4);
    WriteIndexed(kGraphics, 0x0F, 0x05);
    WriteIndexed(kSequencer, 0x06, 0x48);
    uint16_t result = 1;
    if (Probe(crtc, 0x2B, 0xAA) != 0xAA) {
        // SR12 bit 6 is tried both ways; only when it follows each write
        // does the answer fall to SR10 bit 2.
        const uint8_t v = ReadIndexed(kSequencer, 0x12);
        if (!(WriteRead(kSequencer, 0x12, uint8_t(v & 0xBF)) & 0x40) &&
            (WriteRead(kSequencer, 0x12, uint8_t(v | 0x40)) & 0x40)) {
            WriteIndexed(kSequencer, 0x12, v);
            result = 0;
            const uint8_t u = ReadIndexed(kSequencer, 0x10);
            if (!(WriteRead(kSequencer, 0x10, uint8_t(u & 0xFB)) & 0x04)) {
                result = (WriteRead(kSequencer, 0x10, uint8_t(u | 0x04)) & 0x04) ? 1 : 0;
            }
            WriteIndexed(kSequencer, 0x10, u);
        }
    }
    WriteIndexed(kGraphics, 0x0F, 0x00);
    WriteIndexed(kSequencer, 0x06, 0x00);
    return result;
}

// CR38 = 48h unlocks the S3 registers; CR30 then reads the chip ID.
uint16_t S3Test(PROBE_VARIABLES &vars) {
    const uint16_t crtc = uint16_t(CrtcBase(vars) + 4);
    WriteIndexed(crtc, 0x38, 0x48);
    const uint8_t v = WriteRead(crtc, 0x30, 0x00);
    return v == 0x81 || v == 0x82 || v == 0x90 || v == 0xA0 ? v : 0;
}

// The Oak index port keeps some of the bits written to it; which ones tells
// the chip apart, and register 0Dh bit 7 the kind of the newer ones.
uint16_t OakTest(PROBE_VARIABLES &) {
    hw_out8(kOakIndex, 0x1A);
    const uint8_t v = hw_in8(kOakIndex);
    if (v == 0x5A || v == 0x7A || v == 0xBA) {
        return (ReadIndexed(kOakIndex, 0x0D) & 0x80) ? 0x80 : 1;
    }
    return (v & 0xF0) == 0x10 ? 0x87 : 0;
}

// The ATI BIOS carries the digits 761295520 at offset 31h.
uint16_t AtiTest(PROBE_VARIABLES &) {
    constexpr char kDigits[] = "761295520";
    for (uint32_t i = 0; i + 1 < sizeof kDigits; i++) {
        if (hw_phys_read(kBios + 0x31 + i, 1) != uint8_t(kDigits[i])) {
            return 0;
        }
    }
    return 1;
}

// SR06 reads 12h once unlocked with 12h; CR27 (at the colour port) is then
// a Cirrus chip's ID, except for 8Ah.
uint16_t CirrusTest(PROBE_VARIABLES &) {
    if (WriteRead(kSequencer, 0x06, 0x12) != 0x12) {
        return 0;
    }
    return ReadIndexed(0x3D4, 0x27) != 0x8A ? 3 : 0;
}

// SR07 with 001b in bits 5-7 that stay when the low bits are rewritten.
uint16_t Sr07Test(PROBE_VARIABLES &) {
    const uint8_t v = ReadIndexed(kSequencer, 0x07);
    if ((v & 0xE0) != 0x20) {
        return 0;
    }
    return (WriteRead(kSequencer, 0x07, uint8_t(v & 0x1F)) & 0xE0) == 0x20 ? 1 : 0;
}

// In set-up mode port 0x104 reads A5h; with the extensions enabled through
// port 0x103, XR00's high nibble is the chip's version.
uint16_t ChipsTest(PROBE_VARIABLES &vars) {
    hw_out8(kChipsSetup, 0x1E);
    if (hw_in8(0x104) != 0xA5) {
        hw_out8(kChipsSetup, 0x0E);
        return 0;
    }
    hw_out8(0x103, uint8_t(hw_in8(0x103) | 0x80));
    hw_out8(kChipsSetup, 0x0E);
    const uint16_t xr = uint16_t(CrtcBase(vars) + 6);
    switch (ReadIndexed(xr, 0x00) >> 4) {
    case 5:
    case 2:
        return 1;
    case 4:
    case 3:
        return 2;
    case 1:
        // The first version comes in two kinds: XR3A exists on the second.
        return Probe(xr, 0x3A, 0xAA) == 0xAA ? 2 : 1;
    default:
        hw_out8(kChipsSetup, 0x0E);
        return 0;
    }
}

// "trident" in any case among the first bytes of the video BIOS. A position
// whose four bytes spell "trid" without "dent" three bytes on is skipped
// past whole; either way each position tried counts once against the
// limit.
bool TridentInBios() {
    constexpr uint32_t kCase = 0x20202020; // lower-cases ASCII letters
    constexpr uint32_t kComparisons = 512;
    uint32_t at = kBios;
    for (uint32_t n = 0; n < kComparisons; n++) {
        if ((hw_phys_read(at, 4) | kCase) != Ascii4("trid")) {
            at += 1;
        } else if ((hw_phys_read(at + 3, 4) | kCase) == Ascii4("dent")) {
            return true;
        } else {
            at += 4;
        }
    }
    return false;
}

// A Trident chip named in the BIOS: SR0B reads 01h on the oldest, which no
// module drives; the others invert bit 1 of SR0E on writes.
uint16_t TridentTest(PROBE_VARIABLES &) {
    if (!TridentInBios()) {
        return 0;
    }
    if (ReadIndexed(kSequencer, 0x0B) == 0x01) {
        return 1;
    }
    const uint8_t v = ReadIndexed(kSequencer, 0x0E);
    const uint8_t r = WriteRead(kSequencer, 0x0E, uint8_t((v ^ 0x02) & 0xFD));
    WriteIndexed(kSequencer, 0x0E, uint8_t(v ^ 0x02));
    return r & 0x02;
}

// Attribute register 16h, addressed after the flip-flop is reset.
void SelectAr16() {
    hw_in8(kInputStatusColor);
    hw_out8(kAttribute, 0x16);
}

// With the Tseng extension key given, AR16 bit 4 can be changed. The test
// starts at the beginning of a vertical retrace, when touching the
// attribute controller does not disturb the picture.
uint16_t TsengTest(PROBE_VARIABLES &vars) {
    const uint16_t crtc = CrtcBase(vars);
    const uint16_t status = uint16_t(crtc + 0x0A);
    while (hw_in8(status) & 0x08) {
    }
    while (!(hw_in8(status) & 0x08)) {
    }
    hw_out8(0x3BF, 0x03);
    hw_out8(uint16_t(crtc + 0x08), 0xA0);
    SelectAr16();
    const uint8_t v = hw_in8(kAttributeRead);
    SelectAr16();
    hw_out8(kAttribute, uint8_t(v ^ 0x10));
    SelectAr16();
    const uint8_t r = hw_in8(kAttributeRead);
    SelectAr16();
    hw_out8(kAttribute, v);
    hw_in8(kInputStatusColor);
    hw_out8(kAttribute, 0x20); // the palette back to the display
    return r == uint8_t(v ^ 0x10) ? 1 : 0;
}

// A VESA BIOS answers 4F03h with AL = 4Fh.
uint16_t VesaTest(PROBE_VARIABLES &) {
    const uint16_t ax = hw_int10(0x4F03, 0, 0, 0).ax;
    return (ax & 0xFF) == 0x4F ? ax : 0;
}

uint16_t VesaModeTest(PROBE_VARIABLES &vars, uint16_t mode) {
    const uint16_t ax = hw_vbe_mode_info(mode, vars.mode_info);
    return ax == 0x004F ? ax : 0;
}

uint16_t Vesa100Test(PROBE_VARIABLES &vars) {
    return VesaModeTest(vars, 0x100);
}

uint16_t Vesa101Test(PROBE_VARIABLES &vars) {
    return VesaModeTest(vars, 0x101);
}

// The rules.
template <PROBE_ANSWER A> PROBE_ANSWER NonZero(uint16_t r) {
    return r != 0 ? A : kGoOn;
}

PROBE_ANSWER AheadRule(uint16_t r) {
    return r == 0x20 ? kAnswerRd06 : r == 0x21 ? kAnswerRd13 : kGoOn;
}

PROBE_ANSWER Video7Rule(uint16_t r) {
    const uint8_t low = uint8_t(r);
    return r == 0 ? kGoOn : low >= 0x60 && low <= 0x6F ? kAnswerRd07 : kAnswerRd05;
}

PROBE_ANSWER OakRule(uint16_t r) {
    const uint8_t low = uint8_t(r);
    return r == 0 ? kGoOn : low == 0x87 ? kAnswerRd12 : low == 0x01 ? kAnswerRd00 : kAnswerRd18;
}

PROBE_ANSWER ChipsRule(uint16_t r) {
    return r == 1 ? kAnswerRd11 : r == 2 ? kAnswerRd10 : kGoOn;
}

PROBE_ANSWER TridentRule(uint16_t r) {
    return r == 0 ? kGoOn : uint8_t(r) == 0x01 ? kAnswerRd00 : kAnswerRd16;
}

// Without a VESA BIOS the mode steps that follow cannot fire.
PROBE_ANSWER VesaRule(uint16_t r) {
    return r == 0 ? kAnswerRd00 : kGoOn;
}

struct PROBE_STEP {
    uint16_t (*test)(PROBE_VARIABLES &);
    PROBE_ANSWER (*rule)(uint16_t);
};

constexpr PROBE_STEP kSteps[kProbeSteps] = {
    {AheadTest, AheadRule},
    {Video7Test, Video7Rule},
    {ParadiseTest, NonZero<kAnswerRd15>},
    {S3Test, NonZero<kAnswerRd03S3>},
    {OakTest, OakRule},
    {AtiTest, NonZero<kAnswerRd17>},
    {CirrusTest, NonZero<kAnswerRd08>},
    {Sr07Test, NonZero<kAnswerRd03Sr07>},
    {ChipsTest, ChipsRule},
    {TridentTest, TridentRule},
    {TsengTest, NonZero<kAnswerRd14>},
    {VesaTest, VesaRule},
    {Vesa100Test, NonZero<kAnswerRd04>},
    {Vesa101Test, NonZero<kAnswerRd03Vesa101>},
};

} // namespace

uint16_t probe_test(size_t step, PROBE_VARIABLES &vars) {
    const bool irq = hw_irq_off();
    const uint16_t result = kSteps[step].test(vars);
    hw_irq_restore(irq);
    return result;
}

PROBE_ANSWER probe_rule(size_t step, uint16_t result) {
    return kSteps[step].rule(result);
}

PROBE_ANSWER probe_decide(PROBE_VARIABLES &vars) {
    for (size_t step = 0; step < kProbeSteps; step++) {
        const PROBE_ANSWER answer = probe_rule(step, probe_test(step, vars));
        if (answer != kGoOn) {
            return answer;
        }
    }
    return kAnswerRd00;
}
