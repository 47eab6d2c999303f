// sim_screen.h - what the display shows, worked out from the register
// files as they stand and video memory, and a PNG of it through the DAC.
#pragma once

#include "sim.h"
#include "sim_chip.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim_internal {

SimScreen ScreenGeometry(const Registers &r);
// The displayed colour indices into out; false in text mode.
bool ScreenIndices(const Registers &r, const uint8_t *video, std::vector<uint8_t> &out);
// As SimGrabScreen and SimSaveScreen (ras_sim.h) describe them.
bool GrabScreen(const Registers &r, const uint8_t *video, uint8_t *indices, size_t capacity,
                uint8_t *palette, int32_t *width, int32_t *height);
bool SaveScreen(const Registers &r, const uint8_t *video, const char *path);

} // namespace sim_internal
