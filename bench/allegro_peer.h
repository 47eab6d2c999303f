// allegro_peer.h - the Allegro 4 calls that serve as a baseline, behind a
// narrow interface so that Allegro's header (and its macros) stay in one
// translation unit.
#pragma once

#include <cstdint>

namespace allegro_peer {

// Starts Allegro without a display (SYSTEM_NONE, 8-bit colour depth).
// False when it cannot be started.
bool Start();

// An 8-bit Allegro bitmap holding a copy of w x h pixels (rows of w bytes).
struct Bitmap;
Bitmap *MakeBitmap(const uint8_t *pixels, int32_t w, int32_t h);
void FreeBitmap(Bitmap *b);

// One encode with get_rle_sprite (colour 0 transparent) and the matching
// destroy_rle_sprite; returns the encoded size in bytes as Allegro reports
// it, so that the work cannot be dropped.
int32_t EncodeRle(Bitmap *b);

} // namespace allegro_peer
