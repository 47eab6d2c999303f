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
#include <stddef.h>
#include <stdint.h>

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

// Copies what the display shows into memory: its width and height into
// *width and *height (0 and 0 in text mode), the colour index of each pixel,
// row by row and after the pixel mask, into indices, and the 256 colours of
// the DAC as 8-bit red, green, blue (a 6-bit value v as (v << 2) | (v >> 4),
// as SimSaveScreen shows it; all black while the screen is blanked) into
// palette (768 bytes). False in text mode, or when indices is null or
// capacity below width * height: then only the size is stored.
bool SimGrabScreen(uint8_t *indices, size_t capacity, uint8_t *palette, int32_t *width,
                   int32_t *height);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // QUADREL_RAS_SIM_H
