// banked_screen.cpp - the banked-screen engine: row tables, cached bank
// selection, row transfers split at the end of the 64 KB window, the
// unscaled and 16.16 fixed-point scaled refresh and read paths, the
// nested-call protocol, and the DAC and retrace slots. Everything the module
// keeps lives in module_image.state.
#include "banked_screen.h"

#include "byte_order.h"
#include "hw.h"
#include "raster.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

int32_t width() {
    return module_image.info.width;
}

int32_t last_column() {
    return width() - 1;
}

int32_t last_row() {
    return module_image.info.height - 1;
}

// Where screen pixel (x, y) is: the bank value that holds it, its offset in
// the window and the bytes from there to the end of the window (1 to 65536).
// x is a screen column and y a screen row.
struct LOCATION {
    uint16_t bank;
    uint16_t offset;
    uint32_t left;
};

LOCATION locate(int32_t x, int32_t y) {
    const SCREEN_STATE &s = screen_state();
    const uint32_t sum = uint32_t(s.row_offset[y]) + uint32_t(x);
    LOCATION at;
    at.offset = uint16_t(sum);
    at.bank = s.row_bank[y];
    if (sum >= kScreenWindowBytes) {
        at.bank = uint16_t(at.bank + s.bank_step);
    }
    at.left = kScreenWindowBytes - at.offset;
    return at;
}

} // namespace

// On a chip where one register serves both directions either selection
// updates both caches. The caches are set before the chip is programmed: a
// nested call that interrupts in between finds them already naming the bank
// that this call is about to use, and restores that bank when it leaves.
// Where the read side has a window of its own, a write selection moves only
// the write window and leaves the read side unknown, so that the next read
// selection moves both.
void screen_select_write_bank(uint16_t b) {
    SCREEN_STATE &s = screen_state();
    if (b == s.write_bank) {
        return;
    }
    s.write_bank = b;
    s.read_bank = screen_module.separate_read_window ? kNoBank : b;
    screen_module.program_write_bank(b);
}

void screen_select_read_bank(uint16_t b) {
    SCREEN_STATE &s = screen_state();
    if (b == s.read_bank) {
        return;
    }
    s.read_bank = b;
    s.write_bank = b;
    screen_module.program_read_bank(b);
}

