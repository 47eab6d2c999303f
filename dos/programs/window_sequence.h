// window_sequence.h - the screen test that RASTEST runs on DOS and
// rastest_sim runs on the simulated adapter, and the result file both write.
//
// With a driver registered and initialised, the sequence sets a known
// palette, then runs a fixed list of steps, each drawing on the screen
// through the registered driver: a window refreshed unscaled over the whole
// screen, scaled up from a smaller window, scaled down from a bigger one,
// scaled into a rectangle (narrower and taller than its window), panes (one
// across each of the first 64 KB ends of a screen whose rows are width bytes
// apart, ones that reach past their window or past the screen), and area
// wipes with pixels written through the line address. After each step the
// whole screen is read back through RAS_window_read and written out as one
// record; the DAC is read back at the end.
//
// Result file, all numbers little-endian:
//   "RTB1", the module's base name (16 bytes, zero-padded, upper case),
//   width, height, number of records (u32 each); then per record its step
//   name (16 bytes, zero-padded) and width x height screen bytes, rows top
//   to bottom; then the 256 DAC entries as 6-bit red, green, blue.
// The same module on two adapters that behave alike gives the same file
// byte for byte.
//
// Freestanding: no allocation and no library calls; the caller hands in the
// buffers and a routine that writes bytes (record by record, so that the
// file never has to be held whole).
#pragma once

#include "byte_order.h"
#include "raster.h"

#include <stdint.h>

// Steps in the file, and the size of its fixed parts.
constexpr uint32_t kSequenceRecords = 6;
constexpr uint32_t kSequenceNameBytes = 16;
constexpr uint32_t kSequenceHeaderBytes = 4 + kSequenceNameBytes + 3 * 4;
constexpr uint32_t kSequenceDacBytes = 768;
// The largest screen the sequence takes.
constexpr int32_t kSequenceMaxWidth = 1024;
constexpr int32_t kSequenceMaxHeight = 768;

// Sizes of the windows refreshed by the scaled steps.
constexpr int32_t SequenceSmallWidth(int32_t w) {
    return w * 5 / 8 + 3;
}
constexpr int32_t SequenceSmallHeight(int32_t h) {
    return h * 5 / 8 + 1;
}
constexpr int32_t SequenceBigWidth(int32_t w) {
    return w + w / 3 + 1;
}
constexpr int32_t SequenceBigHeight(int32_t h) {
    return h + h / 4 + 3;
}
// Bytes of the source buffer for a w x h screen: the biggest window.
constexpr uint32_t SequenceSourceBytes(int32_t w, int32_t h) {
    return uint32_t(SequenceBigWidth(w)) * uint32_t(SequenceBigHeight(h));
}
enum SEQUENCE_STATUS : int32_t {
    SEQUENCE_OK = 0,
    SEQUENCE_BAD_SCREEN = 1,   // the driver's mode is not 1..1024 by 1..768
    SEQUENCE_NO_ROOM = 2,      // a buffer is too small for the screen
    SEQUENCE_WRITE_FAILED = 3, // the output routine refused bytes
    SEQUENCE_MISMATCH = 4,     // the unscaled screen did not read back as drawn
    SEQUENCE_STEP_REFUSED = 5, // the step_done routine answered false
};

// Writes size bytes to the result file; false stops the sequence.
typedef bool (*SEQUENCE_WRITE)(void *context, const uint8_t *bytes, uint32_t size);
// Called after each step with the screen as read back (may be null).
typedef bool (*SEQUENCE_STEP_DONE)(void *context, const char *step, const uint8_t *screen,
                                   int32_t width, int32_t height);

struct SEQUENCE_IO {
    void *context;
    SEQUENCE_WRITE write;
    SEQUENCE_STEP_DONE step_done; // a false answer ends the sequence
    uint8_t *source;              // SequenceSourceBytes(width, height) or more
    uint32_t source_size;
    uint8_t *screen; // width * height or more
    uint32_t screen_size;
};

// What the sequence found; the first unscaled difference, if any.
struct SEQUENCE_REPORT {
    int32_t status;
    int32_t width, height;
    char step[kSequenceNameBytes]; // the step that failed
    int32_t x, y;                  // SEQUENCE_MISMATCH: the first pixel that differs
    uint8_t expected, found;
};

// The pattern of the test windows: a pixel differs from its neighbours in
// its row and its column, so that a shifted row, a wrong bank or a wrong
// scale step changes what is read back; salt makes each step's window its
// own.
inline uint8_t SequencePixel(int32_t x, int32_t y, int32_t salt) {
    return uint8_t((x * 7 + y * 13 + salt) ^ (y >> 2) ^ (x >> 3));
}

