// sim.h - test-side control of the simulated adapter behind the hardware
// access layer (hw.h): choose and reset a profile, look at the port trace,
// the register files and video memory without going through ports, select
// a bank directly, and arm an interrupt-like hook.
#pragma once

#include "ras_sim.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Video memory size and the window through which it is seen. 2 MB holds
// the largest VESA layout, 768 rows of 2048 bytes. Bank decodes wrap modulo
// this size, like missing address lines; a chip whose bank register is
// narrower (a 4-bit nibble of 64 KB units) reaches only its own part of it.
constexpr uint32_t kSimVideoBytes = 2 * 1024 * 1024;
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
// DAC and video memory cleared (Miscellaneous Output 63h, or 43h on
// headland-1, whose bank bit 1 it holds), bank 0, trace and BIOS call record
// empty, tracing on, bank switch counts at 0, clock at 0, interrupts
// enabled, no hook, the window unfrozen and showing the write side, BIOS
// mode sets with colour addressing, BIOS mode 3 recorded although the
// registers stay cleared until a mode is set (SimScreenGeometry reports no
// graphics).
// Returns false, changing nothing, for an unknown name. Profiles:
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
//
// Chips that only answer the signature tests: a plain VGA (no bank
// register, BIOS modes 03h and 13h) plus what identifies them:
//   "s3-81", "s3-82", "s3-90", "s3-a0"
//                   S3: CR38 reads back as written; while it holds 48h,
//                   CR30 reads the chip ID 81h, 82h, 90h or A0h, otherwise
//                   FFh as a register that is not there; CR30 takes no
//                   writes.
//   "ati"           ATI: the ROM text "761295520" at 0xC0031.
//   "trident-1"     Trident: "TRIDENT" at 0xC0100; SR0B reads the version
//                   01h and takes no writes.
//   "trident-2"     Trident: "Trident" at 0xC0100; SR0B reads 02h. SR0E
//                   holds what is written with bit 1 inverted and reads back
//                   what it holds (02h after power-on, as 00h written).
//   "trident-late"  as trident-2 with the text only at 0xC0258 (ROM offset
//                   600), beyond the first 512 bytes.
//   "oak-01", "oak-80"
//                   later Oak: port 0x3DE reads (index AND 1Fh) OR 40h, so
//                   1Ah reads back as 5Ah; register 0Dh (0x3DF) reads 00h or
//                   80h and takes no writes.
//   "v7-zero"       a Video Seven BIOS: 6F00h answers BX = 5637h, 6F07h
//                   BX = 0; no 6F05h mode and no SR06 extensions.
//   "paradise-sr12", "paradise-sr10", "paradise-none"
//                   Paradise kinds with the ROM text "VGA=" at 0xC007D and
//                   the locks of paradise (GR0F keeps bits 0-2; SR06 = 48h
//                   opens SR12 and SR10), but no CR2B and no bank registers.
//                   paradise-sr12: SR12 bit 6 stuck at 0, no SR10.
//                   paradise-sr10: SR12 and SR10 take every write.
//                   paradise-none: SR12 takes every write, no SR10.
//   "sr07"          SR07 reads bits 5-7 as 001 whatever is written; bits 0-4
//                   take writes (20h after power-on).
//   "vesa-101"      as vesa with its default layout, modes 101h, 103h and
//                   105h (no 100h).
//   "vesa-nomodes"  as vesa-101 with modes 103h and 105h only.
//
// Bank registers (window offsets in video memory; 64 KB units unless said):
//   tseng, port3cd  port 0x3CD: low nibble write segment, high nibble read
//                   segment. Tseng key: 03h to 0x3BF, then A0h to 0x3D8
//                   (0x3B8 with mono addressing); it guards AR16 bit 4.
//   cirrus          GR09 in 4 KB units (16 KB with GR0B bit 5); with GR0B
//                   bit 0 (dual paging, on after power-on and every mode
//                   set) the half at A8000h uses GR0A. SR06: 12h unlocks
//                   and reads 12h, otherwise 0Fh; CR27 reads 90h.
//   headland-1      bit 0 SRF9 bit 0, bit 1 Misc bit 5, bits 2-3 SRF6 bits
//                   0-1 (write) and 2-3 (read).
//   headland-2      SRE8 high nibble. Both: SR80-SRFF answer only while
//                   SR06 = EAh (SR06 then reads 01h, else 00h).
//   ahead-a         ((GR0D & 7) << 1) | (Misc bit 5 ? 0 : 1).
//   ahead-b         GR0D low nibble. Both: GR0F reads back its high nibble
//                   over the version (0 or 1); GR0C/GR0D take writes only
//                   while GR0F bit 5 is set.
//   chips-1         XR10 in 4 KB units; chips-2: XR0B. XR00 reads 40h / 50h,
//                   XR3A is a scratch register. Port 0x46E8 bit 4 selects
//                   set-up mode, in which 0x104 reads A5h and 0x103 answers;
//                   XR registers answer only while 0x103 bit 7 is set.
//   oak             0x3DE/0x3DF register 11h: low nibble write, high read.
//   paradise        GR09 in 4 KB units; with GR0B bit 3 (on after power-on
//                   and every mode set) the half at A8000h uses GR0A.
//                   GR09-GR0E answer only while GR0F bits 0-2 = 5 (GR0F
//                   keeps bits 0-2). SR06 = 48h opens CR2B, SR10, SR12. ROM
//                   text "VGA=" at 0xC007D.
//   vesa            the VBE windows (4F05h) in granularity units.
// bool SimReset(const char *profile): declared in ras_sim.h.