namespace {

// The byte moves of the row transfers: the n mod 4 single bytes first, then
// the n div 4 words as one block move.
void copy_bytes(uint8_t *to, const uint8_t *from, uint32_t n) {
    const uint32_t head = n & 3;
    for (uint32_t i = 0; i < head; i++) {
        to[i] = from[i];
    }
    std::memcpy(to + head, from + head, n - head);
}

void fill_bytes(uint8_t *to, uint8_t color, uint32_t n) {
    const uint32_t head = n & 3;
    for (uint32_t i = 0; i < head; i++) {
        to[i] = color;
    }
    std::memset(to + head, color, n - head);
}

enum class DIRECTION { Write, Read };

// A row transfer of n bytes (1 to width) at screen row y from column x0
// (x0 + n <= width). move(video, done, count) moves count bytes at video
// address video, done being the bytes of the row moved before. A row that
// runs over the end of the window is moved in two parts, the second from
// window offset 0 in the next bank.
template <DIRECTION kDirection, typename MOVE>
void row_transfer(uint8_t *window, int32_t y, int32_t x0, uint32_t n, MOVE move) {
    const LOCATION at = locate(x0, y);
    SCREEN_STATE &s = screen_state();
    if constexpr (kDirection == DIRECTION::Write) {
        screen_select_write_bank(at.bank);
    } else {
        screen_select_read_bank(at.bank);
    }
    if (n <= at.left) {
        move(window + at.offset, 0u, n);
        return;
    }
    move(window + at.offset, 0u, at.left);
    if constexpr (kDirection == DIRECTION::Write) {
        screen_select_write_bank(uint16_t(s.write_bank + s.bank_step));
    } else {
        screen_select_read_bank(uint16_t(s.read_bank + s.bank_step));
    }
    move(window, at.left, n - at.left);
}

void row_write(uint8_t *window, int32_t y, int32_t x0, uint32_t n, const uint8_t *source) {
    row_transfer<DIRECTION::Write>(window, y, x0, n,
                                   [source](uint8_t *video, uint32_t done, uint32_t count) {
                                       copy_bytes(video, source + done, count);
                                   });
}

void row_fill(uint8_t *window, int32_t y, int32_t x0, uint32_t n, uint8_t color) {
    row_transfer<DIRECTION::Write>(
        window, y, x0, n,
        [color](uint8_t *video, uint32_t, uint32_t count) { fill_bytes(video, color, count); });
}

void row_read(uint8_t *window, int32_t y, int32_t x0, uint32_t n, uint8_t *target) {
    row_transfer<DIRECTION::Read>(window, y, x0, n,
                                  [target](uint8_t *video, uint32_t done, uint32_t count) {
                                      copy_bytes(target + done, video, count);
                                  });
}

// Moves the pixel pairs of from[0 .. n) that differ from the shadow's pairs
// to video memory with 16-bit stores and into the shadow; an odd last
// pixel is compared and moved alone. Pairs are taken from the start of the
// run. Long stretches that match are passed over with block compares first,
// so that an unchanged screen costs little more than a memcmp; inside a
// stretch that differs, 32 bytes are compared at a time as four words, and
// the pairs that differ are found from the words' exclusive or.
static_assert(std::endian::native == std::endian::little,
              "the pair lanes of a word are counted from its low end");
void store_pair(uint8_t *video, const uint8_t *from, uint8_t *shadow, uint32_t at) {
    uint16_t pair;
    std::memcpy(&pair, from + at, 2);
    std::memcpy(video + at, &pair, 2);
    std::memcpy(shadow + at, &pair, 2);
}

void shadow_copy(uint8_t *video, const uint8_t *from, uint8_t *shadow, uint32_t n) {
    constexpr uint32_t kLong = 4096, kTurn = 32;
    uint32_t i = 0;
    const uint32_t pairs_end = n & ~1u;
    while (i < pairs_end) {
        const uint32_t span = std::min(kLong, pairs_end - i);
        const uint32_t end = i + span;
        if (std::memcmp(from + i, shadow + i, span) == 0) {
            i = end;
            continue;
        }
        for (; end - i >= kTurn; i += kTurn) {
            for (uint32_t w = 0; w < kTurn; w += 8) {
                uint64_t now, old;
                std::memcpy(&now, from + i + w, 8);
                std::memcpy(&old, shadow + i + w, 8);
                for (uint64_t differ = now ^ old; differ != 0;) {
                    const uint32_t lane = uint32_t(std::countr_zero(differ)) / 16;
                    store_pair(video, from, shadow, i + w + 2 * lane);
                    differ &= ~(uint64_t(0xFFFF) << (16 * lane));
                }
            }
        }
        for (; i < end; i += 2) {
            if (std::memcmp(from + i, shadow + i, 2) != 0) {
                store_pair(video, from, shadow, i);
            }
        }
    }
    if (n & 1) {
        const uint32_t last = n - 1;
        if (from[last] != shadow[last]) {
            video[last] = from[last];
            shadow[last] = from[last];
        }
    }
}

// A row transfer of n source bytes through the shadow copy; each part of a
// row split at the end of the window goes through it separately.
void row_write_shadowed(uint8_t *window, int32_t y, int32_t x0, uint32_t n, const uint8_t *source,
                        uint8_t *shadow) {
    row_transfer<DIRECTION::Write>(window, y, x0, n,
                                   [source, shadow](uint8_t *video, uint32_t done, uint32_t count) {
                                       shadow_copy(video, source + done, shadow + done, count);
                                   });
}

// A row transfer of n source bytes, through the shadow copy when there is a
// shadow (not null).
void row_write_from(uint8_t *window, int32_t y, int32_t x0, uint32_t n, const uint8_t *source,
                    uint8_t *shadow) {
    if (shadow != nullptr) {
        row_write_shadowed(window, y, x0, n, source, shadow);
    } else {
        row_write(window, y, x0, n, source);
    }
}

// What a refresh shows: the first source pixel, the distance between source
// rows, the source's size, and, where the module honours them, the stencil
// of the source's window with the source's corner in window coordinates and
// the shadow pixel of the first source pixel (null: none).
struct SOURCE {
    const uint8_t *first;
    int64_t stride, width, height;
    const uint8_t *stencil;
    int64_t px0, py0;
    uint8_t *shadow;
};

// The unscaled row transfers of rows y0 to y1 from a source whose rows are
// width bytes apart (and its shadow, where there is one), moving each run of
// whole rows that follow one another in one bank as one block. The width
// is even, so the shadow copy pairs the pixels of such a block as it would
// pair them row by row. Between two rows of such a run the row
// transfers would select the bank they already have, so the bytes written
// and the bank selections (and so the points where a nested call can come
// in) are those of one row transfer per row; only the per-row call overhead
// is saved.
void write_whole_rows(uint8_t *window, int32_t y0, int32_t y1, const uint8_t *source,
                      uint8_t *shadow) {
    const uint32_t w = uint32_t(width());
    int32_t y = y0;
    while (y <= y1) {
        const int32_t rows = std::min<int32_t>(screen_state().row_run[y], y1 - y + 1);
        const uint32_t n = rows == 0 ? w : uint32_t(rows) * w;
        if (rows == 0) {
            row_write_from(window, y, 0, w, source, shadow);
        } else {
            const LOCATION at = locate(0, y);
            screen_select_write_bank(at.bank);
            if (shadow != nullptr) {
                shadow_copy(window + at.offset, source, shadow, n);
            } else {
                copy_bytes(window + at.offset, source, n);
            }
        }
        source += n;
        if (shadow != nullptr) {
            shadow += n;
        }
        y += rows == 0 ? 1 : rows;
    }
}

// The 16.16 step that walks a source of source_size elements over
// destination_size elements: (source_size * 2^32) / (destination_size *
// 2^16). The division is done in 64 bits so that neither operand can
// overflow; false, when a size is not positive or the step does not fit a
// signed 32-bit value (a source 32768 or more times the destination), tells
// the caller to draw nothing.
bool fixed_step(int64_t source_size, int64_t destination_size, uint32_t *step) {
    if (source_size <= 0 || destination_size <= 0 || source_size >= destination_size * 32768) {
        return false;
    }
    *step = uint32_t((source_size << 32) / (destination_size << 16));
    return true;
}

// count destination pixels sampled from source with the 16.16 walk: pixel i
// gets source pixel floor(i * step / 65536). The position is kept in 64 bits
// so that its integer part cannot overflow for wide sources.
void sample(uint8_t *to, const uint8_t *from, uint32_t count, uint32_t step) {
    uint64_t position = 0;
    for (uint32_t i = 0; i < count; i++) {
        to[i] = from[position >> 16];
        position += step;
    }
}

// The nested-call protocol of the refresh and read slots. A call entered
// while another runs keeps the interrupted call's bank selection, starts with
// nothing known selected and uses its own line buffer; leaving puts the
// interrupted call's selection back on the chip.
void enter() {
    SCREEN_STATE &s = screen_state();
    const bool irq = hw_irq_off();
    s.nest_count += 1;
    if (s.nest_count > 1) {
        s.saved_read_bank = s.read_bank;
        s.saved_write_bank = s.write_bank;
        s.write_bank = kNoBank;
        s.read_bank = kNoBank;
        s.line_buffer = s.nested_line;
    } else {
        s.line_buffer = s.primary_line;
    }
    hw_irq_restore(irq);
}

void leave() {
    SCREEN_STATE &s = screen_state();
    const bool irq = hw_irq_off();
    s.nest_count -= 1;
    if (s.nest_count != 0) {
        // A side that the interrupted call had not selected yet is only
        // forgotten: that call programs it before its next access.
        if (s.saved_read_bank != s.read_bank) {
            if (s.saved_read_bank == kNoBank) {
                s.read_bank = kNoBank;
            } else {
                screen_select_read_bank(s.saved_read_bank);
            }
        }
        if (s.saved_write_bank != s.write_bank) {
            if (s.saved_write_bank == kNoBank) {
                s.write_bank = kNoBank;
            } else {
                screen_select_write_bank(s.saved_write_bank);
            }
        }
        s.line_buffer = s.primary_line;
    }
    hw_irq_restore(irq);
}

// Clamps a refresh rectangle to the screen in the fixed order; false when
// it lies wholly off the screen. An inverted rectangle (x0 > x1 or y0 > y1,
// before or after clamping) is also refused, so that no size of zero or
// less reaches a transfer or the step division.
bool clamp_to_screen(int32_t &x0, int32_t &y0, int32_t &x1, int32_t &y1) {
    if (x0 > last_column()) {
        return false;
    }
    if (x0 < 0) {
        x0 = 0;
    }
    if (x1 < 0) {
        return false;
    }
    if (x1 > last_column()) {
        x1 = last_column();
    }
    if (y0 > last_row()) {
        return false;
    }
    if (y0 < 0) {
        y0 = 0;
    }
    if (y1 < 0) {
        return false;
    }
    if (y1 > last_row()) {
        y1 = last_row();
    }
    return x0 <= x1 && y0 <= y1;
}

// The pane's area clamped to its window in the fixed order; false when it
// lies wholly outside the window. An inverted pane, or one over a window
// without pixels, is refused too.
bool clamp_to_window(const RAS_PANE *pane, int64_t &px0, int64_t &py0, int64_t &px1, int64_t &py1) {
    const RAS_WINDOW *window = pane->window;
    if (pane->x0 > window->x_max) {
        return false;
    }
    px0 = pane->x0 < 0 ? 0 : pane->x0;
    if (pane->x1 < 0) {
        return false;
    }
    px1 = pane->x1 > window->x_max ? window->x_max : pane->x1;
    if (pane->y0 > window->y_max) {
        return false;
    }
    py0 = pane->y0 < 0 ? 0 : pane->y0;
    if (pane->y1 < 0) {
        return false;
    }
    py1 = pane->y1 > window->y_max ? window->y_max : pane->y1;
    return px0 <= px1 && py0 <= py1;
}

// The stencil path of an unscaled refresh: for each screen row, the runs of
// the source row's run list from the source's left edge on, the copy runs
// moved with row transfers (through the shadow copy where there is one),
// the leave runs passed over. The stencil's runs cover its rows, as its
// maker guarantees.
void refresh_stencilled(uint8_t *window, const SOURCE &src, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1) {
    const uint32_t w = uint32_t(x1 - x0 + 1);
    for (int32_t y = y0; y <= y1; y++) {
        const int64_t r = y - y0;
        const uint8_t *row = src.first + r * src.stride;
        uint8_t *shadow = src.shadow != nullptr ? src.shadow + r * src.stride : nullptr;
        const uint8_t *run = src.stencil + GetLE32(src.stencil + 4 * (src.py0 + r));
        // The run in which the source's left edge lies, and what is left of it.
        int64_t sum = *run & 0x7F;
        while (sum <= src.px0) {
            run++;
            sum += *run & 0x7F;
        }
        uint32_t left = uint32_t(sum - src.px0);
        uint32_t done = 0;    // source columns covered so far
        uint32_t pending = 0; // copy columns just before done, not moved yet
        auto move = [&] {
            if (pending == 0) {
                return;
            }
            const uint32_t from = done - pending;
            row_write_from(window, y, x0 + int32_t(from), pending, row + from,
                           shadow != nullptr ? shadow + from : nullptr);
            pending = 0;
        };
        // Copy runs that follow one another are moved as one.
        while (true) {
            const uint32_t n = std::min(left, w - done);
            if (*run & 0x80) {
                pending += n;
            } else if (n > 0) {
                move();
            }
            done += n;
            if (done == w) {
                break;
            }
            run++;
            left = *run & 0x7F;
        }
        move();
    }
}

// What both refresh slots share once the rectangles are clamped: the source
// (width and height positive) shown in the screen rectangle, unscaled,
// scaled vertically, or scaled horizontally (and vertically by a step that
// may be exactly 1). The stencil applies to the unscaled path only; the
// shadow to the unscaled and the vertically scaled paths, where each screen
// row is compared with the shadow row of the source row that it shows.
void refresh(const SOURCE &src, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    uint8_t *window = hw_window();
    const int32_t dw = x1 - x0 + 1;
    const int32_t dh = y1 - y0 + 1;
    const int64_t stride = src.stride;
    if (dw == src.width && dh == src.height) {
        if (src.stencil != nullptr) {
            refresh_stencilled(window, src, x0, y0, x1, y1);
            return;
        }
        if (dw == width() && stride == width() && width() % 2 == 0) {
            write_whole_rows(window, y0, y1, src.first, src.shadow);
            return;
        }
    }
    // Unscaled rows are the vertical walk with a step of exactly one row.
    uint32_t vertical_step;
    if (!fixed_step(src.height, dh, &vertical_step)) {
        return;
    }
    if (dw == src.width) {
        uint64_t position = 0;
        for (int32_t y = y0; y <= y1; y++) {
            const int64_t r = int64_t(position >> 16);
            position += vertical_step;
            row_write_from(window, y, x0, uint32_t(dw), src.first + r * stride,
                           src.shadow != nullptr ? src.shadow + r * stride : nullptr);
        }
        return;
    }
    uint32_t horizontal_step;
    if (!fixed_step(src.width, dw, &horizontal_step)) {
        return;
    }
    uint8_t *line = screen_state().line_buffer;
    uint64_t position = 0;
    for (int32_t y = y0; y <= y1; y++) {
        const uint8_t *row = src.first + int64_t(position >> 16) * stride;
        position += vertical_step;
        const LOCATION at = locate(x0, y);
        screen_select_write_bank(at.bank);
        if (uint32_t(dw) <= at.left) {
            sample(window + at.offset, row, uint32_t(dw), horizontal_step);
        } else {
            sample(line, row, uint32_t(dw), horizontal_step);
            row_write(window, y, x0, uint32_t(dw), line);
        }
    }
}

void status_port_wait(bool leading) {
    const uint16_t port = (hw_in8(0x3CC) & 1) ? 0x3DA : 0x3BA;
    if (leading) {
        while (hw_in8(port) & 0x08) {
        }
    }
    while (!(hw_in8(port) & 0x08)) {
    }
}

} // namespace