// The palette that the sequence writes: every entry distinct.
inline void SequenceColor(int32_t index, uint8_t *rgb) {
    rgb[0] = uint8_t(index >> 2);
    rgb[1] = uint8_t((index * 5 + 11) & 63);
    rgb[2] = uint8_t(63 - ((index * 3) & 63));
}

namespace sequence_detail {

inline void CopyName(char *to, const char *from) {
    uint32_t i = 0;
    for (; i + 1 < kSequenceNameBytes && from[i] != 0; i++) {
        to[i] = from[i];
    }
    for (; i < kSequenceNameBytes; i++) {
        to[i] = 0;
    }
}

// A window of w x h pixels over the source buffer, filled with the pattern.
inline RAS_WINDOW FillWindow(uint8_t *buffer, int32_t w, int32_t h, int32_t salt) {
    for (int32_t y = 0; y < h; y++) {
        uint8_t *row = buffer + int64_t(y) * w;
        for (int32_t x = 0; x < w; x++) {
            row[x] = SequencePixel(x, y, salt);
        }
    }
    return RAS_WINDOW{buffer, w - 1, h - 1, nullptr, nullptr};
}

struct Run {
    const SEQUENCE_IO &io;
    SEQUENCE_REPORT &report;
    int32_t w, h;
};

inline bool RunWrite(Run &run, const void *bytes, uint32_t size) {
    if (!run.io.write(run.io.context, static_cast<const uint8_t *>(bytes), size)) {
        run.report.status = SEQUENCE_WRITE_FAILED;
        return false;
    }
    return true;
}

// Reads the whole screen back and writes it as the step's record.
inline bool RunRecord(Run &run, const char *step) {
    const SEQUENCE_IO &io = run.io;
    CopyName(run.report.step, step);
    RAS_WINDOW screen{io.screen, run.w - 1, run.h - 1, nullptr, nullptr};
    RAS_window_read(&screen, 0, 0, run.w - 1, run.h - 1);
    char name[kSequenceNameBytes];
    CopyName(name, step);
    if (!RunWrite(run, name, kSequenceNameBytes) ||
        !RunWrite(run, io.screen, uint32_t(run.w) * uint32_t(run.h))) {
        return false;
    }
    if (io.step_done != nullptr && !io.step_done(io.context, step, io.screen, run.w, run.h)) {
        run.report.status = SEQUENCE_STEP_REFUSED;
        return false;
    }
    return true;
}

} // namespace sequence_detail

