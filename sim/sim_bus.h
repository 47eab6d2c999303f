// sim_bus.h - what the simulated adapter sits on: physical memory below
// 1 MB (the video BIOS ROM, the BIOS data area), the bus clock, the port
// trace, the interrupt flag and the interrupt-like hook that a countdown of
// port accesses or BIOS calls arms.
#pragma once

#include "sim.h"
#include "sim_window.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace sim_internal {

constexpr uint32_t kPhysBytes = 1024 * 1024;
constexpr uint32_t kVideoRom = 0xC0000;       // the video BIOS ROM
constexpr uint32_t kBiosDataCrtcPort = 0x463; // the CRTC base port, in the BIOS data area

struct Bus {
    std::vector<uint8_t> phys;
    std::vector<SimAccess> trace;
    bool tracing = true;
    uint64_t clock = 0;
    bool irq = true;
    uint32_t hook_countdown = 0;
    bool hook_counts_bios = false; // the countdown counts BIOS calls, not port accesses
    bool hook_pending = false;
    std::function<void()> hook;
};

// Allocates physical memory, all zeros.
void CreateBus(Bus &b);
// The power-on state: physical memory cleared but for the BIOS data area's
// CRTC port and the video BIOS ROM's header, trace empty, tracing on, clock
// at 0, interrupts enabled, no hook.
void ResetBus(Bus &b);

// Adds access to the trace while tracing is on.
void Record(Bus &b, const SimAccess &access);
// Bookkeeping after every port access (trace, the hook countdown) and
// after every serviced BIOS call (the countdown of a hook that counts
// BIOS calls). A hook that falls due runs now if interrupts are enabled.
void PortAccessed(Bus &b, const SimAccess &access);
void BiosCalled(Bus &b);
// Re-enables interrupts when state is true, running a pending hook.
void IrqRestore(Bus &b, bool state);
// Arms hook to run after n (at least 1) accesses or BIOS calls; a null hook
// disarms.
void ArmHook(Bus &b, uint32_t n, std::function<void()> hook, bool counts_bios);

// 1 to 4 bytes of physical memory, little-endian, the window w included;
// addresses at or above 1 MB read 0xFF. A write stores what falls below 1 MB.
uint32_t PhysRead(const Bus &b, const Window &w, uint32_t address, uint32_t size);
void PhysWrite(Bus &b, Window &w, uint32_t address, const uint8_t *data, size_t size);

} // namespace sim_internal
