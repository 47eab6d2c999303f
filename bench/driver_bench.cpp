// ras_driver_bench - full-screen refreshes of the chipset driver modules on
// the simulated adapter, beside a memcpy of the same bytes.
//
//   ras_driver_bench [benchmark flags] [--ras_modules=DIR]
//
// Rows, per module of the module catalogue (RD05/..., each on its own
// simulated adapter and screen):
//   limit_memcpy              memcpy of the screen's bytes between two buffers
//                             2048 bytes apart modulo 4096 (see BufPair)
//   limit_memcpy_64k_wrapped  the same bytes copied a bank at a time (64 KB,
//                             or one group of 32 rows) into one 64 KB
//                             buffer, a frozen refresh's footprint
//   limit_memcpy_to_video     the same memcpy into the simulated video memory
//   refresh_unscaled          RAS_window_refresh of a screen-sized window
//   refresh_unscaled_window_frozen  the same with the simulator's window
//                             left in place (bank writes made, nothing
//                             remapped): the driver's own work
//   sim_bank_switch           one bank change made through the module's own
//                             bank selection (RAS_line_address alternately in
//                             the first and the second bank), what the
//                             simulator pays per bank change
// The refresh rows count the bank selections of one refresh (the port
// accesses that start one, as the catalogue names them) and the time the
// simulator spent moving its window. The summary subtracts that time (real
// hardware changes a bank with one port write), compares the driver's own
// share with the memcpy and marks a module that misses its target.
#include "bench_support.h"
#include "module_catalogue.h"
#include "module_loader.h"
#include "raster.h"
#include "sim.h"
#include "workloads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::string g_module_dir = RAS_MODULE_DIR;

// A frozen refresh within this factor of the wrapped memcpy meets the target.
constexpr double kFrozenShareTarget = 1.2;

struct Module {
    const MODULE_CATALOGUE_ENTRY *entry;
    LOADED_MODULE loaded;
};

std::vector<Module> g_modules;

size_t ScreenBytes(const MODULE_CATALOGUE_ENTRY &e) {
    return size_t(e.width) * size_t(e.height);
}

// The 64 KB banks a full refresh has to visit: each group of 32 rows starts
// a bank of its own in the grouped layout, packed rows fill the banks.
int32_t BanksSpanned(const MODULE_CATALOGUE_ENTRY &e) {
    if (std::strcmp(e.layout, "groups32") == 0) {
        return (e.height + 31) / 32;
    }
    return int32_t((ScreenBytes(e) + 65535) / 65536);
}

// The first pixel of the second bank: the first row of the second group in
// the grouped layout, the pixel 64 KB into the screen with packed rows.
void SecondBankPixel(const MODULE_CATALOGUE_ENTRY &e, int32_t &x, int32_t &y) {
    if (std::strcmp(e.layout, "groups32") == 0) {
        x = 0;
        y = 32;
    } else {
        x = 65536 % e.width;
        y = 65536 / e.width;
    }
}

// The port access that starts one bank selection of the module: an 8-bit
// write to the bank port, or a 16-bit write of index and data whose low
// byte is the bank register's index.
bool StartsBankSelection(const MODULE_CATALOGUE_ENTRY &e, const SimAccess &a) {
    if (a.dir != SimDir::Out || a.port != e.bank_port) {
        return false;
    }
    if (e.bank_index < 0) {
        return a.width == 8;
    }
    return a.width == 16 && (a.value & 0xFF) == uint16_t(e.bank_index);
}

int64_t CountBankSelections(const MODULE_CATALOGUE_ENTRY &e) {
    const auto &trace = SimTrace();
    return std::count_if(trace.begin(), trace.end(),
                         [&e](const SimAccess &a) { return StartsBankSelection(e, a); });
}

