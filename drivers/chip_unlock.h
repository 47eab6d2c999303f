// chip_unlock.h - the mode sets, with their unlock and set-up writes, that
// more than one chipset module makes.
#pragma once

#include <cstdint>

// Headland with a Video Seven BIOS (RD05, RD07): mode 66h through the BIOS
// call 6F05h, which clears video memory; then extensions on (SR06 = EAh),
// and SRE0, SRCC and SRC8 changed through 16-bit accesses to the sequencer
// pair.
void headland_mode_set();

// Ahead (RD06, RD13): mode 60h keeping video memory; GR0F = 20h turns the
// extension registers on.
void ahead_mode_set();

// Chips and Technologies (RD10, RD11): mode 78h keeping video memory. The
// extension register pair sits two ports above the CRTC pair, at 0x3D6 with
// colour addressing (Miscellaneous Output bit 0 set) and at 0x3B6 with
// monochrome addressing, as the mode set left it; its index port is kept in
// the state's chip_port. Set-up mode is entered through port 0x46E8, the
// extension registers are turned on through port 0x103, and set-up mode is
// left.
void chips_mode_set();
