// window_fade.cpp - fading the hardware colours that a window uses to a
// target palette in equal steps over a number of vertical retraces, through
// the registered driver's DAC and retrace slots.
#include "raster.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Working storage of one fade: which colours occur and in which order they
// were met, their current hardware values (R, G, B per colour index), and
// per component (index * 3 + 0, 1, 2) the distance still to go in all, the
// direction of each move and the error accumulator.
uint8_t used[256];
uint8_t order[256];
uint8_t working[256 * 3];
uint8_t distance[256 * 3];
int8_t direction[256 * 3];
uint8_t error[256 * 3];

// The longest wait of one step, in retraces: the step time's whole part
// stays a positive signed 16-bit value.
constexpr uint32_t kMaxStepTime = uint32_t(32767) << 16;

// Lists the window's colours in order of first appearance and reads the
// hardware value of each; returns how many there are.
int32_t GatherColours(const RAS_WINDOW *window) {
    std::memset(used, 0, sizeof used);
    const size_t pixels = (size_t(window->x_max) + 1) * (size_t(window->y_max) + 1);
    const uint8_t *p = window->buffer;
    int32_t count = 0;
    for (size_t i = 0; i < pixels && count < 256; i++) {
        const uint8_t c = p[i];
        if (!used[c]) {
            used[c] = 1;
            order[count++] = c;
            RAS_DAC_read(c, &working[3 * c]);
        }
    }
    return count;
}

} // namespace

void RAS_window_fade(const RAS_WINDOW *window, const uint8_t *palette, int32_t duration) {
    if (window->x_max < 0 || window->y_max < 0) {
        return;
    }
    const int32_t colours = GatherColours(window);

    int32_t max = 0;
    for (int32_t i = colours - 1; i >= 0; i--) {
        const int32_t base = 3 * order[i];
        for (int32_t k = base; k < base + 3; k++) {
            const int32_t from = working[k], to = palette[k];
            distance[k] = uint8_t(from < to ? to - from : from - to);
            direction[k] = from < to ? 1 : -1;
            max = std::max<int32_t>(max, distance[k]);
        }
    }
    if (max == 0) {
        return;
    }
    for (int32_t i = 0; i < colours; i++) {
        std::memset(&error[3 * order[i]], max / 2, 3);
    }

    // Retraces per step as an unsigned 16.16 number, the time accumulator
    // starting at one half so that the waits fall evenly.
    const uint64_t wanted = uint64_t(std::max(duration, int32_t(0))) * 65536 / uint32_t(max);
    const uint32_t step_time = uint32_t(std::min<uint64_t>(wanted, kMaxStepTime));
    uint32_t time = 0x8000;

    for (int32_t step = 0; step < max; step++) {
        for (int32_t i = colours - 1; i >= 0; i--) {
            const int32_t base = 3 * order[i];
            for (int32_t k = base + 2; k >= base; k--) { // B, G, R
                int32_t e = error[k] + distance[k];
                if (e >= max) {
                    e -= max;
                    working[k] = uint8_t(working[k] + direction[k]);
                }
                error[k] = uint8_t(e);
            }
            RAS_DAC_write(order[i], &working[base]);
        }
        time += step_time;
        const uint32_t waits = time >> 16;
        for (uint32_t w = 0; w < waits; w++) {
            RAS_wait_vblank_leading();
        }
        time &= 0xFFFF;
    }
}