RAS_DRIVER_INFO *screen_describe_driver() {
    return &module_image.info;
}

void screen_reset_state() {
    SCREEN_STATE &s = screen_state();
    s.write_bank = kNoBank;
    s.read_bank = kNoBank;
    s.saved_write_bank = kNoBank;
    s.saved_read_bank = kNoBank;
    s.nest_count = 0;
    s.line_buffer = s.primary_line;
}

void screen_build_rows(uint32_t pitch, uint16_t bank_step) {
    SCREEN_STATE &s = screen_state();
    s.pitch = pitch;
    s.bank_step = bank_step;
    uint16_t offset = 0;
    uint16_t bank = 0;
    for (int32_t row = 0; row <= last_row(); row++) {
        s.row_offset[row] = offset;
        s.row_bank[row] = bank;
        const uint32_t next = uint32_t(offset) + pitch;
        if (next >= kScreenWindowBytes) {
            bank = uint16_t(bank + bank_step);
        }
        offset = uint16_t(next);
    }
    screen_index_row_runs();
}

void screen_index_row_runs() {
    SCREEN_STATE &s = screen_state();
    const uint32_t w = uint32_t(width());
    for (int32_t row = last_row(); row >= 0; row--) {
        uint16_t run = 0;
        if (uint32_t(s.row_offset[row]) + w <= kScreenWindowBytes) {
            run = 1;
            const bool next_follows = row < last_row() && s.row_run[row + 1] > 0 &&
                                      s.row_bank[row + 1] == s.row_bank[row] &&
                                      uint32_t(s.row_offset[row + 1]) == s.row_offset[row] + w;
            if (next_follows) {
                run = uint16_t(s.row_run[row + 1] + 1);
            }
        }
        s.row_run[row] = run;
    }
}

