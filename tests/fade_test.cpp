// Tests of the dissolve (RAS_pixel_fade) and of the window fade
// (RAS_window_fade). The dissolve's order is checked against a hand-worked
// register sequence; for other sizes every copy is traced back to the
// position it came from. The window fade runs through a real chipset module
// on its simulated adapter, and what reaches the DAC is read back from the
// port trace and the simulator's counters.
#include "module_loader.h"
#include "raster.h"
#include "sim.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The dissolve as these tests drive it: the state kept in *state, the
// result 0 while positions remain, RAS_FADE_DONE when the cycle is
// complete, or the error (the state left as it was).
int32_t FadeStep(const RAS_PANE *source, const RAS_PANE *target, int32_t count, uint32_t *state) {
    const int32_t r = RAS_pixel_fade(source, target, count, *state);
    if (r < 0) {
        return r;
    }
    *state = uint32_t(r);
    return r == RAS_FADE_DONE ? RAS_FADE_DONE : 0;
}

struct Pos {
    int32_t x, y;
    bool operator==(const Pos &) const = default;
};

// Dissolve -------------------------------------------------------------------

TEST(Dissolve, ThreeByThreeOrder) {
    // W = H = 3: two bits for each coordinate, mask 0xC. The states after 1
    // are 12, 6, 3, 13, 10, 5, 14, 7, 15, 11, 9, 8, 4, 2, 1; those with
    // x < 3 and y < 3 are the positions, each copied by one call.
    TestWindow src(3, 3), dst(3, 3);
    for (int32_t i = 0; i < 9; i++) {
        src.pixels[size_t(i)] = uint8_t(10 + i);
    }
    const RAS_PANE s = src.Whole(), t = dst.Whole();
    const std::vector<Pos> order = {{0, 0}, {1, 2}, {2, 2}, {1, 1}, {2, 1},
                                    {2, 0}, {1, 0}, {0, 2}, {0, 1}};
    const std::vector<uint32_t> states = {6, 10, 5, 9, 8, 4, 2, 1};

    std::vector<Pos> copied;
    std::vector<uint32_t> returned;
    uint32_t state = 0;
    int32_t r = 0;
    // A count of 1 copies two positions, each count of 0 after it one more.
    for (int32_t count = 1; r == 0 && returned.size() < 20; count = 0) {
        const Bytes before = dst.Snapshot();
        r = FadeStep(&s, &t, count, &state);
        returned.push_back(state);
        for (int32_t i = 0; i < 9; i++) {
            if (dst.pixels[size_t(i)] != before[size_t(i)]) {
                copied.push_back({i % 3, i / 3});
                EXPECT_EQ(dst.pixels[size_t(i)], src.pixels[size_t(i)]);
            }
        }
    }
    EXPECT_EQ(r, RAS_FADE_DONE);
    EXPECT_EQ(copied, order);
    EXPECT_EQ(returned, states);
}

