// test_support.h - helpers shared by the tests: files, processes, byte
// images, windows, pictures, shape tables and the simulated adapter.
#pragma once

#include "byte_append.h"
#include "raster.h"
#include "sim.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes out of scope.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string operator/(const std::string &name) const { return path + "/" + name; }
};

Bytes ReadFile(const std::string &path);
void WriteFile(const std::string &path, const Bytes &data);
void WriteText(const std::string &path, const std::string &text);
bool FileExists(const std::string &path);

// Runs argv[0] with the arguments, in directory cwd (empty: the current one),
// standard input from /dev/null. Captures standard output; standard error is
// left alone. Returns the exit code, or -1 when the program did not exit.
struct RunResult {
    int exit_code;
    std::string out;
};
RunResult Run(const std::vector<std::string> &argv, const std::string &cwd = "");

// Runs a shell command line; true when it exits with 0.
bool Shell(const std::string &command);

// The xorshift32 generator of the benchmark workloads.
inline uint32_t XorShift32(uint32_t &x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Byte images -----------------------------------------------------------------

// The parts one after the other.
Bytes Cat(std::initializer_list<Bytes> parts);

// An exact-size heap copy of the first n bytes of b (all of them when n is
// not given), so that AddressSanitizer reports any access beyond n. When n
// exceeds b's length nothing is copied and the block stays zero.
std::unique_ptr<uint8_t[]> HeapCopy(const Bytes &b, size_t n);
std::unique_ptr<uint8_t[]> HeapCopy(const Bytes &b);

// Windows ---------------------------------------------------------------------

// A window that owns its pixels: a heap block of exactly width x height
// bytes (one byte when the window has no pixels), so that AddressSanitizer
// reports any access beyond it. Every byte starts as fill.
struct TestWindow {
    int32_t width, height;
    std::unique_ptr<uint8_t[]> pixels;
    RAS_WINDOW window;

    TestWindow(int32_t width, int32_t height, uint8_t fill = 0);
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    // The bytes of the block.
    size_t size() const { return width > 0 && height > 0 ? size_t(width) * size_t(height) : 1; }
    uint8_t &at(int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // A copy of the whole block.
    Bytes Snapshot() const { return Bytes(pixels.get(), pixels.get() + size()); }
    RAS_PANE Whole() { return RAS_PANE{&window, 0, 0, window.x_max, window.y_max}; }
    RAS_PANE Pane(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        return RAS_PANE{&window, x0, y0, x1, y1};
    }
};

// A window of width x height pixels, of up to gigabytes, that takes little
// memory: its address range is reserved and covered again and again by one
// shared block of kPeriod bytes, so byte i and byte i + kPeriod are the same
// byte. Every byte starts as 0. ok is false when the host cannot map the
// range (the test then skips).
struct HugeWindow {
    static constexpr size_t kPeriod = size_t(16) << 20;
    int64_t width, height;
    size_t reserved = 0;
    uint8_t *pixels = nullptr;
    RAS_WINDOW window{};
    bool ok = false;

    HugeWindow(int64_t width, int64_t height);
    ~HugeWindow();
    HugeWindow(const HugeWindow &) = delete;
    HugeWindow &operator=(const HugeWindow &) = delete;

    uint8_t &at(int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    RAS_PANE Pane(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        return RAS_PANE{&window, x0, y0, x1, y1};
    }
};

// The clip rectangle of a pane: the pane cut to its window, in inclusive
// window coordinates. Empty when right < left or bottom < top.
struct Clip {
    int64_t left, top, right, bottom;
    bool Holds(int64_t x, int64_t y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

inline Clip ClipOf(const RAS_PANE &p) {
    return Clip{std::max<int64_t>(p.x0, 0), std::max<int64_t>(p.y0, 0),
                std::min<int64_t>(p.x1, p.window->x_max), std::min<int64_t>(p.y1, p.window->y_max)};
}

// The clip rectangle of a pane into *c, and the result a drawing operation
// gives for it: RAS_NO_PIXELS for a window without pixels (*c untouched),
// RAS_EMPTY_CLIP for an empty rectangle, otherwise 0.
inline int32_t ClipOf(const RAS_PANE &p, Clip *c) {
    if (p.window->x_max < 0 || p.window->y_max < 0) {
        return RAS_NO_PIXELS;
    }
    *c = ClipOf(p);
    return c->right < c->left || c->bottom < c->top ? RAS_EMPTY_CLIP : 0;
}

// Pictures and palettes -------------------------------------------------------

// A colour table of the given number of entries, 3 bytes each, entry i being
// (i + red_offset, 255 - i, i * 7) modulo 256.
Bytes TestColours(int entries, uint8_t red_offset = 0);

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &) const = default;
};

// Colour i of 256 distinct colours.
inline Rgb Distinct(int i) {
    return Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i * 37)};
}

// A binary PPM of width x height pixels given row by row, for the netpbm
// tools.
Bytes PpmOf(int32_t width, int32_t height, const std::vector<Rgb> &px);

// A PCX file of one 8-bit plane, run-length encoded the way common encoders
// do it, with the 256-colour palette (8-bit values) appended. Lines are
// bytes_per_line long (0: the width rounded up to even), padded with 0.
Bytes MakePcx(int32_t width, int32_t height, const uint8_t *pixels, const uint8_t *palette768,
              int32_t bytes_per_line = 0, uint16_t min_x = 0, uint16_t min_y = 0);

// Shape tables ----------------------------------------------------------------

// A shape record: the header (bounds, origin, minimum and maximum point of
// the box) followed by the encoded rows as given.
Bytes ShapeRecord(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y,
                  const Bytes &rows = {}, uint32_t bounds = 0, uint32_t origin = 0);

// A colour record of (index, red, green, blue) items, 4 bytes each.
Bytes ColourRecord(const Bytes &items);

// Where each block lands in a table of the given number of entries: one
// after the other, right behind the offset table.
std::vector<uint32_t> BlockOffsets(const std::vector<Bytes> &blocks, size_t entries);

// A shape table: the offset table, then the blocks (shapes and colour
// records) in order. Each entry names a shape block and a colour block, or
// -1 for no colour record.
Bytes ShapeTable(const std::vector<Bytes> &blocks, const std::vector<std::pair<int, int>> &entries);

// The encoder's shape of a pane, sized first, then written into a buffer of
// exactly that size. A refusal fails the test and gives an empty shape.
Bytes ScanShape(const RAS_PANE &pane, int32_t transparent, int32_t hot_x, int32_t hot_y);

// Simulated adapter -----------------------------------------------------------

// Writes value to register index behind the index port, as one 16-bit write.
void Out(uint16_t port, uint8_t index, uint8_t value);

// An RGB picture read from a PNG file, 3 bytes a pixel, rows top to bottom.
struct RgbPicture {
    uint32_t width = 0, height = 0;
    Bytes rgb;
    const uint8_t *at(uint32_t x, uint32_t y) const { return &rgb[(size_t(y) * width + x) * 3]; }
    bool operator==(const RgbPicture &) const = default;
};
// Reads a PNG file as 8-bit RGB; fails the test and returns an empty
// picture when it cannot.
RgbPicture ReadPng(const std::string &path);

// Saves the display with SimSaveScreen, reads the PNG back and compares it
// with width x height colour indices shown through the DAC as it stands (a
// 6-bit value v as (v << 2) | (v >> 4)). Fails the test when the screen
// cannot be saved or read or has another size; otherwise returns the number
// of colour bytes that differ.
size_t SavedScreenMismatches(const uint8_t *pixels, int32_t width, int32_t height);

// Short text forms of the simulator's state, so that a failure shows it.
std::string Describe(const SimWindowMap &m);
std::string Describe(const SimScreen &s);

// Processes, both output streams ----------------------------------------------

// Like Run, but captures standard error as well.
struct RunOutput {
    int exit_code;
    std::string out;
    std::string err;
};
RunOutput RunCapturingStderr(const std::vector<std::string> &argv, const std::string &cwd = "");
