// sim_chip.h - the simulated adapter's register side: the register files,
// the profile it was reset to, and the record of hooks that describes one
// kind of chip (its extension registers and ports, how its bank registers
// place the window, what its video BIOS offers). Each kind is one entry,
// defined in its own chip_*.cpp file; the profiles name their kind.
#pragma once

#include "sim.h"
#include "sim_window.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sim_internal {

// An index port with up to 256 data registers behind it. The storage covers
// every index; which indices the adapter has is decided by the core (the
// standard VGA ones) and the chip kind (its extensions).
struct IndexedFile {
    uint8_t index = 0;
    std::array<uint8_t, 256> data{};
};

struct Registers {
    IndexedFile seq, gc, crtc;
    std::array<uint8_t, 32> attr{};
    uint8_t attr_index = 0; // Address register as written: index and bit 5.
    bool attr_data_next = false;
    uint8_t misc = 0;
    uint8_t pel_mask = 0xFF;
    std::array<std::array<uint8_t, 3>, 256> dac{};
    uint8_t dac_read_index = 0, dac_write_index = 0;
    uint8_t dac_read_part = 0, dac_write_part = 0;
    bool dac_reading = false; // Which index register was written last.

    // Chip extensions; only the current chip kind's are reachable.
    IndexedFile ext;                      // XR registers (Chips and Technologies), Oak registers
    uint8_t port_3cd = 0;                 // segment register (Tseng, port3cd)
    uint8_t port_3bf = 0;                 // first half of the Tseng key
    bool unlocked = false;                // Tseng key, or SR06 unlock (headland, cirrus, paradise)
    uint8_t port_46e8 = 0;                // Chips and Technologies set-up control
    uint8_t port_103 = 0;                 // Chips and Technologies extension enable
    std::array<uint16_t, 2> vbe_window{}; // VESA windows A and B, in granularity units
    uint8_t offset_high = 0;              // VESA: CRTC offset bits 8 and up, BIOS-only
};

// VESA modes a BIOS offers, as bits of Profile::vbe_modes.
constexpr uint8_t kVbe100 = 0x01, kVbe101 = 0x02, kVbe103 = 0x04, kVbe105 = 0x08;

struct ChipKind;

// A named profile: its chip kind and what tells it from others of that kind.
struct Profile {
    const char *name;
    const ChipKind *kind;
    // The chip's identification: the S3 chip ID in CR30, the Trident
    // version in SR0B, the later Oak's register 0Dh, the BX that the
    // Video Seven BIOS answers to function 6F07h.
    uint16_t id = 0;
    uint8_t vbe_modes = 0;          // the VESA BIOS's modes (vesa and port3cd only)
    uint16_t rom_offset = 0;        // where rom_text sits in the video BIOS
    const char *rom_text = nullptr; // signature text in the ROM, or none
};

// The register side as a chip kind sees it: the profile (set by every
// reset, before any other use), the VESA layout and the register files.
struct Card {
    const Profile *profile = nullptr;
    SimVesaConfig vesa;
    Registers regs;
};

// The Video Seven BIOS functions a chip's BIOS answers: none, the
// identification (6F00h, 6F07h), or that and the mode set 6F05h.
enum class Video7Bios : uint8_t { None, Identifies, Full };
// The VESA BIOS a chip's BIOS has: none, one with windows of its own
// (the vesa adapter), or one window through the segment register at 0x3CD.
enum class VesaBios : uint8_t { None, Windows, Segment };

// One kind of chip. A null hook is a part the chip does not have.
struct ChipKind {
    // An extension register in the indexed files (SimRegs::Extension
    // included) as a port read gives it, ignoring the locks when peek is
    // set; 0xFF for an index the chip does not have or locks away.
    uint8_t (*read)(const Card &c, SimRegs file, uint8_t index, bool peek) = nullptr;
    // A port write to an extension register; ignored when not there.
    // True when it wrote a bank register, so that the window follows.
    bool (*write)(Card &c, SimRegs file, uint8_t index, uint8_t value) = nullptr;
    // Ports outside the VGA core: false when the chip does not decode
    // them; a write answers true when it wrote a bank register.
    bool (*read_port)(const Card &c, uint16_t port, uint8_t &value) = nullptr;
    bool (*write_port)(Card &c, uint16_t port, uint8_t value) = nullptr;
    // Where the bank registers as they stand place the window; null for a
    // chip with no bank register.
    SimWindowMap (*decode)(const Card &c) = nullptr;
    // What power-on and a BIOS mode set do to the bank registers and the
    // paging controls; null for a chip with no bank register.
    void (*reset_banks)(Registers &r) = nullptr;
    // Extension registers' power-on values beyond all zeros.
    void (*power_on)(Registers &r) = nullptr;
    // The Miscellaneous Output register holds a bank bit.
    bool misc_bank = false;
    // The BIOS: the chip's own 256-colour mode for AH = 00h (0: none), its
    // Video Seven functions and its VESA BIOS.
    uint16_t bios_mode = 0;
    Video7Bios video7 = Video7Bios::None;
    VesaBios vesa = VesaBios::None;
};

// The kinds, each defined in its chip_*.cpp file.
extern const ChipKind kVgaChip, kHeadland1Chip, kHeadland2Chip, kAheadAChip, kAheadBChip,
    kCirrusChip, kPort3cdChip, kChips1Chip, kChips2Chip, kOakChip, kOakLaterChip, kTsengChip,
    kParadiseChip, kParadiseSr12Chip, kParadiseSr10Chip, kParadiseNoneChip, kVesaChip, kS3Chip,
    kAtiChip, kTridentChip, kVideo7Chip, kSr07Chip;

// sim_chip.cpp: the current kind's hooks, called by the VGA core and the
// BIOS. Writes that reach a bank register reprogram the window.
uint8_t ReadExtension(const Card &c, SimRegs file, uint8_t index);
uint8_t PeekExtension(const Card &c, SimRegs file, uint8_t index);
void WriteExtension(Card &c, Window &w, SimRegs file, uint8_t index, uint8_t value);
bool ReadChipPort(const Card &c, uint16_t port, uint8_t &value);
void WriteChipPort(Card &c, Window &w, uint16_t port, uint8_t value);
// After a write to the Miscellaneous Output register, which holds a bank
// bit on some chips.
void MiscWritten(const Card &c, Window &w);
// Reprograms the window from the bank registers as they stand.
void DecodeBank(const Card &c, Window &w);
// What a BIOS mode set does to the chip: bank registers to 0 and the paging
// controls to their power-on values; then the window follows.
void ResetBankRegisters(Card &c, Window &w);

// Where a segment register places the window: the write bank in its low
// nibble, the read bank in its high one.
SimWindowMap NibbleBanks(uint8_t value);
// Where the offset registers GR09 and GR0A place the window, in units of
// unit bytes: GR09 alone, or with dual set GR09 the first half and GR0A
// the second.
SimWindowMap OffsetRegisters(const Registers &r, uint32_t unit, bool dual);

// sim_profiles.cpp
// The profile of that name, or null.
const Profile *FindProfile(std::string_view name);
// The profile's power-on state on top of the cleared VGA core: extension
// registers, locks, video BIOS ROM contents in phys, bank 0 in the window.
void PowerOnProfile(Card &c, Window &w, std::vector<uint8_t> &phys);

} // namespace sim_internal