// The caller keeps the rectangle on the screen. One that leaves it is
// clamped to the screen here, and an inverted one fills nothing, so that no
// row outside the tables and no byte outside its screen row is touched.
void screen_area_wipe(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t color) {
    if (!clamp_to_screen(x0, y0, x1, y1)) {
        return;
    }
    uint8_t *window = hw_window();
    const uint32_t n = uint32_t(x1 - x0 + 1);
    for (int32_t y = y0; y <= y1; y++) {
        row_fill(window, y, x0, n, uint8_t(color));
    }
}

void screen_wait_vblank() {
    status_port_wait(false);
}

void screen_wait_vblank_leading() {
    status_port_wait(true);
}

void screen_window_refresh(const RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1) {
    enter();
    const int64_t stride = int64_t(window->x_max) + 1;
    const int64_t sw = stride;
    const int64_t sh = int64_t(window->y_max) + 1;
    // A window without pixels has nothing to show.
    if (sw > 0 && sh > 0 && clamp_to_screen(x0, y0, x1, y1)) {
        const bool extras = screen_module.stencil_and_shadow;
        const SOURCE src{window->buffer,
                         stride,
                         sw,
                         sh,
                         extras ? window->stencil : nullptr,
                         0,
                         0,
                         extras ? window->shadow : nullptr};
        refresh(src, x0, y0, x1, y1);
    }
    leave();
}

