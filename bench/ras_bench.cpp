// ras_bench - Google Benchmark program for the shape encoder, the PCX decoder
// and the CELCUT shape compiler, with Allegro 4 and memcpy rows beside them.
//
//   ras_bench [benchmark flags] [--ras_data=DIR] [--ras_celcut=PATH]
//
// DIR holds the files that the build writes (picture.pcx, sheet.pcx and the
// response files); PATH is the CELCUT program. Both default to the build's
// own. The CELCUT runs are started and measured through ras_spawn.
// Rows are named WORKLOAD/ROW; after the usual output a summary table gives,
// per row, the median time per op over the repetitions, its spread, the rate
// per unit, and the ratios to the memcpy limit and to Allegro.
#include "allegro_peer.h"
#include "raster.h"
#include "workloads.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::string g_data_dir = RAS_BENCH_DATA_DIR;
std::string g_celcut = RAS_CELCUT_PATH;
std::string g_spawn = RAS_SPAWN_PATH;
bool g_allegro = false;

// What one op of a row does, for the summary: units per op and their name.
struct RowInfo {
    double units;
    std::string unit;
};
std::map<std::string, RowInfo> g_rows;
std::vector<std::string> g_order; // rows in the order of registration

// Registers WORKLOAD/ROW and notes its units for the summary.
benchmark::internal::Benchmark *Row(const std::string &workload, const std::string &row,
                                    double units, const std::string &unit,
                                    std::function<void(benchmark::State &)> fn) {
    std::string name = workload + "/" + row;
    g_rows[name] = RowInfo{units, unit};
    g_order.push_back(name);
    return benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State &s) { fn(s); });
}

// A window and a pane over all of it.
struct Picture {
    RAS_WINDOW window;
    RAS_PANE pane;
    Picture(uint8_t *buffer, int32_t w, int32_t h)
        : window{buffer, w - 1, h - 1, nullptr, nullptr}, pane{&window, 0, 0, w - 1, h - 1} {}
};

// Rebuilds the pixels of an encoded shape (hot spot at the pane's top-left
// corner, which is window (0, 0)) into a w x h picture of colour 0, so that
// the encoder's output is known to be right before it is timed.
bool ShapeMatches(const uint8_t *shape, int32_t size, const uint8_t *pixels, int32_t w, int32_t h) {
    auto le32 = [&](int off) {
        return int32_t(uint32_t(shape[off]) | uint32_t(shape[off + 1]) << 8 |
                       uint32_t(shape[off + 2]) << 16 | uint32_t(shape[off + 3]) << 24);
    };
    Bytes out(size_t(w) * size_t(h), 0);
    const int32_t min_x = le32(8), min_y = le32(12), max_x = le32(16), max_y = le32(20);
    const uint8_t *p = shape + RAS_SHAPE_HEADER, *end = shape + size;
    for (int32_t y = min_y; y <= max_y; y++) {
        int32_t x = min_x;
        for (;;) {
            if (p >= end) {
                return false;
            }
            uint8_t b = *p++;
            if (b == 0) {
                break;
            }
            int32_t n = b >> 1;
            if (n == 0) {
                x += *p++;
                continue;
            }
            if (x < 0 || y < 0 || x + n - 1 > max_x || y >= h || x + n > w) {
                return false;
            }
            uint8_t *dst = &out[size_t(y) * size_t(w) + size_t(x)];
            if (b & 1) {
                std::memcpy(dst, p, size_t(n));
                p += n;
            } else {
                std::memset(dst, *p++, size_t(n));
            }
            x += n;
        }
    }
    return p == end && std::memcmp(out.data(), pixels, out.size()) == 0;
}

// The limit rows: memcpy of the same number of bytes between buffers placed
// 2048 bytes apart (mod 4096).
void LimitMemcpy(benchmark::State &s, size_t n) {
    BufPair b{n, n};
    std::memset(b.a(), 1, n);
    for (auto _ : s) {
        std::memcpy(b.b(), b.a(), n);
        benchmark::ClobberMemory();
    }
}

// One shape-encoding workload: the pixels in a window, an output buffer of
// exactly the shape's size, and the same pixels in an Allegro bitmap.
struct ScanCase {
    int32_t w, h;
    Bytes pixels;
    int32_t size = 0;
    std::unique_ptr<BufPair> buffers; // a: window, b: shape
    std::unique_ptr<Picture> picture;
    allegro_peer::Bitmap *bitmap = nullptr;
    std::string error;

