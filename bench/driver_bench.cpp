// ras_driver_bench - full-screen refreshes of the driver modules on the
// simulated adapter, beside a memcpy of the same bytes, and the shadow and
// stencil refreshes of the 640 x 480 VESA module beside memcmp and memcpy.
//
//   ras_driver_bench [benchmark flags] [--ras_modules=DIR]
//
// Rows, per module of the module catalogue (RD01/..., each on its own
// simulated adapter and screen; the VESA modules on a VESA adapter with
// 64 KB granularity and rows of the mode's width):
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
// Rows of the 640 x 480 VESA module only, all with the window frozen:
//   limit_memcmp              memcmp of two equal screen-sized buffers placed
//                             like the window and its shadow
//   refresh_shadow_unchanged_window_frozen  a refresh whose shadow already
//                             holds the window: compares only
//   refresh_shadow_1pct_window_frozen  a refresh after 3072 pixels (1 %, at
//                             xorshift-chosen places) changed: two windows
//                             that differ in those pixels are refreshed in
//                             turn over one shadow, so every refresh finds
//                             the same 3072 pixels changed, with nothing
//                             restored between iterations
//   refresh_stencil_<mask>_window_frozen  a refresh through a stencil that
//                             copies half of every row: left_half (pixels
//                             0-319) or stripes32 (alternate 32-pixel
//                             stripes from pixel 0 on)
//   limit_memcpy_stencil_<mask>  memcpy of the same copied runs into one
//                             64 KB buffer at their window offsets, that
//                             refresh's footprint
// The refresh rows count the bank selections of one refresh (the port
// accesses that start one, as the catalogue names them, or the BIOS calls
// that move window A on the VESA modules) and the time the simulator spent
// moving its window. The summary subtracts that time (real hardware changes
// a bank with one port write), compares the driver's own share with the
// memcpy and marks a module that misses its target, then gives the shadow
// and stencil refreshes against their limits.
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
// A frozen refresh through an unchanged shadow within this factor of a
// memcmp of the same bytes meets the target.
constexpr double kShadowCompareTarget = 1.5;
// The pixels changed between the two windows of the 1 % shadow row.
constexpr int32_t kChangedPixels = 3072;

struct Module {
    const MODULE_CATALOGUE_ENTRY *entry;
    LOADED_MODULE loaded;
};

std::vector<Module> g_modules;

size_t ScreenBytes(const MODULE_CATALOGUE_ENTRY &e) {
    return size_t(e.width) * size_t(e.height);
}

bool IsGrouped(const MODULE_CATALOGUE_ENTRY &e) {
    return std::strcmp(e.layout, "groups32") == 0;
}

// The VESA modules move their banks through BIOS calls; their adapter is
// set up with 64 KB granularity and rows of the mode's width, so their
// rows are packed and split at the window end like the "split" layout.
bool IsVesa(const MODULE_CATALOGUE_ENTRY &e) {
    return std::strcmp(e.layout, "vesa") == 0;
}

// The module whose shadow and stencil refreshes are measured.
bool HasShadowRows(const MODULE_CATALOGUE_ENTRY &e) {
    return IsVesa(e) && e.width == 640 && e.height == 480;
}

// The 64 KB banks a full refresh has to visit: each group of 32 rows starts
// a bank of its own in the grouped layout, packed rows fill the banks.
int32_t BanksSpanned(const MODULE_CATALOGUE_ENTRY &e) {
    if (IsGrouped(e)) {
        return (e.height + 31) / 32;
    }
    return int32_t((ScreenBytes(e) + 65535) / 65536);
}

