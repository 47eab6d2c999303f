// chip_unlock.h - the unlock and set-up writes that more than one chipset
// module makes after its mode set.
#pragma once

#include <cstdint>

// Headland with a Video Seven BIOS (RD05, RD07): extensions on (SR06 = EAh),
// then SRE0, SRCC and SRC8 changed through 16-bit accesses to the sequencer
// pair.
void headland_extensions_on();

// Ahead (RD06, RD13): GR0F = 20h turns the extension registers on.
void ahead_extensions_on();

// Chips and Technologies (RD10, RD11): the extension register pair sits two
// ports above the CRTC pair, at 0x3D6 with colour addressing (Miscellaneous
// Output bit 0 set) and at 0x3B6 with monochrome addressing; returns its
// index port. Set-up mode is entered through port 0x46E8, the extension
// registers are turned on through port 0x103, and set-up mode is left.
uint16_t chips_extensions_on();
