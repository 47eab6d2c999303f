// dos_clock.cpp - the clock of dos_clock.h: the BIOS tick count and the
// timer chip's channel 0 read together, and the runtime's start and end
// settings of the channel.
#include "dos_clock.h"

#include "hw.h"
#include "runtime_state.h"

namespace {

constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr uint64_t kCountsPerSecond = 1193182;
constexpr uint32_t kTries = 8;

// One 32-bit read, which the timer interrupt cannot split.
uint32_t BiosTicks() {
    return *reinterpret_cast<const volatile uint32_t *>(0x46C);
}

// Channel 0 into `mode` (2 or 3) with the BIOS's divisor, 65536.
void SetMode(uint8_t mode) {
    const bool state = hw_irq_off();
    hw_out8(0x43, static_cast<uint8_t>(0x30 | (mode << 1)));
    hw_out8(0x40, 0);
    hw_out8(0x40, 0);
    hw_irq_restore(state);
}

struct Reading {
    uint32_t tick;    // the BIOS count
    uint32_t elapsed; // timer steps since that tick began, 0 to 65535
    bool due;         // the tick after it has come, but is not counted yet
};

// The tick count and the channel's count, read again when the tick moved in
// between. The channel is latched and read with interrupts off, and the
// interrupt controller tells whether the timer's interrupt is pending: when
// it is and the count has just started again, the next tick is due.
Reading Read() {
    Reading reading = {0, 0, false};
    // Almost always one pass: unrolled, the tries would only make the code
    // longer.
#pragma clang loop unroll(disable)
    for (uint32_t i = 0; i < kTries; i++) {
        const uint32_t before = BiosTicks();
        const bool state = hw_irq_off();
        hw_out8(0x43, 0x00);
        const uint32_t low = hw_in8(0x40);
        const uint32_t high = hw_in8(0x40);
        hw_out8(0x20, 0x0A);
        const uint8_t requests = hw_in8(0x20);
        hw_irq_restore(state);
        const uint32_t after = BiosTicks();
        // The count runs from 65536 (read as 0) down to 1.
        const uint32_t elapsed = (0x10000 - (low | (high << 8))) & 0xFFFF;
        reading = {before, elapsed, (requests & 1) != 0 && elapsed < 0x8000};
        if (before == after) {
            break;
        }
    }
    return reading;
}

// Timer steps since the BIOS count began, counting the days seen.
uint64_t Steps(DOS_CLOCK *clock) {
    const Reading reading = Read();
    if (reading.tick < clock->last_tick) {
        clock->days++;
    }
    clock->last_tick = reading.tick;
    const uint64_t ticks =
        uint64_t(clock->days) * kTicksPerDay + reading.tick + (reading.due ? 1 : 0);
    return (ticks << 16) + reading.elapsed;
}

} // namespace

extern "C" {

uint32_t dos_clock_ticks(void) {
    return BiosTicks();
}

uint32_t dos_clock_ms(void) {
    DOS_CLOCK *clock = &g_dos_runtime.clock;
    const uint64_t steps = Steps(clock);
    const uint64_t since = steps > clock->start ? steps - clock->start : 0;
    auto ms = static_cast<uint32_t>(since * 1000 / kCountsPerSecond);
    if (static_cast<int32_t>(ms - clock->last_ms) < 0) {
        ms = clock->last_ms;
    }
    clock->last_ms = ms;
    return ms;
}

void dos_clock_start(DOS_CLOCK *clock) {
    SetMode(2);
    clock->days = 0;
    clock->last_tick = BiosTicks();
    clock->last_ms = 0;
    clock->start = Steps(clock);
}

void dos_clock_stop(void) {
    SetMode(3);
}

} // extern "C"
