// allegro_bitmap.h - the peer's bitmap behind allegro_peer::Bitmap, for the
// peer files (allegro_*.cpp) that call Allegro on it. Include after
// <allegro.h>; the benchmark programs never see it.
#pragma once

namespace allegro_peer {

struct Bitmap {
    BITMAP *bmp;
};

} // namespace allegro_peer
