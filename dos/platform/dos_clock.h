// dos_clock.h - time since the program started, from the BIOS tick count
// (18.2 ticks a second, counted by the timer interrupt) and the timer
// chip's channel 0, which counts down 65536 steps of 1/1193182 s within
// each tick. The runtime puts channel 0 into mode 2 (rate generator, the
// same period as the BIOS's) at the program's start, so that its count
// runs down once per tick, and back to the BIOS's mode 3 at the end.
//
// dos_clock_ms never goes back, also when it is called with interrupts
// off (a tick that is due but not yet counted is added), and wraps after
// 2^32 ms (49.7 days). A midnight, where the BIOS starts its count again,
// is noticed when the clock is read at least once a day. There is no time
// of day or date here.
//
// The header compiles as C and as C++.
#ifndef QUADREL_DOS_CLOCK_H
#define QUADREL_DOS_CLOCK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The BIOS tick count at 0040:006Ch, as it stands (0 at midnight).
uint32_t dos_clock_ticks(void);
// Milliseconds since the program started.
uint32_t dos_clock_ms(void);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // QUADREL_DOS_CLOCK_H