// Whole dissolves of every common area from 1 x 1 to 30 x 20. The target
// pane is larger than the source pane, so that only the common area may be
// written. Placed inside, every window pixel lies inside its pane; placed
// across, the source pane sticks out of its window to the left and top and
// the target pane out of its window to the right and bottom. After each call
// the written target pixels are noted and put back, so that every write is
// seen, also one that writes a value again.
TEST(Dissolve, EveryPositionInsideBothClipRectanglesExactlyOnce) {
    uint32_t seed = 0x51A7E;
    for (const bool across : {false, true}) {
        for (int32_t w = 1; w <= 30; w++) {
            for (int32_t h = 1; h <= 20; h++) {
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) +
                             (across ? " across" : " inside"));
                const int32_t sx = across ? -(w / 3) : 1, sy = across ? -(h / 3) : 1;
                const int32_t tx = 2, ty = 1;
                TestWindow src(w + 3, h + 3, 0);
                TestWindow dst(across ? tx + w - w / 4 : w + 6, across ? ty + h - h / 4 : h + 4, 0);
                for (size_t i = 0; i < src.size(); i++) {
                    src.pixels[i] = uint8_t(1 + i % 251);
                }
                const Bytes source_pixels = src.Snapshot();
                const RAS_PANE s = src.Pane(sx, sy, sx + w - 1, sy + h - 1);
                const RAS_PANE t = dst.Pane(tx, ty, tx + w + 2, ty + h + 1);
                const Clip sc = ClipOf(s), tc = ClipOf(t);

                std::vector<int32_t> writes(size_t(w * h), 0);
                uint32_t state = 0;
                int32_t r = 0, calls = 0;
                while (r == 0 && calls <= w * h) {
                    const int32_t count = 1 + int32_t(XorShift32(seed) % 4);
                    r = FadeStep(&s, &t, count, &state);
                    calls++;
                    int32_t written = 0;
                    for (int32_t y = 0; y < dst.height; y++) {
                        for (int32_t x = 0; x < dst.width; x++) {
                            if (dst.at(x, y) == 0) {
                                continue;
                            }
                            written++;
                            const int32_t px = x - tx, py = y - ty;
                            ASSERT_TRUE(px >= 0 && py >= 0 && px < w && py < h &&
                                        sc.Holds(px + sx, py + sy))
                                << "window (" << x << ", " << y << ") written";
                            EXPECT_EQ(dst.at(x, y), src.at(px + sx, py + sy));
                            writes[size_t(py * w + px)]++;
                            dst.at(x, y) = 0;
                        }
                    }
                    if (!across && r == 0) {
                        EXPECT_EQ(written, count + 1);
                    }
                }
                EXPECT_EQ(r, RAS_FADE_DONE);
                EXPECT_EQ(state, 1u);
                for (int32_t py = 0; py < h; py++) {
                    for (int32_t px = 0; px < w; px++) {
                        const bool inside =
                            sc.Holds(px + sx, py + sy) && tc.Holds(px + tx, py + ty);
                        EXPECT_EQ(writes[size_t(py * w + px)], inside ? 1 : 0)
                            << "position (" << px << ", " << py << ")";
                    }
                }
                EXPECT_EQ(src.Snapshot(), source_pixels);
            }
        }
    }
}

