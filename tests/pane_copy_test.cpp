// Tests of the pane copy and the scroll: the small 4 x 3 cases, overlapping
// copies inside one buffer against a copy through a temporary, and both
// scroll modes against a pixel-by-pixel reference, for panes that reach
// beyond their windows.
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>

namespace {

uint8_t *At(const RAS_WINDOW &w, int64_t x, int64_t y) {
    return w.buffer + y * (int64_t(w.x_max) + 1) + x;
}

// The copy done the plain way: every pixel of the source clip rectangle
// whose place lies inside the target clip rectangle is read into a list,
// and only then is the list written.
int32_t ReferenceCopy(const RAS_PANE &s, int32_t sx, int32_t sy, const RAS_PANE &t, int32_t tx,
                      int32_t ty, int32_t fill) {
    Clip from, to;
    int32_t r = ClipOf(s, &from);
    if (r < 0) {
        return r;
    }
    r = ClipOf(t, &to);
    if (r < 0) {
        return r;
    }
    std::vector<std::pair<uint8_t *, uint8_t>> writes;
    for (int64_t y = from.top; y <= from.bottom; y++) {
        for (int64_t x = from.left; x <= from.right; x++) {
            const int64_t X = x - s.x0 - sx + tx + t.x0, Y = y - s.y0 - sy + ty + t.y0;
            if (to.Holds(X, Y)) {
                writes.emplace_back(At(*t.window, X, Y),
                                    uint32_t(fill) <= 255 ? uint8_t(fill) : *At(*s.window, x, y));
            }
        }
    }
    if (writes.empty()) {
        return RAS_OUTSIDE;
    }
    for (auto &[p, v] : writes) {
        *p = v;
    }
    return 0;
}

// The 4 x 3 window holding 1 to 12 row by row.
void Number(TestWindow &win) {
    for (int32_t i = 0; i < 12; i++) {
        win.pixels[size_t(i)] = uint8_t(i + 1);
    }
}

TEST(PaneCopy, SmallCases) {
    // Window a holds 1 to 12, window b is all 0 and the scratch buffer holds
    // stale bytes (0xEE) before each case.
    using Op = std::function<int32_t(RAS_PANE & a, TestWindow & b, uint8_t * scratch)>;
    struct Case {
        const char *name;
        Op op;
        int32_t result;
        Bytes a, b; // the windows afterwards
    };
    const Bytes numbered{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, zero(12, 0);
    auto wrap = [](uint8_t *scratch) { return reinterpret_cast<intptr_t>(scratch); };
    const Case cases[] = {
        {"fill (1, 0) with 9",
         [](RAS_PANE &a, TestWindow &, uint8_t *) {
             return RAS_pane_scroll(&a, 1, 0, RAS_SCROLL_FILL, 9);
         },
         0,
         {9, 1, 2, 3, 9, 5, 6, 7, 9, 9, 10, 11},
         zero},
        {"fill (-1, 1) with 0",
         [](RAS_PANE &a, TestWindow &, uint8_t *) {
             return RAS_pane_scroll(&a, -1, 1, RAS_SCROLL_FILL, 0);
         },
         0,
         {0, 0, 0, 0, 2, 3, 4, 0, 6, 7, 8, 0},
         zero},
        {"fill (4, 0) wipes",
         [](RAS_PANE &a, TestWindow &, uint8_t *) {
             return RAS_pane_scroll(&a, 4, 0, RAS_SCROLL_FILL, 5);
         },
         0, Bytes(12, 5), zero},
        {"fill colour 0x1FF fills with 255",
         [](RAS_PANE &a, TestWindow &, uint8_t *) {
             return RAS_pane_scroll(&a, 0, -2, RAS_SCROLL_FILL, 0x1FF);
         },
         0,
         {9, 10, 11, 12, 255, 255, 255, 255, 255, 255, 255, 255},
         zero},
        {"wrap without buffer gives the size",
         [](RAS_PANE &a, TestWindow &, uint8_t *) {
             return RAS_pane_scroll(&a, -1, 0, RAS_SCROLL_WRAP, 0);
         },
         12, numbered, zero},
        {"wrap (-1, 0)",
         [wrap](RAS_PANE &a, TestWindow &, uint8_t *scratch) {
             return RAS_pane_scroll(&a, -1, 0, RAS_SCROLL_WRAP, wrap(scratch));
         },
         0,
         {2, 3, 4, 1, 6, 7, 8, 5, 10, 11, 12, 9},
         zero},
        {"wrap (9, -4) acts as (1, -1)",
         [wrap](RAS_PANE &a, TestWindow &, uint8_t *scratch) {
             return RAS_pane_scroll(&a, 9, -4, RAS_SCROLL_WRAP, wrap(scratch));
         },
         0,
         {8, 5, 6, 7, 12, 9, 10, 11, 4, 1, 2, 3},
         zero},
        {"wrap brings in 0 from outside the window",
         [wrap](RAS_PANE &a, TestWindow &, uint8_t *) {
             // Pane column 0 is window column -1; the pane is 5 x 3.
             const RAS_PANE wider{a.window, -1, 0, 3, 2};
             std::unique_ptr<uint8_t[]> scratch(new uint8_t[15]);
             std::fill_n(scratch.get(), 15, 0xEE);
             return RAS_pane_scroll(&wider, 1, 0, RAS_SCROLL_WRAP, wrap(scratch.get()));
         },
         0,
         {0, 1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11},
         zero},
        {"fill of a pane spanning all 32-bit columns",
         [](RAS_PANE &a, TestWindow &, uint8_t *) {
             // Window column 0 would receive pane column 2^31 - 1, which lies
             // outside the window, so it keeps its value.
             const RAS_PANE huge{a.window, INT32_MIN, 0, INT32_MAX, 2};
             return RAS_pane_scroll(&huge, 1, 0, RAS_SCROLL_FILL, 0);
         },
         0,
         {1, 1, 2, 3, 5, 5, 6, 7, 9, 9, 10, 11},
         zero},
        {"scroll (0, 0)",
         [](RAS_PANE &a, TestWindow &, uint8_t *) {
             return RAS_pane_scroll(&a, 0, 0, RAS_SCROLL_FILL, 3);
         },
         0, numbered, zero},
        {"copy (2, 1) to (0, 0) of a pane at (1, 1)",
         [](RAS_PANE &a, TestWindow &b, uint8_t *) {
             const RAS_PANE t = b.Pane(1, 1, 3, 2);
             return RAS_pane_copy(&a, 2, 1, &t, 0, 0, RAS_NO_FILL);
         },
         0,
         numbered,
         {0, 0, 0, 0, 0, 7, 8, 0, 0, 11, 12, 0}},
        {"the same with colour 7",
         [](RAS_PANE &a, TestWindow &b, uint8_t *) {
             const RAS_PANE t = b.Pane(1, 1, 3, 2);
             return RAS_pane_copy(&a, 2, 1, &t, 0, 0, 7);
         },
         0,
         numbered,
         {0, 0, 0, 0, 0, 7, 7, 0, 0, 7, 7, 0}},
        {"shifted source misses the target",
         [](RAS_PANE &a, TestWindow &b, uint8_t *) {
             const RAS_PANE t = b.Pane(1, 1, 3, 2);
             return RAS_pane_copy(&a, 4, 0, &t, 0, 0, RAS_NO_FILL);
         },
         RAS_OUTSIDE, numbered, zero},
        {"far points miss without overflow",
         [](RAS_PANE &a, TestWindow &b, uint8_t *) {
             RAS_PANE t = b.Whole();
             return RAS_pane_copy(&a, INT32_MIN, INT32_MIN, &t, INT32_MAX, INT32_MAX, RAS_NO_FILL);
         },
         RAS_OUTSIDE, numbered, zero},
        {"target pane outside its window",
         [](RAS_PANE &a, TestWindow &b, uint8_t *) {
             const RAS_PANE t = b.Pane(4, 0, 6, 2);
             return RAS_pane_copy(&a, 0, 0, &t, 0, 0, RAS_NO_FILL);
         },
         RAS_EMPTY_CLIP, numbered, zero},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TestWindow a(4, 3), b(4, 3);
        Number(a);
        RAS_PANE whole = a.Whole();
        std::unique_ptr<uint8_t[]> scratch(new uint8_t[12]);
        std::fill_n(scratch.get(), 12, 0xEE);
        EXPECT_EQ(k.op(whole, b, scratch.get()), k.result);
        EXPECT_EQ(a.Snapshot(), k.a);
        EXPECT_EQ(b.Snapshot(), k.b);
    }
}

TEST(PaneCopy, ResultsAndTheirOrder) {
    TestWindow win(4, 3);
    Number(win);
    uint8_t guard = 0x5A;
    RAS_WINDOW none{&guard, -1, 2, nullptr, nullptr};
    const RAS_PANE good = win.Whole(), outside = win.Pane(0, 3, 3, 5), empty{&none, 0, 0, 3, 2};
    struct Case {
        const char *name;
        const RAS_PANE &source, &target;
        int32_t result;
    } cases[] = {
        {"source window without pixels", empty, outside, RAS_NO_PIXELS},
        {"source clip empty, before the target's window", outside, empty, RAS_EMPTY_CLIP},
        {"target window without pixels", good, empty, RAS_NO_PIXELS},
        {"target clip empty", good, outside, RAS_EMPTY_CLIP},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(RAS_pane_copy(&k.source, 0, 0, &k.target, 0, 0, RAS_NO_FILL), k.result);
        EXPECT_EQ(RAS_pane_copy(&k.source, 0, 0, &k.target, 0, 0, 1), k.result);
    }
    EXPECT_EQ(win.Snapshot(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(guard, 0x5A);

    // The scroll's own results: an empty pane, and a scratch buffer of 2^31
    // bytes or more, which no 32-bit result can give.
    uint8_t scratch[1];
    const RAS_PANE flat = win.Pane(2, 0, 1, 2), tall = win.Pane(0, 0, 65535, 32767),
                   big = win.Pane(0, 0, 65534, 32767),
                   huge{&win.window, INT32_MIN, 0, INT32_MAX, 2};
    EXPECT_EQ(RAS_pane_scroll(&flat, 1, 0, RAS_SCROLL_FILL, 0), RAS_EMPTY_CLIP);
    EXPECT_EQ(RAS_pane_scroll(&flat, 1, 0, RAS_SCROLL_WRAP, 0), RAS_EMPTY_CLIP);
    EXPECT_EQ(RAS_pane_scroll(&tall, 1, 0, RAS_SCROLL_WRAP, 0), RAS_TOO_LARGE);
    EXPECT_EQ(RAS_pane_scroll(&huge, 1, 0, RAS_SCROLL_WRAP, reinterpret_cast<intptr_t>(scratch)),
              RAS_TOO_LARGE);
    EXPECT_EQ(RAS_pane_scroll(&big, 1, 0, RAS_SCROLL_WRAP, 0), 65535 * 32768);
    // Fill mode's wipe reports for the pane.
    const RAS_PANE away = win.Pane(8, 0, 11, 2), none_pane{&none, 0, 0, 3, 2};
    EXPECT_EQ(RAS_pane_scroll(&away, 4, 0, RAS_SCROLL_FILL, 0), RAS_EMPTY_CLIP);
    EXPECT_EQ(RAS_pane_scroll(&none_pane, 0, 3, RAS_SCROLL_FILL, 0), RAS_NO_PIXELS);
    EXPECT_EQ(RAS_pane_scroll(&away, 1, 0, RAS_SCROLL_FILL, 0), 0);
    EXPECT_EQ(win.Snapshot(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

int32_t Pick(uint32_t &rng, int32_t lo, int32_t hi) {
    return lo + int32_t(XorShift32(rng) % uint32_t(hi - lo + 1));
}

// Copies between two panes over one block of memory in each of the eight
// directions, by small and large steps, against the copy through a
// temporary: one pane onto itself, two panes of one window with different
// corners, two windows over one buffer with the same row length at
// different starts, and two windows over one buffer with different row
// lengths. The panes may reach beyond their windows.
TEST(PaneCopy, OverlappingCopiesReadTheSourceFirst) {
    constexpr size_t kBlock = 400;
    struct Layout {
        const char *name;
        int32_t a_offset, a_width, a_height; // window a inside the block
        int32_t b_offset, b_width, b_height; // window b
        bool one_pane;
    } layouts[] = {
        {"one pane onto itself", 0, 20, 16, 0, 20, 16, true},
        {"two panes of one window", 0, 20, 16, 0, 20, 16, false},
        {"windows over one buffer", 7, 20, 15, 0, 20, 19, false},
        {"windows of different row lengths", 0, 20, 16, 3, 13, 25, false},
        {"windows of different row lengths, other way", 5, 11, 30, 0, 23, 17, false},
    };
    const int32_t fills[] = {RAS_NO_FILL, 0x100, INT32_MIN, 0, 0xC3};
    uint32_t rng = 0x5EC0C0DE;
    int failures = 0;
    for (const Layout &l : layouts) {
        for (int direction = 0; direction < 9; direction++) {
            const int32_t ddx = direction % 3 - 1, ddy = direction / 3 - 1;
            if (ddx == 0 && ddy == 0) {
                continue;
            }
            for (int trial = 0; trial < 60 && failures < 5; trial++) {
                std::unique_ptr<uint8_t[]> block(new uint8_t[kBlock]);
                for (size_t i = 0; i < kBlock; i++) {
                    block[i] = uint8_t(XorShift32(rng));
                }
                RAS_WINDOW wa{block.get() + l.a_offset, l.a_width - 1, l.a_height - 1, nullptr,
                              nullptr};
                RAS_WINDOW wb{block.get() + l.b_offset, l.b_width - 1, l.b_height - 1, nullptr,
                              nullptr};
                auto pane = [&](RAS_WINDOW *w) {
                    const int32_t x0 = Pick(rng, -3, w->x_max), y0 = Pick(rng, -3, w->y_max);
                    return RAS_PANE{w, x0, y0, Pick(rng, x0, w->x_max + 3),
                                    Pick(rng, y0, w->y_max + 3)};
                };
                const RAS_PANE s = pane(&wa), t = l.one_pane ? s : pane(&wb);
                // The shift in window positions: a step of 1 to 3 or 4 to 12
                // along each axis of the direction.
                const int32_t step = trial % 2 ? Pick(rng, 1, 3) : Pick(rng, 4, 12);
                const int32_t shift_x = ddx * step, shift_y = ddy * Pick(rng, 1, step);
                const int32_t sx = Pick(rng, -4, 4), sy = Pick(rng, -4, 4);
                const int32_t tx = sx + shift_x - (t.x0 - s.x0), ty = sy + shift_y - (t.y0 - s.y0);
                const int32_t fill = fills[trial % 5];

                Bytes expected(block.get(), block.get() + kBlock);
                RAS_WINDOW ea = wa, eb = wb;
                ea.buffer = expected.data() + l.a_offset;
                eb.buffer = expected.data() + l.b_offset;
                RAS_PANE es = s, et = t;
                es.window = &ea;
                et.window = l.one_pane ? &ea : &eb;
                const int32_t want = ReferenceCopy(es, sx, sy, et, tx, ty, fill);
                const int32_t got = RAS_pane_copy(&s, sx, sy, &t, tx, ty, fill);
                const bool same =
                    got == want && std::equal(expected.begin(), expected.end(), block.get());
                EXPECT_TRUE(same) << l.name << ", direction (" << ddx << ", " << ddy
                                  << "), source (" << s.x0 << ", " << s.y0 << ")-(" << s.x1 << ", "
                                  << s.y1 << ") at (" << sx << ", " << sy << "), target (" << t.x0
                                  << ", " << t.y0 << ")-(" << t.x1 << ", " << t.y1 << ") at (" << tx
                                  << ", " << ty << "), fill " << fill << ": result " << got
                                  << ", expected " << want;
                failures += !same;
            }
        }
    }
}

// The scroll pixel by pixel: the new value of each pixel of the clip
// rectangle, from the values before. Content shifted in from the pane's
// parts outside the window is not moved in fill mode (the pixel keeps its
// value) and arrives as 0 in wrap mode.
int32_t ReferenceScroll(const RAS_PANE &p, int32_t dx, int32_t dy, bool wrap, int32_t param,
                        int64_t scratch_size) {
    const int64_t w = int64_t(p.x1) - p.x0 + 1, h = int64_t(p.y1) - p.y0 + 1;
    if (w <= 0 || h <= 0) {
        return RAS_EMPTY_CLIP;
    }
    if (wrap && w * h > INT32_MAX) {
        return RAS_TOO_LARGE;
    }
    if (wrap && scratch_size == 0) {
        return int32_t(w * h);
    }
    Clip c;
    const int32_t r = ClipOf(p, &c);
    const uint8_t color = uint8_t(param);
    if (!wrap && (std::llabs(dx) >= w || std::llabs(dy) >= h)) {
        if (r < 0) {
            return r;
        }
        for (int64_t y = c.top; y <= c.bottom; y++) {
            for (int64_t x = c.left; x <= c.right; x++) {
                *At(*p.window, x, y) = color;
            }
        }
        return 0;
    }
    if (r < 0) {
        return 0;
    }
    const RAS_WINDOW &win = *p.window;
    const Bytes before(win.buffer,
                       win.buffer + (int64_t(win.x_max) + 1) * (int64_t(win.y_max) + 1));
    auto old = [&](int64_t x, int64_t y) { return before[size_t(y * (win.x_max + 1) + x)]; };
    auto wrapped = [](int64_t v, int64_t n) { return ((v % n) + n) % n; };
    for (int64_t y = c.top; y <= c.bottom; y++) {
        for (int64_t x = c.left; x <= c.right; x++) {
            // Pane-relative place of the content that lands here, unwrapped
            // and wrapped into the pane.
            const int64_t u = x - p.x0 - dx, v = y - p.y0 - dy;
            const int64_t X = wrapped(u, w) + p.x0, Y = wrapped(v, h) + p.y0;
            uint8_t &px = *At(win, x, y);
            if (wrap) {
                px = c.Holds(X, Y) ? old(X, Y) : 0;
            } else if (u >= 0 && u < w && v >= 0 && v < h) {
                px = c.Holds(X, Y) ? old(X, Y) : px;
            } else {
                px = c.Holds(X, Y) ? color : px;
            }
        }
    }
    return 0;
}

TEST(PaneScroll, BothModesMatchThePixelReference) {
    uint32_t rng = 0x0D15EA5E;
    int failures = 0;
    for (int trial = 0; trial < 3000 && failures < 5; trial++) {
        TestWindow win(9, 7);
        for (size_t i = 0; i < win.size(); i++) {
            win.pixels[i] = uint8_t(XorShift32(rng));
        }
        RAS_PANE p = win.Pane(Pick(rng, -4, 7), Pick(rng, -4, 5), 0, 0);
        p.x1 = Pick(rng, p.x0 - 1, 12);
        p.y1 = Pick(rng, p.y0 - 1, 10);
        if (trial % 50 == 0) {
            // Now and then a pane spanning every column or row.
            p.x0 = INT32_MIN;
            p.x1 = INT32_MAX;
        } else if (trial % 50 == 1) {
            p.y0 = INT32_MIN + 3;
            p.y1 = INT32_MAX - 2;
        } else if (trial / 2 % 3 == 1) {
            // Often whole rows of the window, which move in one piece when
            // the pane lies inside the window.
            p = win.Pane(0, Pick(rng, -2, 6), 8, 0);
            p.y1 = Pick(rng, p.y0, 8);
        }
        const int64_t w = std::max<int64_t>(1, std::min<int64_t>(int64_t(p.x1) - p.x0 + 1, 20));
        const int64_t h = std::max<int64_t>(1, std::min<int64_t>(int64_t(p.y1) - p.y0 + 1, 20));
        const int32_t dx = Pick(rng, int32_t(-2 * w - 1), int32_t(2 * w + 1));
        const int32_t dy = Pick(rng, int32_t(-2 * h - 1), int32_t(2 * h + 1));
        const bool wrap = trial % 2;
        const int64_t size = int64_t(p.x1) - p.x0 + 1 > 0 && int64_t(p.y1) - p.y0 + 1 > 0
                                 ? (int64_t(p.x1) - p.x0 + 1) * (int64_t(p.y1) - p.y0 + 1)
                                 : 0;
        // The colour often has bits above the low 8; the scratch buffer holds
        // stale bytes and is sometimes left out.
        const int32_t color = int32_t(XorShift32(rng));
        const bool give_buffer = trial % 7 != 1 && size > 0 && size <= 400;
        std::unique_ptr<uint8_t[]> scratch(give_buffer ? new uint8_t[size_t(size)] : nullptr);
        if (scratch) {
            std::fill_n(scratch.get(), size, 0xEE);
        }
        const intptr_t param = wrap ? reinterpret_cast<intptr_t>(scratch.get()) : color;

        TestWindow ref(9, 7);
        std::copy_n(win.pixels.get(), win.size(), ref.pixels.get());
        RAS_PANE rp = p;
        rp.window = &ref.window;
        const int32_t want = ReferenceScroll(rp, dx, dy, wrap, color, scratch ? size : 0);
        const int32_t got =
            RAS_pane_scroll(&p, dx, dy, wrap ? RAS_SCROLL_WRAP : RAS_SCROLL_FILL, param);
        const bool same = got == want && win.Snapshot() == ref.Snapshot();
        EXPECT_TRUE(same) << (wrap ? "wrap" : "fill") << " of pane (" << p.x0 << ", " << p.y0
                          << ")-(" << p.x1 << ", " << p.y1 << ") by (" << dx << ", " << dy
                          << "), colour " << color << ": result " << got << ", expected " << want;
        failures += !same;
    }
}

} // namespace
