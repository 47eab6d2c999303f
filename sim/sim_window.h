// sim_window.h - video memory and the 64 KB window onto it: where the
// window is mapped from, and how often and how long it took to move.
#pragma once

#include "sim.h"

#include <array>
#include <cstdint>

namespace sim_internal {

constexpr uint32_t kHalfBytes = kSimWindowBytes / 2;

struct Window {
    int fd = -1;
    uint8_t *window = nullptr; // the fixed 64 KB window at "physical 0xA0000"
    uint8_t *video = nullptr;  // all of video memory
    SimWindowMap map{};        // the bases the bank registers select now
    // The bases of the two halves that the window is mapped from: the write
    // side of map, or its read side while show_reads is on. Only valid once
    // mapped is set; they lag behind map while frozen.
    std::array<uint32_t, 2> shown{};
    bool mapped = false;
    bool frozen = false;     // bank writes leave the mapping alone
    bool show_reads = false; // map the window from the read bases
    uint64_t switches = 0, switch_nanos = 0;
};

// Creates video memory and reserves the window's address range; aborts
// the process when the system refuses.
void CreateWindow(Window &w);

// A mapping with each direction's 64 KB taken contiguously from base.
SimWindowMap LinearMap(uint32_t write_base, uint32_t read_base);
// The same with the bases given as numbers of 64 KB banks.
SimWindowMap BankMap(uint32_t write_bank, uint32_t read_bank);

// Records map as the selected bases and makes the window show its write
// bases (its read bases while show_reads is on), moving it only when they
// differ from what it shows now and the window is not frozen.
void ShowWindow(Window &w, const SimWindowMap &map);

// Freezes or thaws the mapping, or switches the side it shows; the window
// then follows the selected bases unless frozen.
void FreezeWindow(Window &w, bool frozen);
void ShowReads(Window &w, bool on);

} // namespace sim_internal
