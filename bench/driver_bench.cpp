// ras_driver_bench - full-screen refreshes of the chipset driver modules on
// the simulated adapter, beside a memcpy of the same bytes.
//
//   ras_driver_bench [benchmark flags] [--ras_modules=DIR]
//
// Rows, per module (RD14 640 x 400 on the Tseng profile, RD08 640 x 480 on
// the Cirrus profile):
//   limit_memcpy           memcpy of the screen's bytes between two buffers
//                          2048 bytes apart modulo 4096 (see BufPair)
//   limit_memcpy_to_video  the same memcpy into the simulated video memory
//   refresh_unscaled       RAS_window_refresh of a screen-sized window
//   sim_bank_switch        one bank register write that moves the window,
//                          what the simulator pays per bank change
// The refresh rows count the bank register writes of one refresh and the
// time the simulator spent moving its window. The summary subtracts that
// time (real hardware changes a bank with one port write) and compares the
// driver's own share with the memcpy.
#include "bench_support.h"
#include "module_loader.h"
#include "raster.h"
#include "sim.h"
#include "workloads.h"

#include "hw.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::string g_module_dir = RAS_MODULE_DIR;

struct Module {
    const char *name;    // module file
    const char *profile; // simulated adapter
    int32_t height;
    bool (*is_bank_write)(const SimAccess &);
    LOADED_MODULE loaded;
};

bool Rd14BankWrite(const SimAccess &a) {
    return a.dir == SimDir::Out && a.port == 0x3CD;
}
bool Rd08BankWrite(const SimAccess &a) {
    return a.dir == SimDir::Out && a.port == 0x3CE && a.width == 16 && (a.value & 0xFF) == 0x09;
}

Module g_modules[] = {
    {"RD14.DLL", "tseng", 400, Rd14BankWrite, {}},
    {"RD08.DLL", "cirrus", 480, Rd08BankWrite, {}},
};

// Loads, registers and initialises a module on a fresh adapter of its
// profile, with the port trace off. False with a message when it cannot.
bool Start(Module &m, std::string &error) {
    if (m.loaded.base == nullptr) {
        char why[512];
        const std::string path = g_module_dir + "/" + m.name;
        if (module_load(path.c_str(), &m.loaded, why, sizeof why) == nullptr) {
            error = why;
            return false;
        }
    }
    if (!SimReset(m.profile)) {
        error = std::string("no simulated adapter ") + m.profile;
        return false;
    }
    RAS_register_driver(m.loaded.base);
    RAS_init_driver();
    SimSetTracing(false);
    return true;
}

// A screen-sized window whose buffer starts 2048 bytes past a page boundary,
// so that its distance to the page-aligned video window is 2048 modulo 4096.
struct ScreenWindow {
    std::vector<uint8_t> storage;
    RAS_WINDOW window;
    explicit ScreenWindow(int32_t height) : storage(size_t(640) * height + 8192) {
        const uintptr_t at = (reinterpret_cast<uintptr_t>(storage.data()) + 4095) / 4096 * 4096;
        uint8_t *buffer = reinterpret_cast<uint8_t *>(at + 2048);
        uint32_t x = 0x9E3779B9;
        for (int32_t i = 0; i < 640 * height; i++) {
            buffer[i] = uint8_t(XorShift32(x));
        }
        window = RAS_WINDOW{buffer, 639, height - 1, nullptr, nullptr};
    }
};

