// sim_window.cpp - video memory and the 64 KB window onto it.
//
// Video memory lives in a memfd. The window is a fixed address range onto
// which pieces of that file are mapped (MAP_FIXED), so code reads and writes
// the window with plain pointer accesses and a bank switch costs an mmap,
// not a copy. A second mapping of the whole file gives tests direct access
// to all of video memory.
//
// Each 32 KB half of the window (A0000-A7FFF, A8000-AFFFF) has a write base
// and a read base in video memory. Only one of them can be mapped: normally
// the window shows the write bases, so reads through it see the write side
// too and the read bases are only reported. A test that wants to see what a
// driver reads turns on SimWindowShowsReads around the read; the window is
// then mapped from the read bases, and writes through it land there too.
#include "sim_window.h"

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace sim_internal;

[[noreturn]] void Fail(const char *what) {
    std::perror(what);
    std::abort();
}

constexpr uint32_t kPageBytes = 4096;
constexpr uint32_t kWindowPages = kSimWindowBytes / kPageBytes;
constexpr uint32_t kHalfPages = kHalfBytes / kPageBytes;

using HalfBases = std::array<uint32_t, 2>;

uint32_t PageOffset(const HalfBases &base, uint32_t page) {
    return (base[page / kHalfPages] + page % kHalfPages * kPageBytes) % kSimVideoBytes;
}

// The side of map that the window is to show.
HalfBases Shown(const Window &w, const SimWindowMap &map) {
    const uint32_t *base = w.show_reads ? map.read_base : map.write_base;
    return HalfBases{base[0], base[1]};
}

uint64_t Nanos() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

// Maps the window page by page, joining pages that are contiguous in video
// memory into one mmap (the usual case is one mmap for all 64 KB).
// MAP_POPULATE faults the pages in here, so that the cost lands in the
// measured switch rather than in the first accesses after it.
void Remap(Window &w, const HalfBases &base) {
    const uint64_t start = Nanos();
    uint32_t page = 0;
    while (page < kWindowPages) {
        const uint32_t offset = PageOffset(base, page);
        uint32_t run = 1;
        while (page + run < kWindowPages &&
               PageOffset(base, page + run) == offset + run * kPageBytes) {
            run++;
        }
        uint8_t *at = w.window + page * kPageBytes;
        void *p = mmap(at, run * kPageBytes, PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_FIXED | MAP_POPULATE, w.fd, off_t(offset));
        if (p != at) {
            Fail("sim: mapping the video window");
        }
        page += run;
    }
    w.switch_nanos += Nanos() - start;
    w.switches++;
    w.shown = base;
    w.mapped = true;
}

// Brings the window to the side of w.map it should show, unless frozen or
// already there.
void Follow(Window &w) {
    const HalfBases want = Shown(w, w.map);
    if (!w.frozen && (!w.mapped || want != w.shown)) {
        Remap(w, want);
    }
}

} // namespace

namespace sim_internal {

void CreateWindow(Window &w) {
    w.fd = memfd_create("ras-sim-video", MFD_CLOEXEC);
    if (w.fd < 0 || ftruncate(w.fd, kSimVideoBytes) != 0) {
        Fail("sim: creating video memory");
    }
    void *all = mmap(nullptr, kSimVideoBytes, PROT_READ | PROT_WRITE, MAP_SHARED, w.fd, 0);
    // The window's address range is reserved once and then only remapped.
    void *win = mmap(nullptr, kSimWindowBytes, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (all == MAP_FAILED || win == MAP_FAILED) {
        Fail("sim: mapping video memory");
    }
    w.video = static_cast<uint8_t *>(all);
    w.window = static_cast<uint8_t *>(win);
}

SimWindowMap LinearMap(uint32_t write_base, uint32_t read_base) {
    return SimWindowMap{{write_base, write_base + kHalfBytes}, {read_base, read_base + kHalfBytes}};
}

SimWindowMap BankMap(uint32_t write_bank, uint32_t read_bank) {
    return LinearMap(write_bank * kSimWindowBytes, read_bank * kSimWindowBytes);
}

void ShowWindow(Window &w, const SimWindowMap &map) {
    SimWindowMap m;
    for (int h = 0; h < 2; h++) {
        m.write_base[h] = map.write_base[h] % kSimVideoBytes & ~(kPageBytes - 1);
        m.read_base[h] = map.read_base[h] % kSimVideoBytes & ~(kPageBytes - 1);
    }
    w.map = m;
    Follow(w);
}

void FreezeWindow(Window &w, bool frozen) {
    w.frozen = frozen;
    Follow(w);
}

void ShowReads(Window &w, bool on) {
    w.show_reads = on;
    Follow(w);
}

} // namespace sim_internal