// Runs the sequence on the registered, initialised driver and writes the
// result file through io.write. module is the name written in the header
// (the base name; an extension from the first '.' on is left out, letters
// are made upper case). The report says how it ended; on
// SEQUENCE_MISMATCH of the unscaled step the file is still written whole.
inline SEQUENCE_REPORT RunWindowSequence(const char *module, const SEQUENCE_IO &io) {
    using namespace sequence_detail;
    SEQUENCE_REPORT report{};
    const RAS_DRIVER_INFO *info = RAS_describe_driver();
    const int32_t w = info->width, h = info->height;
    report.width = w;
    report.height = h;
    if (w < 1 || w > kSequenceMaxWidth || h < 1 || h > kSequenceMaxHeight) {
        report.status = SEQUENCE_BAD_SCREEN;
        return report;
    }
    if (io.source_size < SequenceSourceBytes(w, h) || io.screen_size < uint32_t(w) * uint32_t(h)) {
        report.status = SEQUENCE_NO_ROOM;
        return report;
    }
    Run run{io, report, w, h};

    uint8_t header[kSequenceHeaderBytes] = {'R', 'T', 'B', '1'};
    for (uint32_t i = 0; i < kSequenceNameBytes - 1 && module[i] != 0 && module[i] != '.'; i++) {
        const char c = module[i];
        header[4 + i] = uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    PutLE32(header + 4 + kSequenceNameBytes, uint32_t(w));
    PutLE32(header + 8 + kSequenceNameBytes, uint32_t(h));
    PutLE32(header + 12 + kSequenceNameBytes, kSequenceRecords);
    if (!RunWrite(run, header, sizeof header)) {
        return report;
    }

    for (int32_t i = 0; i < 256; i++) {
        uint8_t rgb[3];
        SequenceColor(i, rgb);
        RAS_DAC_write(i, rgb);
    }

    // 1. Unscaled over the whole screen; the only step whose screen is
    // known here without the module's scaling, so it is checked.
    RAS_WINDOW window = FillWindow(io.source, w, h, 0);
    RAS_window_refresh(&window, 0, 0, w - 1, h - 1);
    if (!RunRecord(run, "full")) {
        return report;
    }
    bool mismatch = false;
    for (int32_t y = 0; y < h && !mismatch; y++) {
        for (int32_t x = 0; x < w; x++) {
            const uint8_t found = io.screen[int64_t(y) * w + x];
            if (found != SequencePixel(x, y, 0)) {
                report.x = x;
                report.y = y;
                report.expected = SequencePixel(x, y, 0);
                report.found = found;
                mismatch = true;
                break;
            }
        }
    }

    // 2, 3. A smaller window scaled up to the whole screen, a bigger one
    // scaled down.
    window = FillWindow(io.source, SequenceSmallWidth(w), SequenceSmallHeight(h), 1);
    RAS_window_refresh(&window, 0, 0, w - 1, h - 1);
    if (!RunRecord(run, "scale-up")) {
        return report;
    }
    window = FillWindow(io.source, SequenceBigWidth(w), SequenceBigHeight(h), 2);
    RAS_window_refresh(&window, 0, 0, w - 1, h - 1);
    if (!RunRecord(run, "scale-down")) {
        return report;
    }

    // 4. Into a rectangle: narrowed and stretched down, over a wiped screen.
    RAS_area_wipe(0, 0, w - 1, h - 1, 0x33);
    window = FillWindow(io.source, w * 3 / 4 + 5, h / 4 + 3, 3);
    RAS_window_refresh(&window, w / 8, h / 10, w / 8 + w / 2, h - h / 10 - 1);
    if (!RunRecord(run, "scale-rect")) {
        return report;
    }

    // 5. Panes of a screen-sized window over the last screen.
    window = FillWindow(io.source, w, h, 4);
    const int32_t bank_row = int32_t(0x10000 / uint32_t(w));
    const int32_t bank_row2 = int32_t(0x20000 / uint32_t(w));
    struct PaneStep {
        RAS_PANE pane;
        int32_t x0, y0, x1, y1; // the screen rectangle
    };
    const PaneStep panes[] = {
        // Unscaled, in place, across the first and second 64 KB ends.
        {{&window, 9, bank_row - 2, w - 12, bank_row + 2}, 9, bank_row - 2, w - 12, bank_row + 2},
        {{&window, 0, bank_row2 - 1, w - 1, bank_row2 + 1}, 0, bank_row2 - 1, w - 1, bank_row2 + 1},
        // Reaching past the window's top-left corner: only its clip
        // rectangle is shown, scaled into the screen rectangle.
        {{&window, -20, -10, w / 4, h / 5}, 3, 2, w / 3, h / 4},
        // A screen rectangle past the bottom-right corner is clamped.
        {{&window, w / 2, h / 2, w - 1, h - 1}, w - w / 6, h - h / 7, w + 40, h + 25},
        // Scaled down to a strip across the first 64 KB end.
        {{&window, w / 3, 5, w - 1, h / 2}, w / 5, bank_row - 3, w / 2, bank_row + 4},
        // Past the window's bottom-right corner, onto the screen's left edge.
        {{&window, w - 30, h - 20, w + 50, h + 50}, -15, h / 2, 24, h / 2 + 31},
    };
    for (const PaneStep &p : panes) {
        RAS_pane_refresh(&p.pane, p.x0, p.y0, p.x1, p.y1);
    }
    if (!RunRecord(run, "panes")) {
        return report;
    }

    // 6. Wipes across the 64 KB ends and past the screen's edges, and rows
    // written through the line address up to their bank's end.
    RAS_area_wipe(w / 4, bank_row - 4, w - w / 4, bank_row + 5, 0x81);
    RAS_area_wipe(-10, bank_row2, 17, bank_row2 + 2, 0x82);
    RAS_area_wipe(w - 5, h - 5, w + 9, h + 9, 0x83);
    RAS_area_wipe(w / 2, h / 2, w / 2, h / 2, 0x84);
    const int32_t line_rows[] = {0, bank_row - 1, bank_row, bank_row2, h - 1};
    for (int32_t y : line_rows) {
        for (int32_t x = 0; x < w;) {
            uint8_t *address = nullptr;
            int32_t count = 0;
            RAS_line_address(x, y, &address, &count);
            if (address == nullptr || count <= 0) {
                break;
            }
            const int32_t n = count < 64 ? count : 64;
            for (int32_t i = 0; i < n; i++) {
                address[i] = uint8_t(0xC0 + ((x + i) & 0x3F));
            }
            x += count + 7; // skip on, to land in the next bank's part of some rows
        }
    }
    if (!RunRecord(run, "wipe-line")) {
        return report;
    }

    uint8_t dac[kSequenceDacBytes];
    for (int32_t i = 0; i < 256; i++) {
        RAS_DAC_read(i, dac + 3 * i);
    }
    if (!RunWrite(run, dac, sizeof dac)) {
        return report;
    }
    if (mismatch) {
        CopyName(report.step, "full");
        report.status = SEQUENCE_MISMATCH;
    } else {
        report.status = SEQUENCE_OK;
    }
    return report;
}
