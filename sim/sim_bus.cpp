// sim_bus.cpp - physical memory, the port trace, the interrupt flag and
// the interrupt-like hook.
#include "sim_bus.h"

#include "byte_order.h"

#include <algorithm>

namespace sim_internal {

namespace {

// Port accesses and BIOS calls feed one countdown, each hook counting only one of the two. When it
// runs out the hook turns pending and runs at once if interrupts are on, otherwise at the next
// event or IrqRestore(true) that finds them on. Memory accesses go byte by byte to the window or
// to phys. CreateBus must come before ResetBus, which fills phys without sizing it.
constexpr uint32_t kWindowPhys = 0xA0000;

// Runs the hook with interrupts disabled, as an interrupt handler would.
// The hook may call back into the adapter, even reset it.
void RunHook(Bus &b) {
    // The hook is taken out of b before it is called, so port accesses it makes cannot start it
    // again, and a new hook it arms is not overwritten afterwards.
    b.hook_pending = false;
    std::function<void()> hook = std::move(b.hook);
    b.hook = nullptr;
    const bool was = b.irq;
    b.irq = false;
    hook();
    b.irq = was;
}

void CountDown(Bus &b, bool bios) {
    // The test for a count above 0 keeps the unsigned countdown from wrapping while a due hook
    // waits for interrupts.
    if (b.hook && b.hook_counts_bios == bios && b.hook_countdown > 0 && --b.hook_countdown == 0) {
        b.hook_pending = true;
    }
    if (b.hook_pending && b.irq) {
        RunHook(b);
    }
}

bool InWindow(uint32_t a) {
    return a >= kWindowPhys && a < kWindowPhys + kSimWindowBytes;
}

} // namespace

void CreateBus(Bus &b) {
    b.phys.assign(kPhysBytes, 0);
}

void ResetBus(Bus &b) {
    std::fill(b.phys.begin(), b.phys.end(), uint8_t(0));
    PutLE16(&b.phys[kBiosDataCrtcPort], 0x3D4);
    // An option ROM header: signature and size in 512-byte blocks (32 KB).
    b.phys[kVideoRom] = 0x55;
    b.phys[kVideoRom + 1] = 0xAA;
    b.phys[kVideoRom + 2] = 0x40;
    b.trace.clear();
    b.tracing = true;
    b.clock = 0;
    b.irq = true;
    b.hook_countdown = 0;
    b.hook_counts_bios = false;
    b.hook_pending = false;
    b.hook = nullptr;
}

void Record(Bus &b, const SimAccess &access) {
    if (b.tracing) {
        b.trace.push_back(access);
    }
}

void PortAccessed(Bus &b, const SimAccess &access) {
    Record(b, access);
    CountDown(b, false);
}

void BiosCalled(Bus &b) {
    CountDown(b, true);
}

void IrqRestore(Bus &b, bool state) {
    if (state) {
        b.irq = true;
        if (b.hook_pending) {
            RunHook(b);
        }
    }
}

void ArmHook(Bus &b, uint32_t n, std::function<void()> hook, bool counts_bios) {
    b.hook_pending = false;
    // A count of 0 becomes 1, because CountDown would never fire a hook armed with 0.
    b.hook_countdown = hook ? (n == 0 ? 1 : n) : 0;
    b.hook_counts_bios = counts_bios;
    b.hook = std::move(hook);
}

uint32_t PhysRead(const Bus &b, const Window &w, uint32_t address, uint32_t size) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < size && i < 4; i++) {
        const uint32_t a = address + i;
        uint8_t byte = 0xFF;
        // The window is tested first because its range also lies below 1 MB; phys under it is
        // never reached.
        if (InWindow(a)) {
            byte = w.window[a - kWindowPhys];
        } else if (a < kPhysBytes) {
            byte = b.phys[a];
        }
        v |= uint32_t(byte) << (8 * i);
    }
    return v;
}

void PhysWrite(Bus &b, Window &w, uint32_t address, const uint8_t *data, size_t size) {
    // A write of 4 bytes at 0xFFFFE stores two and drops the rest.
    for (size_t i = 0; i < size && address + i < kPhysBytes; i++) {
        const size_t a = address + i;
        if (InWindow(uint32_t(a))) {
            w.window[a - kWindowPhys] = data[i];
        } else {
            b.phys[a] = data[i];
        }
    }
}

} // namespace sim_internal