// The VESA adapter's window layout, and what its BIOS reports of it.
struct SimVesaConfig {
    uint16_t granularity_kb = 64; // WinGranularity: a multiple of 4
    uint16_t bytes_per_line = 0;  // BytesPerScanLine; 0: the mode's width
    bool two_windows = false;     // window A writes and window B reads
    // A BIOS that reports something other than what the adapter does. These
    // change only the ModeInfoBlock that 4F01h fills (and its status): the
    // window still moves by granularity_kb units and the mode set still
    // lays rows out bytes_per_line apart.
    int32_t reported_granularity_kb = -1; // -1: the real one; else 0-65535
    int32_t reported_bytes_per_line = -1; // -1: the real one; else 0-65535
    bool mode_info_fails = false;         // 4F01h answers 014Fh, buffer untouched
};
// Resets to the "vesa" profile with this layout. False, changing nothing,
// for a granularity that is 0, above 64 or not a multiple of 4, a line
// length that is not a multiple of 8 or above 2048, or a reported value
// that is neither -1 nor 0-65535. A mode narrower than bytes_per_line
// reports and uses that line length; a wider one uses its own width. The
// adapter's CRT controller has a ninth offset bit (see SimScreenGeometry),
// so every such line length is also the displayed pitch.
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

// DAC entries completed through port 0x3C9: every third data byte of a
// write sequence (the BIOS's palette loads do not count). And the waits for
// the start of vertical retrace that completed: the reads of input status 1
// that saw retrace on after a read that saw it off. Both 0 after a reset.
uint64_t SimDacWrites();
uint64_t SimRetraceWaits();

// All of video memory, kSimVideoBytes long, shared with the window: a write
// through either is seen at once through the other.
uint8_t *SimVideo();

