// sim.h - test-side control of the simulated adapter behind the hardware
// access layer (hw.h): choose and reset a profile, look at the port trace,
// the register files and video memory without going through ports, select
// a bank directly, and arm an interrupt-like hook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Video memory size and the window through which it is seen.
constexpr uint32_t kSimVideoBytes = 1024 * 1024;
constexpr uint32_t kSimWindowBytes = 64 * 1024;
constexpr uint32_t kSimBanks = kSimVideoBytes / kSimWindowBytes;

// The simulated clock advances by one tick on every port access and every
// bus delay. A frame lasts kSimFrameTicks ticks; vertical retrace (input
// status 1 bit 3) is on for the first kSimRetraceTicks of each frame, so a
// wait for either edge ends within one frame's worth of reads.
constexpr uint64_t kSimFrameTicks = 1000;
constexpr uint64_t kSimRetraceTicks = 60;
// A scan line lasts kSimLineTicks; display enable is off (bit 0 set) for the
// last kSimHBlankTicks of each line and throughout vertical retrace.
constexpr uint64_t kSimLineTicks = 10;
constexpr uint64_t kSimHBlankTicks = 2;

// Puts the adapter into the power-on state of the named profile: registers,
// DAC and video memory cleared, bank 0, trace and BIOS call record empty,
// clock at 0, interrupts enabled, no hook. Returns false, changing nothing,
// for an unknown name. Profiles:
//   "vga"         plain VGA: no bank register, BIOS modes 03h and 13h
//   "headland-1"  Headland with Video Seven BIOS, first kind (RD05)
//   "headland-2"  Headland with Video Seven BIOS, second kind (RD07)
//   "ahead-a"     Ahead, GR0F answers 20h (RD06)
//   "ahead-b"     Ahead, GR0F answers 21h (RD13)
//   "cirrus"      Cirrus Logic (RD08)
//   "port3cd"     bank register at port 0x3CD, VESA BIOS with mode 101h (RD09)
//   "chips-1"     Chips and Technologies, first kind (RD10)
//   "chips-2"     Chips and Technologies, second kind (RD11)
//   "oak"         Oak Technology (RD12)
//   "tseng"       Tseng Labs ET4000 (RD14)
//   "paradise"    Western Digital / Paradise (RD15)
//   "vesa"        a VESA BIOS adapter (RD01 to RD04), see SimResetVesa
// Each chipset profile decodes its bank register as that chip does, offers
// its BIOS modes and answers the chipset signature tests as that chip would.
bool SimReset(const char *profile);

// The VESA adapter's reported window layout.
struct SimVesaConfig {
    uint16_t granularity_kb = 64; // WinGranularity: a multiple of 4
    uint16_t bytes_per_line = 0;  // BytesPerScanLine; 0: the mode's width
    bool two_windows = false;     // window A writes and window B reads
};
// Resets to the "vesa" profile with this layout. False for a granularity
// that is 0, above 64 or not a multiple of 4, or a line length that is not
// a multiple of 8.
bool SimResetVesa(const SimVesaConfig &config);

enum class SimDir : uint8_t { In, Out, Delay };

// One port access as the hardware access layer made it. A 16-bit access is
// one entry with width 16 (value holds both bytes); a bus delay has port 0.
struct SimAccess {
    uint16_t port;
    uint16_t value;
    SimDir dir;
    uint8_t width;
    bool operator==(const SimAccess &) const = default;
};

const std::vector<SimAccess> &SimTrace();
void SimClearTrace();

// Ticks elapsed since the last reset.
uint64_t SimClock();

// All of video memory, kSimVideoBytes long, shared with the window: a write
// through either is seen at once through the other.
uint8_t *SimVideo();

// Makes the window show bank n (taken modulo kSimBanks), until the adapter's
// bank register is next written.
void SimSetBank(uint32_t n);
// The 64 KB bank the start of the window shows (for writes).
uint32_t SimBank();
// The video memory offset shown at window offset 0 and at 0x8000, for
// writes and for reads. On adapters with one bank for both directions the
// two agree; reads through the window always see the write side.
struct SimWindowMap {
    uint32_t write_base[2];
    uint32_t read_base[2];
};
SimWindowMap SimWindow();
// How many times the window was moved to other memory, and the time the
// simulator spent doing it (real hardware moves it with one port write).
uint64_t SimBankSwitches();
uint64_t SimBankSwitchNanos();

// The port trace is kept by default; a benchmark turns it off.
void SimSetTracing(bool on);

// The register files, read without a port access (and so without touching
// the trace, the clock or the attribute flip-flop).
enum class SimRegs : uint8_t { Sequencer, Graphics, Crtc, Attribute };
uint8_t SimRegister(SimRegs file, uint8_t index);
uint8_t SimMiscOutput();
// The 6-bit red, green and blue of one DAC entry.
void SimDacEntry(uint8_t index, uint8_t rgb[3]);

bool SimIrqEnabled();

// Runs hook once after the next n port accesses (n >= 1; a 16-bit access
// counts once). Like an interrupt, the hook is held back while interrupts
// are disabled and runs when they are enabled again, and it runs with
// interrupts disabled. Arming again replaces an earlier hook; an empty
// function disarms.
void SimArmHook(uint32_t n, std::function<void()> hook);

// Calls of the video BIOS made through hw_int10 and hw_vbe_mode_info (the
// latter recorded as AX = 4F01h, CX = mode), in order. The BIOS services the
// mode sets of the profile (AH = 00h with bit 7 of AL keeping memory, the
// Video Seven 6F05h, VBE 4F02h with bit 15 of BX keeping memory), 4F01h,
// 4F03h, 4F05h, 6F00h and 6F07h where the profile has them; a call it does
// not service leaves AX and BX as they were passed.
struct SimInt10Call {
    uint16_t ax, bx, cx, dx;
    bool operator==(const SimInt10Call &) const = default;
};
const std::vector<SimInt10Call> &SimInt10Calls();

// The mode the BIOS set last (3 after a reset; a VBE mode as 1xxh).
uint16_t SimBiosMode();

// What the display shows, from the CRT controller and attribute registers
// as they stand (so a driver that reprograms them changes it): width from
// the horizontal display end and the 8-bit pixel mode, height from the
// vertical display end, double scan and maximum scan line, the row pitch
// from the offset register, the start from the start address. graphics is
// false in text mode; blanked is true while the sequencer turns the screen
// off.
struct SimScreen {
    bool graphics;
    bool blanked;
    int32_t width;
    int32_t height;
    uint32_t pitch; // bytes from one displayed row to the next
    uint32_t start; // video memory offset of the top-left pixel
};
SimScreen SimScreenGeometry();
// The displayed colour indices, width x height, row by row (pixels past the
// end of video memory read 0). False, leaving out empty, in text mode.
bool SimScreenIndices(std::vector<uint8_t> &out);
// Saves the display as an RGB PNG through the DAC (6-bit values widened to
// 8 bits); all black while blanked. False in text mode or when the file
// cannot be written.
bool SimSaveScreen(const char *path);

// Writes bytes into simulated physical memory below 1 MB (BIOS ROM, BIOS
// data area) for hw_phys_read to find.
void SimPhysWrite(uint32_t address, const uint8_t *data, size_t size);