// Loads, registers and initialises a module on a fresh adapter of its
// profile, with the port trace off. False with a message when it cannot.
bool Start(Module &m, std::string &error) {
    if (m.loaded.base == nullptr) {
        char why[512];
        const std::string path = g_module_dir + "/" + m.entry->file;
        if (module_load(path.c_str(), &m.loaded, why, sizeof why) == nullptr) {
            error = why;
            return false;
        }
    }
    if (!SimReset(m.entry->profile)) {
        error = std::string("no simulated adapter ") + m.entry->profile;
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
    explicit ScreenWindow(const MODULE_CATALOGUE_ENTRY &e) : storage(ScreenBytes(e) + 8192) {
        const uintptr_t at = (reinterpret_cast<uintptr_t>(storage.data()) + 4095) / 4096 * 4096;
        uint8_t *buffer = reinterpret_cast<uint8_t *>(at + 2048);
        uint32_t x = 0x9E3779B9;
        for (size_t i = 0; i < ScreenBytes(e); i++) {
            buffer[i] = uint8_t(XorShift32(x));
        }
        window = RAS_WINDOW{buffer, e.width - 1, e.height - 1, nullptr, nullptr};
    }
};

void LimitMemcpyScreen(benchmark::State &state, const MODULE_CATALOGUE_ENTRY &e) {
    const size_t n = ScreenBytes(e);
    LimitMemcpy(state, n);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// The same bytes copied into one 64 KB buffer a piece at a time, each piece
// what one bank holds (64 KB with packed rows, one group of 32 rows in the
// grouped layout): the memory footprint of a refresh with the window frozen.
void LimitMemcpyWrapped(benchmark::State &state, const MODULE_CATALOGUE_ENTRY &e) {
    const size_t n = ScreenBytes(e);
    const size_t piece =
        std::strcmp(e.layout, "groups32") == 0 ? size_t(32) * size_t(e.width) : size_t(65536);
    BufPair bufs(n, 65536);
    std::memset(bufs.a(), 0x5A, n);
    std::memset(bufs.b(), 0, 65536);
    for (auto _ : state) {
        for (size_t done = 0; done < n; done += piece) {
            std::memcpy(bufs.b(), bufs.a() + done, std::min(piece, n - done));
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
    ScreenWindow w(*m.entry);
    const size_t n = ScreenBytes(*m.entry);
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
    const MODULE_CATALOGUE_ENTRY &e = *m.entry;
    ScreenWindow w(e);
    const int32_t x1 = e.width - 1, y1 = e.height - 1;
    // A refresh leaves the last bank selected, so every refresh after the
    // first starts with a switch back to bank 0: count the selections of the
    // second one, as the timed loop sees them.
    RAS_window_refresh(&w.window, 0, 0, x1, y1);
    SimSetTracing(true);
    SimClearTrace();
    RAS_window_refresh(&w.window, 0, 0, x1, y1);
    const int64_t bank_writes = CountBankSelections(e);
    SimSetTracing(false);
    SimClearTrace();
    if (std::memcmp(SimVideo(), w.window.buffer, ScreenBytes(e)) != 0) {
        state.SkipWithError("the refresh did not put the window into video memory");
        return;
    }
    // A screen larger than one bank cannot be refreshed without selecting
    // one: none seen means the bank register in the catalogue is wrong.
    if (bank_writes == 0) {
        state.SkipWithError("no port access of the refresh matches the module's bank register");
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
        RAS_window_refresh(&w.window, 0, 0, x1, y1);
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations());
    if (frozen) {
        SimFreezeWindow(false);
    }
    state.counters["bank_writes"] = double(bank_writes);
    state.counters["banks_spanned"] = double(BanksSpanned(e));
    state.counters["sim_switches"] = double(SimBankSwitches() - switches_before) / n;
    state.counters["sim_bank_ns"] = double(SimBankSwitchNanos() - nanos_before) / n;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ScreenBytes(e)));
}

// What one bank change costs the simulator: the module's own line address
// alternately at a pixel of the first bank and one of the second, so that
// every call goes through its bank selection and moves the window.
void SimBankSwitch(benchmark::State &state, Module &m) {
    std::string error;
    if (!Start(m, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int32_t x[2] = {0, 0}, y[2] = {0, 0};
    SecondBankPixel(*m.entry, x[1], y[1]);
    SimSetTracing(true);
    SimClearTrace();
    const uint64_t moves_before = SimBankSwitches();
    RAS_line_address(x[1], y[1], nullptr, nullptr);
    RAS_line_address(x[0], y[0], nullptr, nullptr);
    const int64_t selections = CountBankSelections(*m.entry);
    const uint64_t moves = SimBankSwitches() - moves_before;
    SimSetTracing(false);
    SimClearTrace();
    if (selections != 2 || moves != 2) {
        state.SkipWithError("the line address did not select and show the first two banks in turn");
        return;
    }
    const uint64_t switches_before = SimBankSwitches();
    int side = 0;
    for (auto _ : state) {
        side ^= 1;
        RAS_line_address(x[side], y[side], nullptr, nullptr);
    }
    state.counters["sim_switches"] =
        double(SimBankSwitches() - switches_before) / double(state.iterations());
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Collects per-repetition times and counters and prints, at the end, the
// driver's share of each refresh against the memcpy limit, one line per
// module, marking the modules that miss their target.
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
        std::printf("%-6s %11s %11s %11s %11s %11s %11s %9s %9s %6s %7s  %s\n", "module", "refresh",
                    "remapping", "difference", "memcpy", "frozen", "memcpy 64K", "share", "share",
                    "banks", "banks", "target");
        std::printf("%-6s %11s %11s %11s %11s %11s %11s %9s %9s %6s %7s\n", "", "", "", "", "", "",
                    "wrapped", "diff.", "frozen", "", "spanned");
        for (const Module &m : g_modules) {
            const MODULE_CATALOGUE_ENTRY &e = *m.entry;
            const std::string base = std::string(e.name) + "/";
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
            const double banks = Median(refresh->second.counters["bank_writes"]);
            const int32_t spanned = BanksSpanned(e);
            std::string target;
            if (f / wrap > kFrozenShareTarget) {
                target = "missed: share";
            }
            if (banks > spanned) {
                target += target.empty() ? "missed: banks" : ", banks";
            }
            std::printf("%-6s %8.1f us %8.1f us %8.1f us %8.1f us %8.1f us %8.1f us %8.2fx "
                        "%8.2fx %6.0f %7d  %s\n",
                        e.name, t * 1e6, sim * 1e6, (t - sim) * 1e6, lim * 1e6, f * 1e6, wrap * 1e6,
                        (t - sim) / lim, f / wrap, banks, spanned,
                        target.empty() ? "met" : target.c_str());
        }
        std::printf(
            "refresh: on the simulated adapter; remapping: the part of it the simulator spent "
            "moving its window; difference: refresh - remapping (still holding what remapping "
            "costs afterwards in caches and TLB); memcpy: of the same bytes; frozen: the same "
            "refresh with the window left in place (bank writes made, nothing remapped), the "
            "driver's own work; memcpy 64K wrapped: the same bytes into one 64 KB buffer, the "
            "frozen refresh's footprint; share diff.: difference / memcpy; share frozen: frozen "
            "/ memcpy 64K wrapped; banks: bank selections per refresh; banks spanned: the 64 KB "
            "banks the screen covers (its row groups where each starts a bank); target: share "
            "frozen at most %.1fx and banks at most banks spanned\n",
            kFrozenShareTarget);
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
    for (const MODULE_CATALOGUE_ENTRY &e : kModuleCatalogue) {
        g_modules.push_back(Module{&e, {}});
    }
    // Half a second of copying before the first module's rows, so that they
    // do not pay for the processor's climb to its working clock.
    benchmark::RegisterBenchmark("warm_up", [](benchmark::State &s) {
        LimitMemcpyScreen(s, kModuleCatalogue[0]);
    })->MinTime(0.5);
    for (Module &m : g_modules) {
        const std::string base = std::string(m.entry->name) + "/";
        Module *mp = &m;
        benchmark::RegisterBenchmark((base + "limit_memcpy").c_str(), [mp](benchmark::State &s) {
            LimitMemcpyScreen(s, *mp->entry);
        });
        benchmark::RegisterBenchmark(
            (base + "limit_memcpy_64k_wrapped").c_str(),
            [mp](benchmark::State &s) { LimitMemcpyWrapped(s, *mp->entry); });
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
