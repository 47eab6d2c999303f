// The bundled examples: docs/celcut.md shows the response files as they are,
// and the example animations that the build writes compile into the table
// that docs/celcut.md describes.
#include "byte_order.h"
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Text(const std::string &path) {
    const Bytes b = ReadFile(path);
    return std::string(b.begin(), b.end());
}

TEST(Examples, DocsShowEachResponseFileAsItIs) {
    const std::string doc = Text(CELCUT_DOC_PATH);
    for (const char *name : {"sprites.rsp", "animation.rsp"}) {
        const std::string rsp = Text(std::string(EXAMPLES_DIR) + "/" + name);
        ASSERT_FALSE(rsp.empty()) << name;
        EXPECT_NE(doc.find("```\n" + rsp + "```\n"), std::string::npos)
            << "docs/celcut.md does not show examples/" << name << " as it is";
    }
}

// The shapes that entries first..first + count - 1 must hold: the
// rectangle cut from frames frame..frame + count - 1 of the animation, each
// decoded from the start.
std::vector<Bytes> CutFrames(const Bytes &file, int32_t frame, int32_t count, int32_t x0,
                             int32_t y0, int32_t x1, int32_t y1, int32_t hot_x, int32_t hot_y) {
    const int32_t width = GetLE16(file.data() + 8), height = GetLE16(file.data() + 10);
    Bytes image = file;
    Bytes pixels(size_t(width) * size_t(height), 0);
    uint8_t palette[768] = {};
    RAS_WINDOW w{pixels.data(), width - 1, height - 1, nullptr, nullptr};
    RAS_PANE whole{&w, 0, 0, width - 1, height - 1};
    FLIC_STATE state{image.data(), nullptr, nullptr, int32_t(image.size())};
    std::vector<Bytes> shapes;
    for (int32_t i = 1; i < frame + count; i++) {
        EXPECT_GE(FLIC_frame_draw(&whole, &state, palette), 0) << "frame " << i;
        if (i >= frame) {
            const RAS_PANE cut{&w, x0, y0, x1, y1};
            Bytes s(size_t(RAS_shape_scan(&cut, 0, hot_x, hot_y, nullptr)));
            RAS_shape_scan(&cut, 0, hot_x, hot_y, s.data());
            shapes.push_back(s);
        }
    }
    return shapes;
}

TEST(Examples, AnimationFramesCompileIntoThreePaletteGroups) {
    const std::string built = EXAMPLES_BUILD_DIR;
    TempDir dir;
    for (const char *name : {"ball.fli", "ball.flc", "animation.rsp"}) {
        WriteFile(dir / name, ReadFile(built + "/" + name));
    }
    const RunResult r = ::Run({CELCUT_PATH, "animation.rsp", "animation.shp"}, dir.path);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(r.out.ends_with("Finished: 13 shape(s) written to 13 entry(s) in "
                                "'animation.shp'          \n"))
        << r.out;

    const Bytes table = ReadFile(dir / "animation.shp");
    ASSERT_EQ(RAS_shape_count(table.data()), 13u);
    std::vector<Bytes> expected = CutFrames(ReadFile(dir / "ball.fli"), 1, 8, 0, 12, 47, 25, 8, 7);
    for (const Bytes &s : CutFrames(ReadFile(dir / "ball.flc"), 3, 4, 0, 12, 47, 25, 8, 7)) {
        expected.push_back(s);
    }
    expected.push_back(CutFrames(ReadFile(dir / "ball.flc"), 1, 1, 0, 0, 47, 31, 0, 0)[0]);
    for (int32_t n = 0; n < 13; n++) {
        ASSERT_EQ(RAS_shape_check(table.data(), int32_t(table.size()), n), 0) << n;
        const uint32_t at = GetLE32(table.data() + 8 + 8 * n);
        const Bytes &want = expected[size_t(n)];
        ASSERT_LE(at + want.size(), table.size()) << n;
        EXPECT_EQ(Bytes(table.begin() + at, table.begin() + at + want.size()), want)
            << "entry " << n;
    }

    // The red ball of the FLI and of the FLC's first four frames is one
    // group, the blue ball of frames 5 and 6 another; the last line starts
    // over in red, a third group, and keeps the floor's colours too.
    auto record = [&](int32_t n) { return GetLE32(table.data() + 12 + 8 * n); };
    EXPECT_NE(record(0), 0u);
    for (int32_t n = 1; n < 10; n++) {
        EXPECT_EQ(record(n), record(0)) << n;
    }
    EXPECT_NE(record(10), 0u);
    EXPECT_NE(record(10), record(0));
    EXPECT_EQ(record(11), record(10));
    EXPECT_NE(record(12), 0u);
    EXPECT_NE(record(12), record(10));
    EXPECT_EQ(RAS_shape_colors(table.data(), 12, nullptr), 4); // and the floor's two
    EXPECT_EQ(RAS_shape_colors(table.data(), 0, nullptr), 2);  // ball and shine
    uint8_t items[8];
    ASSERT_EQ(RAS_shape_colors(table.data(), 10, items), 2);
    EXPECT_EQ(items[0], 1); // the ball's colour, now blue
    EXPECT_GT(items[3], items[1]);
}

} // namespace