    ScanCase(int32_t w_, int32_t h_, Bytes px) : w(w_), h(h_), pixels(std::move(px)) {
        Bytes tmp = pixels;
        Picture probe(tmp.data(), w, h);
        size = RAS_shape_scan(&probe.pane, 0, 0, 0, nullptr);
        if (size < RAS_SHAPE_HEADER) {
            error = "RAS_shape_scan failed: " + std::to_string(size);
            return;
        }
        buffers = std::make_unique<BufPair>(pixels.size(), size_t(size));
        std::memcpy(buffers->a(), pixels.data(), pixels.size());
        picture = std::make_unique<Picture>(buffers->a(), w, h);
        int32_t again = RAS_shape_scan(&picture->pane, 0, 0, 0, buffers->b());
        if (again != size || !ShapeMatches(buffers->b(), size, pixels.data(), w, h)) {
            error = "RAS_shape_scan output does not rebuild the pixels";
        }
        if (g_allegro) {
            bitmap = allegro_peer::MakeBitmap(pixels.data(), w, h);
        }
    }
};

void RegisterScan(const std::string &workload, int32_t w, int32_t h, std::function<Bytes()> make,
                  bool size_only_row) {
    auto data = std::make_shared<std::unique_ptr<ScanCase>>();
    auto get = [=]() -> ScanCase & {
        if (!*data) {
            *data = std::make_unique<ScanCase>(w, h, make());
        }
        return **data;
    };
    const double px = double(w) * h;
    const auto items = [px](benchmark::State &s) {
        s.SetItemsProcessed(int64_t(s.iterations() * px));
    };
    Row(workload, "ras_shape_scan", px, "src px", [=](benchmark::State &s) {
        ScanCase &c = get();
        if (!c.error.empty()) {
            s.SkipWithError(c.error.c_str());
            return;
        }
        for (auto _ : s) {
            int32_t n = RAS_shape_scan(&c.picture->pane, 0, 0, 0, nullptr);
            benchmark::DoNotOptimize(n);
            n = RAS_shape_scan(&c.picture->pane, 0, 0, 0, c.buffers->b());
            benchmark::DoNotOptimize(n);
            benchmark::ClobberMemory();
        }
        items(s);
        s.counters["shape_bytes"] = c.size;
    });
    if (size_only_row) {
        Row(workload, "ras_shape_scan_size_only", px, "src px", [=](benchmark::State &s) {
            ScanCase &c = get();
            if (!c.error.empty()) {
                s.SkipWithError(c.error.c_str());
                return;
            }
            for (auto _ : s) {
                int32_t n = RAS_shape_scan(&c.picture->pane, 0, 0, 0, nullptr);
                benchmark::DoNotOptimize(n);
            }
            items(s);
        });
    }
    Row(workload, "allegro_get_rle_sprite", px, "src px", [=](benchmark::State &s) {
        ScanCase &c = get();
        if (!c.bitmap) {
            s.SkipWithError("Allegro is not available");
            return;
        }
        for (auto _ : s) {
            int32_t n = allegro_peer::EncodeRle(c.bitmap);
            benchmark::DoNotOptimize(n);
        }
        items(s);
        s.counters["shape_bytes"] = allegro_peer::EncodeRle(c.bitmap);
    });
    Row(workload, "limit_memcpy", px, "src px", [=](benchmark::State &s) {
        LimitMemcpy(s, size_t(px));
        items(s);
    });
}

// One PCX workload: the file image and the window that receives it, placed
// 2048 bytes apart (mod 4096) like the limit row's buffers.
struct PcxCase {
    int32_t w = 0, h = 0;
    std::unique_ptr<BufPair> buffers; // a: file image, b: window
    int32_t length = 0;
    std::unique_ptr<Picture> picture;
    std::string error;

    PcxCase(const std::string &name, int32_t want_w, int32_t want_h, const Bytes &want,
            const Bytes &want_palette) {
        Bytes file = ReadFile(g_data_dir + "/" + name);
        if (file.empty()) {
            error = "cannot read " + g_data_dir + "/" + name;
            return;
        }
        length = int32_t(file.size());
        uint32_t res = RAS_PCX_resolution(file.data(), length);
        w = int32_t(res >> 16);
        h = int32_t(res & 0xFFFF);
        if (w != want_w || h != want_h) {
            error = name + ": unexpected size";
            return;
        }
        const size_t n = size_t(w) * size_t(h);
        buffers = std::make_unique<BufPair>(file.size(), n);
        std::memcpy(buffers->a(), file.data(), file.size());
        picture = std::make_unique<Picture>(buffers->b(), w, h);
        uint8_t palette[768];
        if (RAS_PCX_palette(buffers->a(), length, palette) != 0 ||
            RAS_PCX_draw(&picture->pane, buffers->a(), length) != 0) {
            error = name + ": decoder reports an error";
            return;
        }
        if (std::memcmp(picture->window.buffer, want.data(), n) != 0) {
            error = name + ": decoded indices differ from the generator's";
            return;
        }
        for (int i = 0; i < 768; i++) {
            if (palette[i] != want_palette[size_t(i)] >> 2) {
                error = name + ": decoded palette differs from palette G";
                return;
            }
        }
    }
};

