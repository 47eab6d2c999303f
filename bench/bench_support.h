// bench_support.h - pieces that the benchmark programs share: a window with
// a pane over all of it, and the memcpy row that gives a workload's limit.
#pragma once

#include "raster.h"
#include "workloads.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

// A w x h window over buffer and a pane over all of it. The pane points at
// the window, so a Picture stays where it was made.
struct Picture {
    RAS_WINDOW window;
    RAS_PANE pane;
    Picture(uint8_t *buffer, int32_t w, int32_t h)
        : window{buffer, w - 1, h - 1, nullptr, nullptr}, pane{&window, 0, 0, w - 1, h - 1} {}
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;
};

// The limit rows: copies_per_op memcpys of n bytes per op between buffers
// placed 2048 bytes apart (mod 4096). Both buffers are written before the
// timed loop, so that it pays no first-touch page faults.
inline void LimitMemcpy(benchmark::State &state, size_t n, int copies_per_op = 1) {
    BufPair b{n, n};
    std::memset(b.a(), 1, n);
    std::memset(b.b(), 0, n);
    for (auto _ : state) {
        for (int i = 0; i < copies_per_op; i++) {
            std::memcpy(b.b(), b.a(), n);
            benchmark::ClobberMemory();
        }
    }
}

// Counts units per op as items, and their time as the counter
// time_per_<unit>.
inline void CountUnits(benchmark::State &state, double units, const std::string &unit) {
    state.SetItemsProcessed(int64_t(double(state.iterations()) * units));
    state.counters["time_per_" + unit] = benchmark::Counter(
        units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Registers the row name over a workload's prepared case: get() gives the
// case (made once, its error set when it cannot be made), body(c) is one op
// and returns why the row cannot run, or an empty text. A row that cannot
// run is skipped with its reason; the others count units per op.
template <typename Case>
void RegisterCaseRow(const std::string &name, std::function<Case &()> get, double units,
                     const std::string &unit, std::function<std::string(Case &)> body) {
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State &s) {
        Case &c = get();
        std::string why = c.error;
        for (auto _ : s) {
            if (why.empty()) {
                why = body(c);
            }
            benchmark::ClobberMemory();
        }
        if (!why.empty()) {
            s.SkipWithError(why.c_str());
            return;
        }
        CountUnits(s, units, unit);
    });
}
