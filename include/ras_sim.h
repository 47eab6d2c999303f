// ras_sim.h - what an application needs of the simulated VGA/SVGA adapter
// that stands in for the hardware on this platform: choosing the adapter
// and looking at its screen. The adapter is a shared library that implements
// the hardware access layer (hw.h); the program and every module it loads
// share one adapter. Tests have a fuller control interface of their own.
//
// The header compiles as C (C11 and later) and as C++.
#ifndef QUADREL_RAS_SIM_H
#define QUADREL_RAS_SIM_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Puts the adapter into the power-on state of the named profile ("vga",
// "tseng", "cirrus", "paradise", "vesa", ...). Returns false, changing
// nothing, for an unknown name. Before the first call the adapter is a
// plain VGA.
bool SimReset(const char *profile);

// Saves what the display shows as an RGB PNG, through the DAC. False in
// text mode or when the file cannot be written.
bool SimSaveScreen(const char *path);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // QUADREL_RAS_SIM_H