void RegisterPcx(const std::string &workload, const std::string &file, int32_t w, int32_t h,
                 std::function<Bytes()> make) {
    auto data = std::make_shared<std::unique_ptr<PcxCase>>();
    auto get = [=]() -> PcxCase & {
        if (!*data) {
            *data = std::make_unique<PcxCase>(file, w, h, make(), MakePaletteG());
        }
        return **data;
    };
    const double px = double(w) * h;
    const auto items = [px](benchmark::State &s) {
        s.SetItemsProcessed(int64_t(s.iterations() * px));
        s.SetBytesProcessed(int64_t(s.iterations() * px));
    };
    Row(workload, "ras_pcx_draw", px, "out px", [=](benchmark::State &s) {
        PcxCase &c = get();
        if (!c.error.empty()) {
            s.SkipWithError(c.error.c_str());
            return;
        }
        const uint8_t *image = c.buffers->a();
        const int32_t len = c.length;
        uint8_t palette[768];
        for (auto _ : s) {
            uint32_t res = RAS_PCX_resolution(image, len);
            benchmark::DoNotOptimize(res);
            RAS_PCX_palette(image, len, palette);
            int32_t r = RAS_PCX_draw(&c.picture->pane, image, len);
            benchmark::DoNotOptimize(r);
            benchmark::ClobberMemory();
        }
        items(s);
        s.counters["file_bytes"] = c.length;
    });
    Row(workload, "limit_memcpy_out", px, "out px", [=](benchmark::State &s) {
        LimitMemcpy(s, size_t(px));
        items(s);
    });
}

// One CELCUT run, measured by ras_spawn.
struct ProcessRun {
    double wall_s = 0;
    double peak_kib = 0;
    double cpu_s = 0;
    int exit_code = -1;
};