void screen_pane_refresh(const RAS_PANE *pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    enter();
    const RAS_WINDOW *window = pane->window;
    const int64_t stride = int64_t(window->x_max) + 1;
    int64_t px0, py0, px1, py1;
    if (clamp_to_window(pane, px0, py0, px1, py1) && clamp_to_screen(x0, y0, x1, y1)) {
        const bool extras = screen_module.stencil_and_shadow;
        const int64_t first = py0 * stride + px0;
        uint8_t *shadow = extras ? window->shadow : nullptr;
        const SOURCE src{window->buffer + first,
                         stride,
                         px1 - px0 + 1,
                         py1 - py0 + 1,
                         extras ? window->stencil : nullptr,
                         px0,
                         py0,
                         shadow != nullptr ? shadow + first : nullptr};
        refresh(src, x0, y0, x1, y1);
    }
    leave();
}

// The screen rectangle is not clamped: one that does not lie wholly on the
// screen, or is inverted, or a window without pixels, reads nothing and
// leaves the window as it was, so that no row outside the tables and no
// byte past the line buffer is touched.
void screen_window_read(const RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    enter();
    const int64_t ww = int64_t(window->x_max) + 1;
    const int64_t wh = int64_t(window->y_max) + 1;
    const bool on_screen =
        x0 >= 0 && x0 <= x1 && x1 <= last_column() && y0 >= 0 && y0 <= y1 && y1 <= last_row();
    if (ww > 0 && wh > 0 && on_screen) {
        uint8_t *video = hw_window();
        uint8_t *buffer = window->buffer;
        const int32_t dw = x1 - x0 + 1;
        const int32_t dh = y1 - y0 + 1;
        // Unscaled rows are the vertical walk with a step of exactly one row.
        uint32_t vertical_step, horizontal_step;
        if (fixed_step(dh, wh, &vertical_step)) {
            if (dw == ww) {
                uint64_t position = 0;
                for (int64_t r = 0; r < wh; r++) {
                    row_read(video, y0 + int32_t(position >> 16), x0, uint32_t(dw),
                             buffer + r * ww);
                    position += vertical_step;
                }
            } else if (fixed_step(dw, ww, &horizontal_step)) {
                uint8_t *line = screen_state().line_buffer;
                uint64_t position = 0;
                for (int64_t r = 0; r < wh; r++) {
                    row_read(video, y0 + int32_t(position >> 16), x0, uint32_t(dw), line);
                    position += vertical_step;
                    sample(buffer + r * ww, line, uint32_t(ww), horizontal_step);
                }
            }
        }
    }
    leave();
}

