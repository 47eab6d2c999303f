// allegro_fli.h - Allegro 4's FLI/FLC player as the baseline for the FLIC
// frame decoder.
#pragma once

#include <cstdint>

namespace allegro_peer {

// Starts Allegro without a display but with a timer driver that does
// nothing, which the player needs to open an animation: the system without
// a display has no timer driver of its own. False when Allegro fails.
bool StartFli();

// Opens the animation in memory (which must stay in place while it plays)
// and decodes its first frames frames; when out is given, each frame's
// 320 x 200 pixels are compared with pictures[k] (frames * width * height
// bytes). Returns the frames decoded, or -1 when the player fails or a
// frame differs.
int32_t PlayFli(const uint8_t *file, int32_t frames, const uint8_t *pictures, int32_t width,
                int32_t height);

} // namespace allegro_peer