// Runs CELCUT rsp out in the data directory through ras_spawn and reads its
// report. exit_code stays -1 when the run could not be measured.
ProcessRun RunCelcut(const std::string &rsp, const std::string &out) {
    ProcessRun run;
    int fds[2];
    if (pipe(fds) != 0) {
        return run;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<std::string> args = {g_spawn, g_data_dir, g_celcut, rsp, out};
    std::vector<char *> argv;
    for (std::string &a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid;
    const int rc = posix_spawn(&pid, g_spawn.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    std::string report;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
        report.append(buf, size_t(n));
    }
    close(fds[0]);
    if (rc != 0) {
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    long long wall_ns = 0, user_us = 0, sys_us = 0;
    long peak = 0;
    int code = -1;
    if (std::sscanf(report.c_str(), "%lld %ld %lld %lld %d", &wall_ns, &peak, &user_us, &sys_us,
                    &code) == 5) {
        run.wall_s = 1e-9 * double(wall_ns);
        run.peak_kib = double(peak);
        run.cpu_s = 1e-6 * double(user_us + sys_us);
        run.exit_code = code;
    }
    return run;
}

// A CELCUT run as one op: wall time of the whole process, its peak resident
// set, and its own CPU time. The budget is the memory the job needs at least
// (file image + picture) plus 2 MiB; a run without a picture has none.
void RegisterCelcut(const std::string &workload, const std::string &rsp, uint32_t entries,
                    const std::string &source, int32_t picture_bytes, bool must_succeed) {
    Row(workload, "process", 1, "run",
        [=](benchmark::State &s) {
            const std::string out = workload + ".shp";
            double peak_kib = 0, cpu_s = 0;
            int code = 0;
            for (auto _ : s) {
                ProcessRun run = RunCelcut(rsp, out);
                code = run.exit_code;
                if (code < 0 || (must_succeed && code != 0)) {
                    break;
                }
                s.SetIterationTime(run.wall_s);
                peak_kib = std::max(peak_kib, run.peak_kib);
                cpu_s += run.cpu_s;
            }
            if (code < 0 || (must_succeed && code != 0)) {
                std::string msg = "CELCUT " + rsp +
                                  (code < 0 ? " could not be run or measured"
                                            : " exited with " + std::to_string(code));
                s.SkipWithError(msg.c_str());
                return;
            }
            if (must_succeed) {
                Bytes table = ReadFile(g_data_dir + "/" + out);
                uint32_t count = 0;
                if (table.size() >= 8 && std::memcmp(table.data(), "1.10", 4) == 0) {
                    count = uint32_t(table[4]) | uint32_t(table[5]) << 8 |
                            uint32_t(table[6]) << 16 | uint32_t(table[7]) << 24;
                }
                if (count != entries) {
                    std::string msg =
                        "CELCUT wrote no table of " + std::to_string(entries) + " entries";
                    s.SkipWithError(msg.c_str());
                    return;
                }
                s.counters["table_bytes"] = double(table.size());
            }
            s.counters["exit_code"] = code;
            s.counters["peak_rss_MiB"] = peak_kib / 1024.0;
            s.counters["child_cpu_ms"] = 1e3 * cpu_s / double(s.iterations());
            if (!source.empty()) {
                Bytes file = ReadFile(g_data_dir + "/" + source);
                s.counters["budget_MiB"] = (double(file.size()) + picture_bytes) / 1048576.0 + 2.0;
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(1.0);
}

void RegisterAll() {
    RegisterScan("W03_rle_encode_s64", 64, 64, MakeS64, false);
    RegisterScan(
        "W03b_rle_encode_640x400", 640, 400, [] { return MakePicture(640, 400, SEED_PICTURE); },
        false);
    RegisterScan("SC_rle_encode_sprite_scene_640x400", 640, 400, MakeSpriteScene, true);
    RegisterPcx("W11_pcx_decode_640x480", "picture.pcx", 640, 480,
                [] { return MakePicture(640, 480, SEED_PICTURE); });
    RegisterPcx("PCX_decode_sheet_4096x4096", "sheet.pcx", SHEET_SIZE, SHEET_SIZE, MakeSpriteSheet);
    RegisterCelcut("CELCUT_empty_rsp", "empty.rsp", 0, "", 0, false);
    RegisterCelcut("W19_celcut_cut64_80x60", "cut64.rsp", 64, "picture.pcx", 640 * 480, true);
    RegisterCelcut("CELCUT_sheet_1_cell", "sheet1.rsp", 1, "sheet.pcx", SHEET_SIZE * SHEET_SIZE,
                   true);
    RegisterCelcut("CELCUT_sheet_4096_cells_64x64", "sheet.rsp", 4096, "sheet.pcx",
                   SHEET_SIZE * SHEET_SIZE, true);
}

// The console output plus a summary table at the end. Only aggregates are
// printed while the rows run when there are repetitions; the summary takes
// the median and spread of the per-repetition times itself.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    explicit SummaryReporter(OutputOptions opts) : ConsoleReporter(opts) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        std::vector<Run> shown;
        for (const Run &r : runs) {
            if (r.run_type == Run::RT_Iteration) {
                if (r.error_occurred) {
                    errors_[r.run_name.function_name] = r.error_message;
                } else {
                    Sample &smp = samples_[r.run_name.function_name];
                    smp.seconds.push_back(Seconds(r));
                    for (const auto &[k, v] : r.counters) {
                        smp.counters[k].push_back(double(v));
                    }
                }
                if (r.repetitions <= 1 || r.error_occurred) {
                    shown.push_back(r);
                }
            } else {
                shown.push_back(r);
            }
        }
        if (!shown.empty()) {
            ConsoleReporter::ReportRuns(shown);
        }
    }

    void Finalize() override {
        std::FILE *f = stdout;
        std::fflush(f);
        std::fprintf(f, "\nSummary (median of repetitions; ratios taken inside this run)\n");
        std::fprintf(f, "%-36s %-26s %12s %6s %12s %14s %8s %9s\n", "workload", "row", "time/op",
                     "CV", "time/unit", "units/s", "x limit", "x allegro");
        std::string last_group;
        for (const std::string &name : g_order) {
            const size_t slash = name.find('/');
            const std::string group = name.substr(0, slash), row = name.substr(slash + 1);
            auto err = errors_.find(name);
            auto it = samples_.find(name);
            if (it == samples_.end() && err == errors_.end()) {
                continue; // not selected by the filter
            }
            if (it == samples_.end()) {
                std::fprintf(f, "%-36s %-26s skipped: %s\n", group.c_str(), row.c_str(),
                             err != errors_.end() ? err->second.c_str() : "no result");
                continue;
            }
            const RowInfo info = g_rows[name];
            const double t = Median(it->second.seconds);
            const double cv = Cv(it->second.seconds);
            char ratio_limit[32] = "", ratio_peer[32] = "";
            for (const char *lim : {"limit_memcpy", "limit_memcpy_out"}) {
                auto l = samples_.find(group + "/" + lim);
                if (l != samples_.end()) {
                    std::snprintf(ratio_limit, sizeof ratio_limit, "%.1f",
                                  t / Median(l->second.seconds));
                }
            }
            auto a = samples_.find(group + "/allegro_get_rle_sprite");
            if (a != samples_.end() && row.rfind("limit_", 0) != 0) {
                std::snprintf(ratio_peer, sizeof ratio_peer, "%.2f", t / Median(a->second.seconds));
            }
            std::fprintf(f, "%-36s %-26s %12s %5.1f%% %12s %14s %8s %9s\n",
                         group == last_group ? "" : group.c_str(), row.c_str(), Time(t).c_str(),
                         100 * cv, Time(t / info.units).c_str(),
                         (Rate(info.units / t) + " " + info.unit).c_str(), ratio_limit, ratio_peer);
            last_group = group;
            const auto c = Counters(it->second);
            if (c.count("peak_rss_MiB")) {
                std::string line = "    peak RSS " + Fixed(c.at("peak_rss_MiB")) + " MiB";
                if (c.count("budget_MiB")) {
                    line +=
                        " (budget file + picture + 2 MiB = " + Fixed(c.at("budget_MiB")) + " MiB)";
                }
                auto base = samples_.find("CELCUT_empty_rsp/process");
                if (base != samples_.end() && name != base->first) {
                    const auto b = Counters(base->second);
                    if (b.count("peak_rss_MiB")) {
                        line += ", growth over the empty run " +
                                Fixed(c.at("peak_rss_MiB") - b.at("peak_rss_MiB")) + " MiB";
                    }
                }
                line += ", child CPU " + Fixed(c.at("child_cpu_ms")) + " ms/run, exit code " +
                        std::to_string(int(c.at("exit_code")));
                std::fprintf(f, "%-36s %s\n", "", line.c_str());
            }
        }
        std::fprintf(
            f, "x limit: time / the memcpy of the same bytes; x allegro: time / "
               "Allegro's get_rle_sprite (below 1 is faster); an out px is one byte, so M out px/s "
               "= MB/s\n");
        ConsoleReporter::Finalize();
    }

  private:
    struct Sample {
        std::vector<double> seconds;
        std::map<std::string, std::vector<double>> counters; // per repetition
    };

    // A counter over the repetitions: the largest peak memory, else the median.
    static std::map<std::string, double> Counters(const Sample &smp) {
        std::map<std::string, double> c;
        for (const auto &[k, v] : smp.counters) {
            c[k] = k == "peak_rss_MiB" ? *std::max_element(v.begin(), v.end()) : Median(v);
        }
        return c;
    }
    std::map<std::string, Sample> samples_;
    std::map<std::string, std::string> errors_;

    static double Seconds(const Run &r) {
        double scale = 1e-9;
        switch (r.time_unit) {
        case benchmark::kMicrosecond:
            scale = 1e-6;
            break;
        case benchmark::kMillisecond:
            scale = 1e-3;
            break;
        case benchmark::kSecond:
            scale = 1;
            break;
        default:
            break;
        }
        return r.GetAdjustedRealTime() * scale;
    }
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    }
    static double Cv(const std::vector<double> &v) {
        if (v.size() < 2) {
            return 0;
        }
        double mean = 0, var = 0;
        for (double x : v) {
            mean += x;
        }
        mean /= double(v.size());
        for (double x : v) {
            var += (x - mean) * (x - mean);
        }
        return std::sqrt(var / double(v.size() - 1)) / mean;
    }
    static std::string Fixed(double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.1f", v);
        return b;
    }
    static std::string Time(double s) {
        const char *unit[] = {"s", "ms", "us", "ns", "ps"};
        int i = 0;
        while (i < 4 && s < 1.0) {
            s *= 1000;
            i++;
        }
        char b[32];
        std::snprintf(b, sizeof b, "%.3g %s", s, unit[i]);
        return b;
    }
    static std::string Rate(double r) {
        const char *unit[] = {"", "k", "M", "G", "T"};
        int i = 0;
        while (i < 4 && r >= 1000) {
            r /= 1000;
            i++;
        }
        char b[32];
        std::snprintf(b, sizeof b, "%.3g %s", r, unit[i]);
        return b;
    }
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a.rfind("--ras_data=", 0) == 0) {
            g_data_dir = a.substr(11);
        } else if (a.rfind("--ras_celcut=", 0) == 0) {
            g_celcut = a.substr(13);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    g_allegro = allegro_peer::Start();
    RegisterAll();
    SummaryReporter reporter(isatty(1) ? benchmark::ConsoleReporter::OO_Color
                                       : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