void screen_DAC_read(int32_t index, uint8_t *rgb) {
    const bool irq = hw_irq_off();
    hw_out8(0x3C7, uint8_t(index));
    for (int i = 0; i < 3; i++) {
        hw_io_delay();
        rgb[i] = hw_in8(0x3C9);
    }
    hw_irq_restore(irq);
}

void screen_DAC_write(int32_t index, const uint8_t *rgb) {
    const bool irq = hw_irq_off();
    hw_out8(0x3C8, uint8_t(index));
    for (int i = 0; i < 3; i++) {
        hw_io_delay();
        hw_out8(0x3C9, rgb[i]);
    }
    hw_irq_restore(irq);
}

void screen_bank_reset() {
    SCREEN_STATE &s = screen_state();
    const bool irq = hw_irq_off();
    s.write_bank = kNoBank;
    s.read_bank = kNoBank;
    hw_irq_restore(irq);
}

// Outside the screen there is no pixel to address: null and 0 are stored
// and the bank is left as it is.
void screen_line_address(int32_t x, int32_t y, uint8_t **address_out, int32_t *count_out) {
    if (x < 0 || x > last_column() || y < 0 || y > last_row()) {
        if (address_out != nullptr) {
            *address_out = nullptr;
        }
        if (count_out != nullptr) {
            *count_out = 0;
        }
        return;
    }
    const int32_t n = width() - x;
    const LOCATION at = locate(x, y);
    if (address_out != nullptr) {
        *address_out = hw_window() + at.offset;
    }
    if (count_out != nullptr) {
        *count_out = int32_t(at.left) < n ? int32_t(at.left) : n;
    }
    screen_select_write_bank(at.bank);
    // Both windows show the pixel's bank where the read side has its own.
    if (screen_module.separate_read_window) {
        screen_select_read_bank(at.bank);
    }
}

void register_write(uint16_t index_port, uint8_t index, uint8_t value) {
    hw_out16(index_port, uint16_t(index | value << 8));
}

void register_change(uint16_t index_port, uint8_t index, uint8_t keep, uint8_t set) {
    hw_out8(index_port, index);
    const uint8_t value = hw_in8(uint16_t(index_port + 1));
    hw_out8(uint16_t(index_port + 1), uint8_t((value & keep) | set));
}

// Sequencer reset held, screen off, reset released.
void screen_blank() {
    register_change(0x3C4, 0x00, 0xFC, 0x00);
    register_change(0x3C4, 0x01, 0xFF, 0x20);
    register_change(0x3C4, 0x00, 0xFF, 0x03);
}

void screen_unblank() {
    register_change(0x3C4, 0x00, 0xFC, 0x00);
    register_change(0x3C4, 0x01, 0xDF, 0x00);
    register_change(0x3C4, 0x00, 0xFF, 0x03);
}
