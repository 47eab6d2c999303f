// color_scan.cpp - the distinct colours of a pane.
#include "clip.h"
#include "raster.h"

#include <cstring>

namespace {

// One flag per colour: set once the colour has been met.
uint8_t seen[256];

} // namespace

int32_t RAS_color_scan(const RAS_PANE *pane, int32_t *list) {
    std::memset(seen, 0, sizeof seen);
    const RAS_WINDOW *w = pane->window;
    int32_t count = 0;
    // The row is counted in 64 bits, so that the loop ends at row INT32_MAX.
    for (int64_t y = pane->y0; y <= pane->y1; y++) {
        const uint8_t *row = WindowAt(w, 0, int32_t(y));
        for (int32_t x = pane->x1; x >= pane->x0; x--) {
            const uint8_t c = row[x];
            if (!seen[c]) {
                seen[c] = 1;
                if (list) {
                    list[count] = c;
                }
                if (++count == 256) {
                    return count; // nothing new can follow
                }
            }
        }
    }
    return count;
}