// One call from state 0 and what it leaves.
TEST(Dissolve, FirstCallCases) {
    struct Case {
        const char *name;
        int32_t source_x0; // the source pane's left corner in a 4 x 4 window
        int32_t target_x0; // the target pane's, in another 4 x 4 window
        int32_t count;
        int32_t result;
        uint32_t state;
        std::vector<Pos> copied; // target window points
    } cases[] = {
        // Count 0 copies (0, 0), whose state 1 reads as the end.
        {"count 0", 0, 0, 0, RAS_FADE_DONE, 1, {{0, 0}}},
        // Panes of 4 x 4: the source clip holds common columns 2 and 3, the
        // target clip columns 0 and 1.
        {"no common position inside both", -2, 2, 5, RAS_FADE_DONE, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow src(4, 4, 7), dst(4, 4, 0);
        const RAS_PANE s = src.Pane(c.source_x0, 0, c.source_x0 + 3, 3);
        const RAS_PANE t = dst.Pane(c.target_x0, 0, c.target_x0 + 3, 3);
        uint32_t state = 0;
        EXPECT_EQ(FadeStep(&s, &t, c.count, &state), c.result);
        EXPECT_EQ(state, c.state);
        std::vector<Pos> copied;
        for (int32_t y = 0; y < 4; y++) {
            for (int32_t x = 0; x < 4; x++) {
                if (dst.at(x, y) != 0) {
                    copied.push_back({x, y});
                }
            }
        }
        EXPECT_EQ(copied, c.copied);
    }
}

// A count that runs out on the last valid position: the call returns that
// position's state, unless it is state 1 itself ((0, 1) with two rows or
// more), and the cycle ends with the next call. With one row, 3 x 1 visits
// (0, 0), (2, 0), (1, 0), whose state is 2.
TEST(Dissolve, CountRunningOutOnTheLastPosition) {
    struct Case {
        int32_t w, h;
        int32_t first_result;
        uint32_t first_state;
    } cases[] = {{3, 1, 0, 2}, {3, 2, RAS_FADE_DONE, 1}, {5, 1, 0, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        TestWindow src(c.w, c.h, 9), dst(c.w, c.h, 0);
        const RAS_PANE s = src.Whole(), t = dst.Whole();
        uint32_t state = 0;
        EXPECT_EQ(FadeStep(&s, &t, c.w * c.h - 1, &state), c.first_result);
        EXPECT_EQ(state, c.first_state);
        EXPECT_EQ(dst.Snapshot(), src.Snapshot());
        if (c.first_result == 0) {
            std::memset(dst.pixels.get(), 0, dst.size());
            EXPECT_EQ(FadeStep(&s, &t, 3, &state), RAS_FADE_DONE);
            EXPECT_EQ(state, 1u);
            EXPECT_EQ(dst.Snapshot(), Bytes(dst.size(), 0));
        }
    }
}

TEST(Dissolve, PanesReachingThousandsOfRowsPastAWideWindow) {
    // One row of 600,000 pixels under panes of 4096 rows that reach up or
    // down from it: the panes' rows outside the window lie further away
    // than a signed offset reaches where pointers are 32 bits wide. Only the
    // window's own row is copied, and all of it.
    constexpr int32_t kWide = 600000;
    TestWindow source(kWide, 1), target(kWide, 1);
    for (int32_t x = 0; x < kWide; x++) {
        source.at(x, 0) = uint8_t(x * 7 + 1);
    }
    const int32_t x = kWide - 2;
    for (const int32_t y0 : {1 - RAS_FADE_MAX_ROWS, 0}) {
        SCOPED_TRACE(y0);
        std::fill(target.pixels.get(), target.pixels.get() + target.size(), uint8_t(0xEE));
        const RAS_PANE s = source.Pane(x - 1, y0, x, y0 + RAS_FADE_MAX_ROWS - 1);
        const RAS_PANE t = target.Pane(x - 1, y0, x, y0 + RAS_FADE_MAX_ROWS - 1);
        EXPECT_EQ(RAS_pixel_fade(&s, &t, INT32_MAX, 0), RAS_FADE_DONE);
        Bytes want(size_t(kWide), 0xEE);
        want[size_t(x - 1)] = source.at(x - 1, 0);
        want[size_t(x)] = source.at(x, 0);
        EXPECT_EQ(target.Snapshot(), want);
    }
}

TEST(Dissolve, Errors) {
    TestWindow a(3, 3, 5), b(3, 3, 0), empty(0, 3, 0);
    TestWindow tall(1, RAS_FADE_MAX_ROWS + 1, 5);
    const RAS_PANE ok = a.Whole(), target = b.Whole();
    const RAS_PANE no_pixels = empty.Pane(0, 0, 2, 2);
    const RAS_PANE missing = a.Pane(5, 0, 8, 2);
    const RAS_PANE too_tall = tall.Whole();
    const RAS_PANE just_tall_enough = tall.Pane(0, 1, 0, RAS_FADE_MAX_ROWS);
    // 2^31 - 1 columns need 31 bits and 3 rows 2 more.
    const RAS_PANE too_wide = a.Pane(0, 0, INT32_MAX - 1, 2);
    struct Case {
        const char *name;
        const RAS_PANE *source, *target;
        uint32_t state;
        int32_t result;
    } cases[] = {
        {"source without pixels", &no_pixels, &target, 0, RAS_NO_PIXELS},
        {"target without pixels", &ok, &no_pixels, 0, RAS_NO_PIXELS},
        {"source misses its window", &missing, &target, 0, RAS_EMPTY_CLIP},
        {"target misses its window", &ok, &missing, 0, RAS_EMPTY_CLIP},
        {"the source is checked first", &missing, &no_pixels, 0, RAS_EMPTY_CLIP},
        {"source too tall", &too_tall, &target, 0, RAS_FADE_TOO_LARGE},
        {"target too tall", &ok, &too_tall, 0, RAS_FADE_TOO_LARGE},
        {"common area of 33 bits", &too_wide, &too_wide, 0, RAS_FADE_TOO_LARGE},
        // 3 x 3 uses 4 bits: 16 is no state of it, 15 is.
        {"state above the register", &ok, &target, 16, RAS_FADE_BAD_STATE},
        {"largest state", &ok, &target, 15, 0},
        {"4096 rows are taken", &just_tall_enough, &target, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t state = c.state;
        const Bytes before = b.Snapshot();
        EXPECT_EQ(FadeStep(c.source, c.target, 1, &state), c.result);
        if (c.result < 0) {
            EXPECT_EQ(state, c.state);
            EXPECT_EQ(b.Snapshot(), before);
        }
    }
}

// A common area of 524,287 x 4,096 positions needs a register of 32 bits,
// whose states reach 2^31 and would read as negative results: refused, and
// nothing written. One column less needs 31 bits and runs.
TEST(Dissolve, RegistersOfThirtyTwoBitsAreRefused) {
    const int32_t w = (1 << 19) - 1;
    TestWindow src(w, 1), dst(w, 1);
    for (int32_t x = 0; x < w; x++) {
        src.at(x, 0) = uint8_t(1 + x % 255);
    }
    const RAS_PANE s = src.Pane(0, 0, w - 1, 4095), t = dst.Pane(0, 0, w - 1, 4095);
    EXPECT_EQ(RAS_pixel_fade(&s, &t, 1, 0), RAS_FADE_TOO_LARGE);
    EXPECT_EQ(dst.Snapshot(), Bytes(dst.size(), 0));
    const RAS_PANE s31 = src.Pane(0, 0, (1 << 18) - 2, 4095),
                   t31 = dst.Pane(0, 0, (1 << 18) - 2, 4095);
    const int32_t state = RAS_pixel_fade(&s31, &t31, 1, 0);
    EXPECT_GT(state, RAS_FADE_DONE);
    EXPECT_EQ(dst.at(0, 0), src.at(0, 0));
}

// Window fade ----------------------------------------------------------------

// RD14 on the Tseng adapter, in its 256-colour mode.
class WindowFade : public ::testing::Test {
  protected:
    LOADED_MODULE module{};

    void SetUp() override {
        char error[256];
        const std::string path = std::string(MODULE_DIR) + "/RD14.DLL";
        ASSERT_NE(module_load(path.c_str(), &module, error, sizeof error), nullptr) << error;
        RAS_register_driver(module.base);
        ASSERT_TRUE(SimReset("tseng"));
        RAS_init_driver();
    }
    void TearDown() override { module_unload(&module); }

    static void SetColour(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
        const uint8_t rgb[3] = {r, g, b};
        RAS_DAC_write(index, rgb);
    }
    static std::vector<uint8_t> Colour(uint8_t index) {
        uint8_t rgb[3];
        SimDacEntry(index, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }
};

// What a fade did at the ports, in order: each DAC entry written as
// "index:r,g,b" and each wait for retrace (a run of input status reads) as
// "W"; reads count the DAC entries read.
struct PortStory {
    std::vector<std::string> events;
    int32_t reads = 0;
};
PortStory Story(const std::vector<SimAccess> &trace) {
    PortStory story;
    std::string entry;
    int32_t bytes = 0;
    bool waiting = false;
    for (const SimAccess &a : trace) {
        const bool status = a.dir == SimDir::In && a.port == 0x3DA;
        if (status && !waiting) {
            story.events.push_back("W");
        }
        waiting = status || (waiting && a.dir == SimDir::Delay);
        if (a.dir == SimDir::Out && a.port == 0x3C7) {
            story.reads++;
        } else if (a.dir == SimDir::Out && a.port == 0x3C8) {
            entry = std::to_string(a.value) + ":";
            bytes = 0;
        } else if (a.dir == SimDir::Out && a.port == 0x3C9) {
            entry += std::to_string(a.value) + (++bytes < 3 ? "," : "");
            if (bytes == 3) {
                story.events.push_back(entry);
            }
        }
    }
    return story;
}

TEST_F(WindowFade, StepsWritesAndWaits) {
    // Colour 5 is met first, colour 9 second, so 9 is written first in each
    // step. Largest distance 3, accumulators from 1; 2 retraces over 3 steps
    // at 0xAAAA each, from one half: after the first and the third step.
    TestWindow win(4, 2, 5);
    win.at(3, 1) = 9;
    SetColour(5, 0, 0, 0);
    SetColour(9, 2, 0, 0);
    Bytes target(768, 0);
    target[15] = 3, target[16] = 1, target[17] = 2;
    SimClearTrace();
    RAS_window_fade(&win.window, target.data(), 2);
    const PortStory story = Story(SimTrace());
    EXPECT_EQ(story.reads, 2);
    const std::vector<std::string> want = {"9:1,0,0", "5:1,0,1", "W",       "9:1,0,0",
                                           "5:2,1,1", "9:0,0,0", "5:3,1,2", "W"};
    EXPECT_EQ(story.events, want);
}

TEST_F(WindowFade, FourColoursToBlack) {
    // Four colours, the largest component 60: 60 steps of 4 writes, and 30
    // retraces over them.
    TestWindow win(8, 8, 0);
    const uint8_t colours[4] = {3, 40, 41, 200};
    for (int32_t i = 0; i < 64; i++) {
        win.pixels[size_t(i)] = colours[i % 4];
    }
    SetColour(3, 60, 0, 1);
    SetColour(40, 1, 2, 3);
    SetColour(41, 33, 59, 17);
    SetColour(200, 0, 0, 0);
    SetColour(7, 9, 9, 9);
    const Bytes black(768, 0);
    const uint64_t writes = SimDacWrites(), waits = SimRetraceWaits();
    RAS_window_fade(&win.window, black.data(), 30);
    EXPECT_EQ(SimDacWrites() - writes, 240u);
    EXPECT_EQ(SimRetraceWaits() - waits, 30u);
    for (const uint8_t c : colours) {
        EXPECT_EQ(Colour(c), (std::vector<uint8_t>{0, 0, 0})) << "colour " << int(c);
    }
    EXPECT_EQ(Colour(7), (std::vector<uint8_t>{9, 9, 9})) << "an unused colour changed";
}

TEST_F(WindowFade, ConsecutiveFadesEndOnTheirTargets) {
    TestWindow win(16, 1, 0);
    for (int32_t x = 0; x < 16; x++) {
        win.at(x, 0) = uint8_t(x * 3);
        SetColour(uint8_t(x * 3), uint8_t(x), uint8_t(63 - x), uint8_t(x * 2));
    }
    Bytes first(768, 0), second(768, 0);
    for (int32_t i = 0; i < 768; i++) {
        // Largest distances of over 40 for the first fade, at most 16 for the
        // second.
        first[size_t(i)] = uint8_t(20 + i % 21);
        second[size_t(i)] = uint8_t(30 + i % 7);
    }
    for (const Bytes *target : {&first, &second}) {
        RAS_window_fade(&win.window, target->data(), 5);
        for (int32_t x = 0; x < 16; x++) {
            const size_t c = size_t(x * 3);
            EXPECT_EQ(Colour(uint8_t(c)),
                      (std::vector<uint8_t>{(*target)[3 * c], (*target)[3 * c + 1],
                                            (*target)[3 * c + 2]}))
                << "colour " << c;
        }
    }
}

TEST_F(WindowFade, NothingToFade) {
    // Colours already at the target only read; a window without pixels does
    // not reach the driver at all.
    TestWindow win(5, 5, 12);
    win.at(4, 4) = 13;
    SetColour(12, 1, 2, 3);
    SetColour(13, 4, 5, 6);
    Bytes target(768, 0);
    std::memcpy(&target[36], "\x01\x02\x03\x04\x05\x06", 6);
    const RAS_WINDOW no_columns{win.window.buffer, -1, 4, nullptr, nullptr};
    const RAS_WINDOW no_rows{win.window.buffer, 4, -1, nullptr, nullptr};
    struct Case {
        const char *name;
        const RAS_WINDOW *window;
        int32_t reads;
    } cases[] = {
        {"already faded", &win.window, 2},
        {"no columns", &no_columns, 0},
        {"no rows", &no_rows, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimClearTrace();
        const uint64_t writes = SimDacWrites(), waits = SimRetraceWaits();
        RAS_window_fade(c.window, target.data(), 100);
        EXPECT_EQ(Story(SimTrace()).reads, c.reads);
        EXPECT_EQ(SimDacWrites(), writes);
        EXPECT_EQ(SimRetraceWaits(), waits);
        if (c.reads == 0) {
            EXPECT_TRUE(SimTrace().empty());
        }
    }
}

TEST_F(WindowFade, WaitsPerStep) {
    // One colour one level away from its target: a single step. A step time
    // of 32,768 retraces or more is cut to 32,767; no time waits for none.
    TestWindow win(1, 1, 1);
    Bytes target(768, 0);
    target[3] = 1;
    struct Case {
        int32_t duration;
        uint64_t waits;
    } cases[] = {{1, 1}, {32767, 32767}, {65535, 32767}, {INT32_MAX, 32767}, {0, 0}, {-8, 0}};
    SimSetTracing(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.duration);
        SetColour(1, 0, 0, 0);
        const uint64_t waits = SimRetraceWaits();
        RAS_window_fade(&win.window, target.data(), c.duration);
        EXPECT_EQ(SimRetraceWaits() - waits, c.waits);
        EXPECT_EQ(Colour(1), (std::vector<uint8_t>{1, 0, 0}));
    }
}

} // namespace
