// sim_profiles.cpp - the named profiles: each one's chip kind and what
// tells it from others of that kind (identification, VESA modes, ROM
// text), and the power-on state a reset gives it.
#include "sim_bus.h"
#include "sim_chip.h"

#include <cstring>

namespace sim_internal {

namespace {

// The text at offset 7Dh of the Paradise BIOS.
constexpr uint16_t kParadiseTextAt = 0x7D;
constexpr char kParadiseText[] = "VGA=";
// Where the Trident BIOS names the chip: early in the ROM, or only beyond
// the first 512 bytes.
constexpr uint16_t kTridentTextAt = 0x100;
constexpr uint16_t kTridentLateTextAt = 600;

// Fields an entry leaves out stay 0 or null, which PowerOnProfile takes as no ROM text. Profiles
// may share a kind and differ in one field: trident-2 and trident-late have the same id and text,
// but the text sits at 0x100 in one and at 600 in the other.
constexpr Profile kProfiles[] = {
    {.name = "vga", .kind = &kVgaChip},
    {.name = "headland-1", .kind = &kHeadland1Chip, .id = 0x0070},
    {.name = "headland-2", .kind = &kHeadland2Chip, .id = 0x0065},
    {.name = "ahead-a", .kind = &kAheadAChip},
    {.name = "ahead-b", .kind = &kAheadBChip},
    {.name = "cirrus", .kind = &kCirrusChip},
    {.name = "port3cd", .kind = &kPort3cdChip, .vbe_modes = kVbe101},
    {.name = "chips-1", .kind = &kChips1Chip},
    {.name = "chips-2", .kind = &kChips2Chip},
    {.name = "oak", .kind = &kOakChip},
    {.name = "tseng", .kind = &kTsengChip},
    {.name = "paradise",
     .kind = &kParadiseChip,
     .rom_offset = kParadiseTextAt,
     .rom_text = kParadiseText},
    {.name = "vesa", .kind = &kVesaChip, .vbe_modes = kVbe100 | kVbe101 | kVbe103 | kVbe105},
    {.name = "s3-81", .kind = &kS3Chip, .id = 0x81},
    {.name = "s3-82", .kind = &kS3Chip, .id = 0x82},
    {.name = "s3-90", .kind = &kS3Chip, .id = 0x90},
    {.name = "s3-a0", .kind = &kS3Chip, .id = 0xA0},
    {.name = "ati", .kind = &kAtiChip, .rom_offset = 0x31, .rom_text = "761295520"},
    {.name = "trident-1",
     .kind = &kTridentChip,
     .id = 0x01,
     .rom_offset = kTridentTextAt,
     .rom_text = "TRIDENT"},
    {.name = "trident-2",
     .kind = &kTridentChip,
     .id = 0x02,
     .rom_offset = kTridentTextAt,
     .rom_text = "Trident"},
    {.name = "trident-late",
     .kind = &kTridentChip,
     .id = 0x02,
     .rom_offset = kTridentLateTextAt,
     .rom_text = "Trident"},
    {.name = "oak-01", .kind = &kOakLaterChip, .id = 0x00},
    {.name = "oak-80", .kind = &kOakLaterChip, .id = 0x80},
    {.name = "v7-zero", .kind = &kVideo7Chip, .id = 0x0000},
    {.name = "paradise-sr12",
     .kind = &kParadiseSr12Chip,
     .rom_offset = kParadiseTextAt,
     .rom_text = kParadiseText},
    {.name = "paradise-sr10",
     .kind = &kParadiseSr10Chip,
     .rom_offset = kParadiseTextAt,
     .rom_text = kParadiseText},
    {.name = "paradise-none",
     .kind = &kParadiseNoneChip,
     .rom_offset = kParadiseTextAt,
     .rom_text = kParadiseText},
    {.name = "sr07", .kind = &kSr07Chip},
    {.name = "vesa-101", .kind = &kVesaChip, .vbe_modes = kVbe101 | kVbe103 | kVbe105},
    {.name = "vesa-nomodes", .kind = &kVesaChip, .vbe_modes = kVbe103 | kVbe105},
};

} // namespace

// The match is exact and case-sensitive, so an empty name finds nothing. The pointer leads into
// the constant table: it stays valid for the whole run and the caller does not own it.
const Profile *FindProfile(std::string_view name) {
    for (const Profile &p : kProfiles) {
        if (name == p.name) {
            return &p;
        }
    }
    return nullptr;
}

// c.profile must be set and phys already sized to cover the ROM. Clearing phys with ResetBus has
// to come first, since it would wipe the text written here; it also removes the text of the
// previous profile.
void PowerOnProfile(Card &c, Window &w, std::vector<uint8_t> &phys) {
    const Profile &p = *c.profile;
    if (p.kind->power_on) {
        p.kind->power_on(c.regs);
    }
    if (p.rom_text) {
        // Copies the characters without the terminating zero and with no bounds check. For
        // trident-late, 0xC0000 + 600 puts the seven letters at 0xC0258 to 0xC025E.
        std::memcpy(&phys[kVideoRom + p.rom_offset], p.rom_text, std::strlen(p.rom_text));
    }
    // Comes after power_on so that the bank registers end in their reset state whatever power_on
    // stored, and the window is decoded from the final values. A kind without reset_banks gets
    // both window bases at 0.
    ResetBankRegisters(c, w);
}

} // namespace sim_internal
