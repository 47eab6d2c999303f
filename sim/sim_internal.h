// sim_internal.h - the simulated adapter's state and the functions that its
// parts share: the core ports (sim.cpp), the video window (sim_window.cpp),
// the chip profiles (sim_profiles.cpp), the video BIOS (sim_bios.cpp) and
// the screen (sim_screen.cpp). Not part of the test-side API.
#pragma once

#include "sim.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace sim_internal {

constexpr uint32_t kPhysBytes = 1024 * 1024;
constexpr uint32_t kWindowPhys = 0xA0000;
constexpr uint32_t kVideoRom = 0xC0000;
constexpr uint32_t kBiosDataCrtcPort = 0x463;
constexpr uint32_t kHalfBytes = kSimWindowBytes / 2;
constexpr uint32_t kPageBytes = 4096;

enum class Chip : uint8_t {
    Vga,
    Headland1,
    Headland2,
    AheadA,
    AheadB,
    Cirrus,
    Port3cd,
    Chips1,
    Chips2,
    Oak,
    Tseng,
    Paradise,
    Vesa,
    // Chips that only answer the chipset signature tests: a plain VGA
    // with no bank register and no modes of their own, plus what
    // identifies them.
    S3,
    Ati,
    Trident,
    OakLater,
    Video7,
    ParadiseSr12,
    ParadiseSr10,
    ParadiseNone,
    Sr07,
};

// VESA modes a BIOS offers, as bits of Profile::vbe_modes.
constexpr uint8_t kVbe100 = 0x01, kVbe101 = 0x02, kVbe103 = 0x04, kVbe105 = 0x08;

// A named profile: its chip and what tells it from others of that chip.
struct Profile {
    const char *name;
    Chip chip;
    // The chip's identification: the S3 chip ID in CR30, the Trident
    // version in SR0B, the later Oak's register 0Dh, the BX that the
    // Video Seven BIOS answers to function 6F07h.
    uint16_t id = 0;
    uint8_t vbe_modes = 0;          // the VESA BIOS's modes (vesa and port3cd only)
    uint16_t rom_offset = 0;        // where rom_text sits in the video BIOS
    const char *rom_text = nullptr; // signature text in the ROM, or none
};

// An index port with up to 256 data registers behind it. The storage covers
// every index; which indices the adapter has is decided by the core (the
// standard VGA ones) and the profile (its extensions).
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

    // Chip extensions; only the current profile's are reachable.
    IndexedFile ext;                      // XR registers (Chips and Technologies), Oak registers
    uint8_t port_3cd = 0;                 // segment register (Tseng, port3cd)
    uint8_t port_3bf = 0;                 // first half of the Tseng key
    bool unlocked = false;                // Tseng key, or SR06 unlock (headland, cirrus, paradise)
    uint8_t port_46e8 = 0;                // Chips and Technologies set-up control
    uint8_t port_103 = 0;                 // Chips and Technologies extension enable
    std::array<uint16_t, 2> vbe_window{}; // VESA windows A and B, in granularity units
    uint8_t offset_high = 0;              // VESA: CRTC offset bits 8 and up, BIOS-only
};

struct State {
    bool ready = false;
    int fd = -1;
    uint8_t *window = nullptr;        // the fixed 64 KB window at "physical 0xA0000"
    uint8_t *video = nullptr;         // all of video memory
    const Profile *profile = nullptr; // set by every reset, before any other use
    Chip chip = Chip::Vga;            // profile->chip
    SimVesaConfig vesa;
    Registers regs;
    SimWindowMap map{}; // the bases the bank registers select now
    // The bases of the two halves that the window is mapped from: the write
    // side of map, or its read side while show_reads is on. Only valid once
    // mapped is set; they lag behind map while frozen.
    std::array<uint32_t, 2> shown{};
    bool mapped = false;
    bool frozen = false;     // bank writes leave the mapping alone
    bool show_reads = false; // map the window from the read bases
    bool bios_mono = false;  // BIOS mode sets choose monochrome addressing
    uint64_t switches = 0, switch_nanos = 0;
    uint16_t bios_mode = 3;
    std::vector<uint8_t> phys;
    std::vector<SimAccess> trace;
    bool tracing = true;
    std::vector<SimInt10Call> int10;
    uint64_t clock = 0;
    bool irq = true;
    uint32_t hook_countdown = 0;
    bool hook_counts_bios = false; // the countdown counts BIOS calls, not port accesses
    bool hook_pending = false;
    std::function<void()> hook;
};

extern State g;

// Creates video memory and the window on first use of the adapter.
void Ready();
// Bookkeeping after every serviced BIOS call: the countdown of a hook that
// counts BIOS calls.
void BiosCalled();

// sim_window.cpp
void CreateMemory();
// A mapping with each direction's 64 KB taken contiguously from base.
SimWindowMap LinearMap(uint32_t write_base, uint32_t read_base);
// Records map as the selected bases and makes the window show its write
// bases (its read bases while show_reads is on), moving it only when they
// differ from what it shows now and the window is not frozen.
void ShowWindow(const SimWindowMap &map);

// sim_profiles.cpp
// The profile of that name, or null.
const Profile *FindProfile(std::string_view name);
// The profile's power-on state on top of the cleared VGA core: extension
// registers, locks, video BIOS ROM contents, bank 0 in the window.
void PowerOnProfile();
// Extension registers in the indexed files, SimRegs::Extension included:
// a port read (0xFF when the index is not there or locked away), a look
// that ignores locks, and a port write (ignored when not there).
uint8_t ReadExtension(SimRegs file, uint8_t index);
uint8_t PeekExtension(SimRegs file, uint8_t index);
void WriteExtension(SimRegs file, uint8_t index, uint8_t value);
// Ports outside the VGA core; false when the profile does not decode them.
bool ReadChipPort(uint16_t port, uint8_t &value);
bool WriteChipPort(uint16_t port, uint8_t value);
// The core calls this after a write to the Miscellaneous Output register,
// which holds a bank bit on some chips.
void MiscWritten();
// Reprograms the window from the bank registers as they stand.
void DecodeBank();
// What a BIOS mode set does to the chip: bank registers to 0 and the paging
// controls to their power-on values; then the window follows.
void ResetBankRegisters();

// sim_bios.cpp
// The 6-bit default palette a mode set loads.
const std::array<std::array<uint8_t, 3>, 256> &DefaultPalette();

} // namespace sim_internal