// Makes the window show bank n (taken modulo kSimBanks), until the adapter's
// bank register is next written.
void SimSetBank(uint32_t n);
// The 64 KB bank selected for writes at the start of the window: the write
// base of its first half divided by 64 KB, rounded down. It stays the write
// side while SimWindowShowsReads maps the window from the read side.
uint32_t SimBank();
// The video memory offset selected for window offset 0 and for 0x8000, for
// writes and for reads. On adapters with one bank for both directions the
// two agree. The window is mapped from one side only: the write bases, so
// that reads through it see the write side too, unless SimWindowShowsReads
// is on. Reported as decoded, whichever side is shown and also while
// frozen.
struct SimWindowMap {
    uint32_t write_base[2];
    uint32_t read_base[2];
};
SimWindowMap SimWindow();
// While on, the window is mapped from the read bases instead of the write
// bases, so a read through it sees what the adapter's read bank selects;
// writes through it then land on the read side as well, so a test turns it
// on only around a read. Turning it on or off moves the window at once when
// the two sides differ; bank register writes while on keep it on the read
// bases. SimReset turns it off.
void SimWindowShowsReads(bool on);
// How many times the window was moved to other memory, and the time the
// simulator spent doing it (real hardware moves it with one port write).
// Writing a bank register so that the side the window shows stays where it
// is moves nothing. Both are 0 after a reset.
uint64_t SimBankSwitches();
uint64_t SimBankSwitchNanos();
// For timing a driver without the simulator's cost of moving the window:
// while frozen, bank register writes are decoded (SimWindow reports them)
// but the window keeps showing what it showed, whichever side that is, so a
// driver's output lands in the wrong place; unfreezing shows the decoded
// banks again (moving the window only if they changed). SimReset unfreezes.
void SimFreezeWindow(bool frozen);

// The port trace and the BIOS call record (SimInt10Calls) are kept by
// default; a benchmark turns them off. SimReset turns them on again. Off,
// accesses still advance the clock and the hook, and BIOS calls are still
// serviced; neither is recorded.
void SimSetTracing(bool on);

// The register files, read without a port access (and so without touching
// the trace, the clock or the attribute flip-flop). Extension is the chip's
// own file behind its own index/data pair: the XR registers of the Chips and
// Technologies profiles (0x3D6/0x3D7, or 0x3B6/0x3B7 with mono addressing)
// and the Oak registers (0x3DE/0x3DF).
//
// Only the standard VGA registers (SR00-04, GR00-08, CR00-18, AR00-14) and
// the profile's extension registers exist; an index the adapter does not
// have reads 0xFF through its port and ignores writes, and SimRegister
// gives 0xFF for it too. SimRegister shows an extension register's value
// even while the chip's lock keeps it from its port.
enum class SimRegs : uint8_t { Sequencer, Graphics, Crtc, Attribute, Extension };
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
// As SimArmHook, counting BIOS calls (hw_int10 and hw_vbe_mode_info)
// instead of port accesses: the hook is due once the n-th call has been
// serviced. For drivers that move their banks through the BIOS and make no
// port access while they draw: a bank call made with interrupts disabled
// lets the hook run where they are enabled again.
void SimArmBiosHook(uint32_t n, std::function<void()> hook);

// Calls of the video BIOS made through hw_int10 and hw_vbe_mode_info (the
// latter recorded as AX = 4F01h, CX = mode), in order, recorded only while
// tracing is on (SimSetTracing), so that millions of bank calls from a
// benchmark do not pile up. The BIOS services the
// mode sets of the profile (AH = 00h with bit 7 of AL keeping memory, the
// Video Seven 6F05h, VBE 4F02h with bit 15 of BX keeping memory), 4F01h,
// 4F03h, 4F05h, 6F00h and 6F07h where the profile has them; a call it does
// not service leaves AX and BX as they were passed.
//
// Modes: 03h (text) and 13h (320 x 200) on every profile; 5Fh 640 x 480 on
// cirrus; 640 x 400 as 60h on ahead, 61h on oak, 78h on chips, 5Eh on
// paradise, 6F05h BL = 66h on headland (bit 7 of BL keeps memory); VBE
// 100h, 101h, 103h, 105h on vesa, 101h, 103h, 105h on vesa-101, 103h and
// 105h on vesa-nomodes, and 101h on port3cd. A mode set programs
// the mode's standard registers (Misc 63h, 62h with SimBiosMonoAddressing;
// CR11 = 8Eh so CR00-CR07 are protected; SR01 bit 5 clear), resets the
// attribute flip-flop, loads the standard VGA default palette (16 EGA
// colours, 16 greys, 216 hues, 8 black) with the pixel mask at FFh, puts the
// chip's bank registers to 0 (and the dual paging controls of cirrus and
// paradise back on), clears all of video memory unless asked to keep it,
// writes the CRTC port into the BIOS data area word at 0x463, and records
// the mode. A mode the profile does not have changes nothing. The BIOS
// writes the registers itself: nothing of it appears in the trace, the
// clock or the hook.
//
// VBE (vesa, vesa-101, vesa-nomodes, port3cd): 4F03h gives BX = the current mode; 4F02h BX = mode
// (bit 15 keeps memory, bit 14 fails) answers 004Fh or 014Fh; 4F05h BH = 0
// sets window BL to DX granularity units, BH = 1 gets it (DX is not
// returned: hw_int10 gives AX and BX only); 014Fh for window B on a
// one-window layout. On port3cd 4F05h writes the window into port 0x3CD.
// hw_vbe_mode_info fills the ModeInfoBlock for an offered mode (004Fh),
// answers 014Fh for others and returns 4F01h on profiles without a VESA
// BIOS, leaving the buffer alone in both cases. On vesa the block carries
// the reported_* values of SimVesaConfig in WinGranularity (offset 04h) and
// BytesPerScanLine (10h) where they are set, and mode_info_fails makes 4F01h
// answer 014Fh for every mode.
struct SimInt10Call {
    uint16_t ax, bx, cx, dx;
    bool operator==(const SimInt10Call &) const = default;
};
const std::vector<SimInt10Call> &SimInt10Calls();