// The first pixel of the second bank: the first row of the second group in
// the grouped layout, the pixel 64 KB into the screen with packed rows.
void SecondBankPixel(const MODULE_CATALOGUE_ENTRY &e, int32_t &x, int32_t &y) {
    if (IsGrouped(e)) {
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

// Starts recording: the port trace on and empty. The BIOS call record is
// only appended to, so the calls from here on are those past the returned
// mark.
size_t StartCounting() {
    SimSetTracing(true);
    SimClearTrace();
    return SimInt10Calls().size();
}

// The bank selections since StartCounting gave mark: port accesses that
// start one, or, on the VESA modules, the BIOS calls that set window A
// (4F05h with BX = 0), through which every write selection goes.
int64_t CountBankSelections(const MODULE_CATALOGUE_ENTRY &e, size_t mark) {
    if (IsVesa(e)) {
        const auto &calls = SimInt10Calls();
        return std::count_if(
            calls.begin() + std::ptrdiff_t(std::min(mark, calls.size())), calls.end(),
            [](const SimInt10Call &c) { return c.ax == 0x4F05 && c.bx == 0x0000; });
    }
    const auto &trace = SimTrace();
    return std::count_if(trace.begin(), trace.end(),
                         [&e](const SimAccess &a) { return StartsBankSelection(e, a); });
}

void StopCounting() {
    SimSetTracing(false);
    SimClearTrace();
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
    SimVesaConfig vesa;
    vesa.granularity_kb = 64;
    vesa.bytes_per_line = uint16_t(m.entry->width);
    const bool reset = IsVesa(*m.entry) ? SimResetVesa(vesa) : SimReset(m.entry->profile);
    if (!reset) {
        error = std::string("no simulated adapter ") + m.entry->profile;
        return false;
    }
    RAS_register_driver(m.loaded.base);
    RAS_init_driver();
    SimSetTracing(false);
    return true;
}

// n bytes starting page_offset bytes past a page boundary.
struct PlacedBytes {
    std::vector<uint8_t> storage;
    uint8_t *data;
    PlacedBytes(size_t n, size_t page_offset) : storage(n + 8192) {
        const uintptr_t at = (reinterpret_cast<uintptr_t>(storage.data()) + 4095) / 4096 * 4096;
        data = reinterpret_cast<uint8_t *>(at + page_offset);
    }
};

// Start for a row: false, the row skipped with the reason, when the module
// cannot be started.
bool StartOrSkip(benchmark::State &state, Module &m) {
    std::string error;
    if (!Start(m, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

// A screen-sized window of xorshift pixels whose buffer starts 2048 bytes
// past a page boundary, so that its distance to the page-aligned video
// window (and to a page-aligned shadow) is 2048 modulo 4096.
struct ScreenWindow {
    PlacedBytes bytes;
    RAS_WINDOW window;
    explicit ScreenWindow(const MODULE_CATALOGUE_ENTRY &e) : bytes(ScreenBytes(e), 2048) {
        uint8_t *buffer = bytes.data;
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
    const size_t piece = IsGrouped(e) ? size_t(32) * size_t(e.width) : size_t(65536);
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
    if (!StartOrSkip(state, m)) {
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
    if (!StartOrSkip(state, m)) {
        return;
    }
    const MODULE_CATALOGUE_ENTRY &e = *m.entry;
    ScreenWindow w(e);
    const int32_t x1 = e.width - 1, y1 = e.height - 1;
    // A refresh leaves the last bank selected, so every refresh after the
    // first starts with a switch back to bank 0: count the selections of the
    // second one, as the timed loop sees them.
    RAS_window_refresh(&w.window, 0, 0, x1, y1);
    const size_t mark = StartCounting();
    RAS_window_refresh(&w.window, 0, 0, x1, y1);
    const int64_t bank_writes = CountBankSelections(e, mark);
    StopCounting();
    if (std::memcmp(SimVideo(), w.window.buffer, ScreenBytes(e)) != 0) {
        state.SkipWithError("the refresh did not put the window into video memory");
        return;
    }
    // A screen larger than one bank cannot be refreshed without selecting
    // one: none seen means the bank register in the catalogue is wrong.
    if (bank_writes == 0) {
        state.SkipWithError("no access of the refresh matches the module's bank register");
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
    if (!StartOrSkip(state, m)) {
        return;
    }
    int32_t x[2] = {0, 0}, y[2] = {0, 0};
    SecondBankPixel(*m.entry, x[1], y[1]);
    const size_t mark = StartCounting();
    const uint64_t moves_before = SimBankSwitches();
    RAS_line_address(x[1], y[1], nullptr, nullptr);
    RAS_line_address(x[0], y[0], nullptr, nullptr);
    const int64_t selections = CountBankSelections(*m.entry, mark);
    const uint64_t moves = SimBankSwitches() - moves_before;
    StopCounting();
    // A VESA line address selects the bank for writing and then for reading,
    // which may set window A a second time; the window moves once either way.
    const bool selections_seen = IsVesa(*m.entry) ? selections >= 2 : selections == 2;
    if (!selections_seen || moves != 2) {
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

// memcmp of two equal screen-sized buffers placed like the other limits
// (see BufPair), as a window and its shadow are placed in the shadow rows.
void LimitMemcmp(benchmark::State &state, const MODULE_CATALOGUE_ENTRY &e) {
    const size_t n = ScreenBytes(e);
    BufPair bufs(n, n);
    uint32_t x = 0x9E3779B9;
    for (size_t i = 0; i < n; i++) {
        bufs.a()[i] = uint8_t(XorShift32(x));
    }
    std::memcpy(bufs.b(), bufs.a(), n);
    for (auto _ : state) {
        int order = std::memcmp(bufs.a(), bufs.b(), n);
        benchmark::DoNotOptimize(order);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// Fills the screen's bytes of video memory with a value that no refresh
// of these rows writes there by chance often enough to hide a fault.
constexpr uint8_t kUntouched = 0xEE;

void MarkVideo(const MODULE_CATALOGUE_ENTRY &e) {
    std::memset(SimVideo(), kUntouched, ScreenBytes(e));
}

// The timed loop of the shadow and stencil rows: full-screen refreshes of
// the windows a and b in turn, a first (the same window twice for one),
// with the simulator's window frozen.
void TimeFrozenRefreshes(benchmark::State &state, const RAS_WINDOW *a, const RAS_WINDOW *b) {
    const RAS_WINDOW *shown[2] = {a, b};
    int side = 1;
    SimFreezeWindow(true);
    for (auto _ : state) {
        side ^= 1;
        RAS_window_refresh(shown[side], 0, 0, a->x_max, a->y_max);
        benchmark::ClobberMemory();
    }
    SimFreezeWindow(false);
}

// Refreshes through a shadow with the window frozen. Unchanged: the shadow
// holds the window, so the refresh only compares. Changed: a second window
// differs from the first in kChangedPixels pixels at xorshift-chosen
// places; the two are refreshed in turn over the same shadow, which after
// each refresh holds the window just shown, so every refresh finds the same
// pixels changed and nothing has to be restored between iterations. The
// shadow is page-aligned, 2048 bytes (mod 4096) from the windows.
void RefreshShadowed(benchmark::State &state, Module &m, bool changed) {
    if (!StartOrSkip(state, m)) {
        return;
    }
    const MODULE_CATALOGUE_ENTRY &e = *m.entry;
    const size_t n = ScreenBytes(e);
    ScreenWindow first(e), second(e);
    PlacedBytes shadow(n, 0);
    if (changed) {
        std::vector<bool> taken(n);
        uint32_t x = 0x2545F491;
        for (int32_t count = 0; count < kChangedPixels;) {
            const size_t at = XorShift32(x) % n;
            if (!taken[at]) {
                taken[at] = true;
                second.window.buffer[at] ^= 0x80;
                count++;
            }
        }
    }
    std::memcpy(shadow.data, first.window.buffer, n);
    RAS_WINDOW *shown[2] = {&first.window, &second.window};
    for (RAS_WINDOW *w : shown) {
        w->shadow = shadow.data;
    }
    const int32_t x1 = e.width - 1, y1 = e.height - 1;

    // Unfrozen, a refresh must write the changed pixels (at most their
    // pairs) and nothing else, and leave the shadow holding the window.
    MarkVideo(e);
    RAS_window_refresh(shown[changed ? 1 : 0], 0, 0, x1, y1);
    const uint8_t *video = SimVideo();
    size_t written = 0;
    bool missed = false;
    for (size_t i = 0; i < n; i++) {
        written += video[i] != kUntouched;
        missed |= first.window.buffer[i] != second.window.buffer[i] &&
                  video[i] != second.window.buffer[i];
    }
    const size_t allowed = changed ? size_t(2) * kChangedPixels : 0;
    if (missed || written > allowed ||
        std::memcmp(shadow.data, shown[changed ? 1 : 0]->buffer, n) != 0) {
        state.SkipWithError("the refresh did not write just the changed pixels through the shadow");
        return;
    }
    TimeFrozenRefreshes(state, shown[0], shown[changed ? 1 : 0]);
    state.counters["changed_pixels"] = changed ? kChangedPixels : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// The half-masked stencils: the left half of every row copied, or
// alternate 32-pixel stripes copied from pixel 0 on.
enum class Mask { LeftHalf, Stripes32 };

const char *MaskName(Mask mask) {
    return mask == Mask::LeftHalf ? "left_half" : "stripes32";
}

bool Copied(Mask mask, int32_t x, int32_t width) {
    return mask == Mask::LeftHalf ? x < width / 2 : (x / 32) % 2 == 0;
}

// A row's pixels x to x + n - 1, all copied or all left alone.
struct Span {
    int32_t x, n;
    bool copy;
};

// The longest spans of one kind that make up a row of the mask (the same
// for every row).
std::vector<Span> RowSpans(Mask mask, int32_t width) {
    std::vector<Span> spans;
    for (int32_t x = 0; x < width;) {
        const bool copy = Copied(mask, x, width);
        int32_t n = 1;
        while (x + n < width && Copied(mask, x + n, width) == copy) {
            n++;
        }
        spans.push_back(Span{x, n, copy});
        x += n;
    }
    return spans;
}

// The stencil of the mask over a w x h window, built by the library from a
// mask window whose copied pixels are 1 and the others 0. Empty when the
// library refuses the mask.
std::vector<uint8_t> BuildStencil(Mask mask, int32_t w, int32_t h) {
    std::vector<uint8_t> pixels(size_t(w) * size_t(h));
    for (size_t i = 0; i < pixels.size(); i++) {
        pixels[i] = Copied(mask, int32_t(i % size_t(w)), w) ? 1 : 0;
    }
    const RAS_WINDOW window{pixels.data(), w - 1, h - 1, nullptr, nullptr};
    const int32_t size = RAS_stencil_build(&window, nullptr);
    if (size <= 0) {
        return {};
    }
    std::vector<uint8_t> stencil(size_t(size), 0);
    if (RAS_stencil_build(&window, stencil.data()) != size) {
        return {};
    }
    return stencil;
}

void RefreshStencil(benchmark::State &state, Module &m, Mask mask) {
    if (!StartOrSkip(state, m)) {
        return;
    }
    const MODULE_CATALOGUE_ENTRY &e = *m.entry;
    ScreenWindow w(e);
    std::vector<uint8_t> stencil = BuildStencil(mask, e.width, e.height);
    if (stencil.empty()) {
        state.SkipWithError("the stencil of the mask could not be built");
        return;
    }
    w.window.stencil = stencil.data();
    const int32_t x1 = e.width - 1, y1 = e.height - 1;
    MarkVideo(e);
    RAS_window_refresh(&w.window, 0, 0, x1, y1);
    const uint8_t *video = SimVideo();
    for (size_t i = 0; i < ScreenBytes(e); i++) {
        const bool copy = Copied(mask, int32_t(i % size_t(e.width)), e.width);
        if (video[i] != (copy ? w.window.buffer[i] : kUntouched)) {
            state.SkipWithError("the refresh did not follow the stencil");
            return;
        }
    }
    TimeFrozenRefreshes(state, &w.window, &w.window);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ScreenBytes(e) / 2));
}

// The stencil's copied runs moved with memcpy into one 64 KB buffer at their
// offsets in the window, split where they cross the window's end: the
// stencil refresh's bytes and footprint with the window frozen.
void LimitMemcpyStencil(benchmark::State &state, const MODULE_CATALOGUE_ENTRY &e, Mask mask) {
    struct Run {
        uint32_t at, n;
    };
    std::vector<Run> runs;
    size_t bytes = 0;
    const std::vector<Span> spans = RowSpans(mask, e.width);
    for (int32_t y = 0; y < e.height; y++) {
        for (const Span &s : spans) {
            if (!s.copy) {
                continue;
            }
            uint32_t at = uint32_t(y) * uint32_t(e.width) + uint32_t(s.x);
            for (uint32_t left = uint32_t(s.n); left > 0;) {
                const uint32_t piece = std::min(left, 65536 - (at & 0xFFFF));
                runs.push_back(Run{at, piece});
                at += piece;
                left -= piece;
            }
            bytes += size_t(s.n);
        }
    }
    const size_t n = ScreenBytes(e);
    BufPair bufs(n, 65536);
    std::memset(bufs.a(), 0x5A, n);
    std::memset(bufs.b(), 0, 65536);
    for (auto _ : state) {
        for (const Run &r : runs) {
            std::memcpy(bufs.b() + (r.at & 0xFFFF), bufs.a() + r.at, r.n);
        }
        benchmark::DoNotOptimize(bufs.b());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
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
        ReportShadowAndStencil();
        ConsoleReporter::Finalize();
    }

  private:
    struct Sample {
        std::vector<double> seconds;
        std::map<std::string, std::vector<double>> counters;
        bool from_median = false;
    };
    std::map<std::string, Sample> samples_;

    // The median time of a row, or a negative value when it did not run.
    double MedianSeconds(const std::string &row) {
        auto found = samples_.find(row);
        return found == samples_.end() ? -1 : Median(found->second.seconds);
    }

    // One line per shadow and stencil row: its time against its limit and
    // against the plain frozen refresh of the same module, and the target
    // where there is one.
    void ReportShadowAndStencil() {
        struct Line {
            const char *label, *row, *limit;
            double target; // 0: none
        };
        static const Line kLines[] = {
            {"shadow, unchanged", "refresh_shadow_unchanged_window_frozen", "limit_memcmp",
             kShadowCompareTarget},
            {"shadow, 1 % changed", "refresh_shadow_1pct_window_frozen", "limit_memcmp", 0},
            {"stencil, left half", "refresh_stencil_left_half_window_frozen",
             "limit_memcpy_stencil_left_half", 0},
            {"stencil, stripes32", "refresh_stencil_stripes32_window_frozen",
             "limit_memcpy_stencil_stripes32", 0},
        };
        for (const Module &m : g_modules) {
            if (!HasShadowRows(*m.entry)) {
                continue;
            }
            const std::string base = std::string(m.entry->name) + "/";
            const double plain = MedianSeconds(base + "refresh_unscaled_window_frozen");
            std::printf("\n%s shadow and stencil refreshes, window frozen (medians of "
                        "repetitions)\n",
                        m.entry->name);
            std::printf("%-20s %11s %11s  %-31s %7s %7s  %s\n", "refresh", "time", "limit",
                        "limit row", "ratio", "plain", "target");
            for (const Line &l : kLines) {
                const double t = MedianSeconds(base + l.row);
                const double lim = MedianSeconds(base + l.limit);
                if (t < 0 || lim < 0) {
                    continue;
                }
                char target[64] = "-";
                if (l.target > 0) {
                    std::snprintf(target, sizeof target, "%.1fx: %s", l.target,
                                  t / lim > l.target ? "missed" : "met");
                }
                char against_plain[16] = "-";
                if (plain > 0) {
                    std::snprintf(against_plain, sizeof against_plain, "%.2fx", t / plain);
                }
                std::printf("%-20s %8.1f us %8.1f us  %-31s %6.2fx %7s  %s\n", l.label, t * 1e6,
                            lim * 1e6, l.limit, t / lim, against_plain, target);
            }
            std::printf(
                "time: the refresh with the window frozen; limit: the limit row's memcmp of the "
                "same bytes (equal buffers) or memcpy of the same copied runs into one 64 KB "
                "buffer; ratio: time / limit; plain: time / the frozen refresh without shadow "
                "or stencil; 1 %% changed: %d pixels at xorshift-chosen places, two windows "
                "refreshed in turn over one shadow; left half: pixels 0-%d of every row "
                "copied; stripes32: alternate 32-pixel stripes copied from pixel 0\n",
                kChangedPixels, m.entry->width / 2 - 1);
        }
    }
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
        if (!HasShadowRows(*m.entry)) {
            continue;
        }
        benchmark::RegisterBenchmark((base + "limit_memcmp").c_str(),
                                     [mp](benchmark::State &s) { LimitMemcmp(s, *mp->entry); });
        benchmark::RegisterBenchmark((base + "refresh_shadow_unchanged_window_frozen").c_str(),
                                     [mp](benchmark::State &s) { RefreshShadowed(s, *mp, false); });
        benchmark::RegisterBenchmark((base + "refresh_shadow_1pct_window_frozen").c_str(),
                                     [mp](benchmark::State &s) { RefreshShadowed(s, *mp, true); });
        for (Mask mask : {Mask::LeftHalf, Mask::Stripes32}) {
            const std::string name = MaskName(mask);
            benchmark::RegisterBenchmark(
                (base + "limit_memcpy_stencil_" + name).c_str(),
                [mp, mask](benchmark::State &s) { LimitMemcpyStencil(s, *mp->entry, mask); });
            benchmark::RegisterBenchmark(
                (base + "refresh_stencil_" + name + "_window_frozen").c_str(),
                [mp, mask](benchmark::State &s) { RefreshStencil(s, *mp, mask); });
        }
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