void LimitMemcpyScreen(benchmark::State &state, int32_t height) {
    const size_t n = size_t(640) * height;
    LimitMemcpy(state, n);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// The same bytes copied 64 KB at a time into one 64 KB buffer: the memory
// footprint of a refresh with the window frozen.
void LimitMemcpyWrapped(benchmark::State &state, int32_t height) {
    const size_t n = size_t(640) * height;
    BufPair bufs(n, 65536);
    std::memset(bufs.a(), 0x5A, n);
    std::memset(bufs.b(), 0, 65536);
    for (auto _ : state) {
        for (size_t done = 0; done < n; done += 65536) {
            std::memcpy(bufs.b(), bufs.a() + done, std::min<size_t>(65536, n - done));
        }
        benchmark::DoNotOptimize(bufs.b());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

void LimitMemcpyToVideo(benchmark::State &state, Module &m) {
    std::string error;
    if (!Start(m, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ScreenWindow w(m.height);
    const size_t n = size_t(640) * m.height;
    for (auto _ : state) {
        std::memcpy(SimVideo(), w.window.buffer, n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

void RefreshUnscaled(benchmark::State &state, Module &m, bool frozen) {
    std::string error;
    if (!Start(m, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ScreenWindow w(m.height);
    // A refresh leaves the last bank selected, so every refresh after the
    // first starts with a switch back to bank 0: count the writes of the
    // second one, as the timed loop sees them.
    RAS_window_refresh(&w.window, 0, 0, 639, m.height - 1);
    SimSetTracing(true);
    SimClearTrace();
    RAS_window_refresh(&w.window, 0, 0, 639, m.height - 1);
    const auto &trace = SimTrace();
    const auto bank_writes = std::count_if(trace.begin(), trace.end(), m.is_bank_write);
    SimSetTracing(false);
    SimClearTrace();
    if (std::memcmp(SimVideo(), w.window.buffer, size_t(640) * m.height) != 0) {
        state.SkipWithError("the refresh did not put the window into video memory");
        return;
    }
    // Frozen, the bank writes are made but the window stays put: what is
    // left is the driver's own work, as on hardware where a bank changes
    // with one port write.
    if (frozen) {
        SimFreezeWindow(true);
    }
    const uint64_t nanos_before = SimBankSwitchNanos();
    const uint64_t switches_before = SimBankSwitches();
    for (auto _ : state) {
        RAS_window_refresh(&w.window, 0, 0, 639, m.height - 1);
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations());
    if (frozen) {
        SimFreezeWindow(false);
    }
    state.counters["bank_writes"] = double(bank_writes);
    state.counters["sim_switches"] = double(SimBankSwitches() - switches_before) / n;
    state.counters["sim_bank_ns"] = double(SimBankSwitchNanos() - nanos_before) / n;
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * m.height);
}

// What one bank change costs the simulator: alternate between two banks.
void SimBankSwitch(benchmark::State &state, Module &m) {
    std::string error;
    if (!Start(m, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    uint16_t bank = 0;
    const bool tseng = std::strcmp(m.profile, "tseng") == 0;
    for (auto _ : state) {
        bank ^= 1;
        if (tseng) {
            hw_out8(0x3CD, uint8_t(bank * 0x11));
        } else {
            hw_out16(0x3CE, uint16_t(0x09 | (bank * 0x10) << 8));
        }
    }
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Collects per-repetition times and counters and prints, at the end, the
// driver's share of each refresh against the memcpy limit.
class ShareReporter : public benchmark::ConsoleReporter {
  public:
    explicit ShareReporter(OutputOptions opts) : ConsoleReporter(opts) {}

    // Keeps the per-repetition times, or the median aggregates when only
    // aggregates are reported.
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            if (r.error_occurred) {
                continue;
            }
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median) {
                continue;
            }
            auto &s = samples_[r.run_name.function_name];
            if (median) {
                s = Sample{};
                s.from_median = true;
            } else if (s.from_median) {
                continue;
            }
            s.seconds.push_back(r.GetAdjustedRealTime() /
                                benchmark::GetTimeUnitMultiplier(r.time_unit));
            for (const auto &[k, v] : r.counters) {
                s.counters[k].push_back(double(v));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        std::printf("\nDriver share of a full-screen unscaled refresh (medians of repetitions)\n");
        std::printf("%-6s %11s %11s %11s %11s %11s %11s %9s %9s %6s\n", "module", "refresh",
                    "remapping", "difference", "memcpy", "frozen", "memcpy 64K", "share", "share",
                    "banks");
        std::printf("%-6s %11s %11s %11s %11s %11s %11s %9s %9s %6s\n", "", "", "", "", "", "",
                    "wrapped", "diff.", "frozen", "");
        for (const Module &m : g_modules) {
            const std::string base = std::string(m.name).substr(0, 4) + "/";
            auto refresh = samples_.find(base + "refresh_unscaled");
            auto frozen = samples_.find(base + "refresh_unscaled_window_frozen");
            auto limit = samples_.find(base + "limit_memcpy");
            auto wrapped = samples_.find(base + "limit_memcpy_64k_wrapped");
            if (refresh == samples_.end() || frozen == samples_.end() || limit == samples_.end() ||
                wrapped == samples_.end()) {
                continue;
            }
            const double t = Median(refresh->second.seconds);
            const double sim = Median(refresh->second.counters["sim_bank_ns"]) * 1e-9;
            const double f = Median(frozen->second.seconds);
            const double lim = Median(limit->second.seconds);
            const double wrap = Median(wrapped->second.seconds);
            std::printf("%-6.4s %8.1f us %8.1f us %8.1f us %8.1f us %8.1f us %8.1f us %8.2fx "
                        "%8.2fx %6.0f\n",
                        m.name, t * 1e6, sim * 1e6, (t - sim) * 1e6, lim * 1e6, f * 1e6, wrap * 1e6,
                        (t - sim) / lim, f / wrap, Median(refresh->second.counters["bank_writes"]));
        }
        std::printf(
            "refresh: on the simulated adapter; remapping: the part of it the simulator spent "
            "moving its window; difference: refresh - remapping (still holding what remapping "
            "costs afterwards in caches and TLB); memcpy: of the same bytes; frozen: the same "
            "refresh with the window left in place (bank writes made, nothing remapped), the "
            "driver's own work; memcpy 64K wrapped: the same bytes into one 64 KB buffer, the "
            "frozen refresh's footprint; share diff.: difference / memcpy; share frozen: frozen "
            "/ memcpy 64K wrapped; banks: bank register writes per refresh\n");
        ConsoleReporter::Finalize();
    }

  private:
    struct Sample {
        std::vector<double> seconds;
        std::map<std::string, std::vector<double>> counters;
        bool from_median = false;
    };
    std::map<std::string, Sample> samples_;
};

void RegisterAll() {
    for (Module &m : g_modules) {
        const std::string base = std::string(m.name).substr(0, 4) + "/";
        Module *mp = &m;
        benchmark::RegisterBenchmark((base + "limit_memcpy").c_str(), [mp](benchmark::State &s) {
            LimitMemcpyScreen(s, mp->height);
        });
        benchmark::RegisterBenchmark(
            (base + "limit_memcpy_64k_wrapped").c_str(),
            [mp](benchmark::State &s) { LimitMemcpyWrapped(s, mp->height); });
        benchmark::RegisterBenchmark((base + "limit_memcpy_to_video").c_str(),
                                     [mp](benchmark::State &s) { LimitMemcpyToVideo(s, *mp); });
        benchmark::RegisterBenchmark((base + "refresh_unscaled").c_str(),
                                     [mp](benchmark::State &s) { RefreshUnscaled(s, *mp, false); });
        benchmark::RegisterBenchmark((base + "refresh_unscaled_window_frozen").c_str(),
                                     [mp](benchmark::State &s) { RefreshUnscaled(s, *mp, true); });
        benchmark::RegisterBenchmark((base + "sim_bank_switch").c_str(),
                                     [mp](benchmark::State &s) { SimBankSwitch(s, *mp); });
    }
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    TakeFlag(&argc, argv, "ras_modules", g_module_dir);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RegisterAll();
    ShareReporter reporter(benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (Module &m : g_modules) {
        module_unload(&m.loaded);
    }
    return 0;
}