// The mode the BIOS set last (3 after a reset; a VBE mode as 1xxh).
uint16_t SimBiosMode();

// While on, every BIOS mode set chooses monochrome addressing: Miscellaneous
// Output bit 0 clear (62h for graphics modes, 66h for text), so the CRTC
// answers at 0x3B4/0x3B5, input status 1 at 0x3BA and the chips that follow
// the addressing move their own ports with it (the Tseng key's 0x3B8, the
// Chips and Technologies XR pair at 0x3B6/0x3B7); the BIOS data area word
// at 0x463 then holds 0x3B4. Off, a mode set chooses colour addressing and
// 0x3D4 again. The switch itself changes no register: it takes effect at
// the next mode set. SimReset turns it off.
void SimBiosMonoAddressing(bool on);

// What the display shows, from the CRT controller and attribute registers
// as they stand (so a driver that reprograms them changes it): width from
// the horizontal display end and the 8-bit pixel mode, height from the
// vertical display end, double scan and maximum scan line, the row pitch
// from the offset register (with the vesa profile's ninth bit), the start
// from the start address. graphics is false in text mode (GR06 bit 0
// clear); blanked is true while the sequencer turns the screen off (SR01
// bit 5).
//   width  = (CR01 + 1) * 8, halved when AR10 bit 6 is set
//   height = (CR12 | CR07 bit 1 << 8 | CR07 bit 6 << 9) + 1, halved when
//            CR09 bit 7 is set, divided by (CR09 & 1Fh) + 1
//   pitch  = offset * 8 in dword mode (CR14 bit 6), * 4 in word mode (CR17
//            bit 6 clear), * 2 in byte mode; offset = CR13, plus 256 when
//            the vesa profile's extended offset bit is set. That bit sits in
//            an extension register that only its BIOS programs (no port
//            reaches it, SimRegister does not show it): a mode set writes
//            line length / 8 into CR13 and this bit, so a 2048-byte line
//            shows with pitch 2048; a driver that rewrites CR13 leaves the
//            bit as the BIOS set it
//   start  = (CR0C << 8 | CR0D) * 4, 2 or 1 in the same modes
// Pixels are bytes of video memory at start + y * pitch + x.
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
// Saves the display as an RGB PNG through the pixel mask and the DAC (a
// 6-bit value v becomes (v << 2) | (v >> 4)); all black while blanked.
// False in text mode or when the file cannot be written.
// bool SimSaveScreen(const char *path): declared in ras_sim.h.

// Writes bytes into simulated physical memory below 1 MB (BIOS ROM, BIOS
// data area) for hw_phys_read to find.
void SimPhysWrite(uint32_t address, const uint8_t *data, size_t size);
