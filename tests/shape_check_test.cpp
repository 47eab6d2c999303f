// Tests of the check that a shape table from outside must pass before it is
// drawn or queried. Tables are handed over in heap blocks of exactly their
// length, so that AddressSanitizer reports a read beyond the stated end.
#include "raster.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

namespace {

// A colour record of n items (index i, red, green, blue = i % 64).
Bytes MakeColors(uint32_t n) {
    Bytes items(4 * size_t(n));
    for (uint32_t i = 0; i < n; i++) {
        uint8_t *item = items.data() + 4 * size_t(i);
        item[0] = uint8_t(i);
        item[1] = item[2] = item[3] = uint8_t(i % 64);
    }
    return ColourRecord(items);
}

// The shape table of the blocks and entries, with end[i] set to the length
// that entry i needs: the offset table and both of its blocks.
Bytes MeasuredTable(const std::vector<Bytes> &blocks,
                    const std::vector<std::pair<int, int>> &entries, std::vector<size_t> *end) {
    const std::vector<uint32_t> at = BlockOffsets(blocks, entries.size());
    for (auto [shape, colors] : entries) {
        size_t need = std::max(8 + 8 * entries.size(),
                               size_t(at[size_t(shape)]) + blocks[size_t(shape)].size());
        if (colors >= 0) {
            need = std::max(need, size_t(at[size_t(colors)]) + blocks[size_t(colors)].size());
        }
        end->push_back(need);
    }
    return ShapeTable(blocks, entries);
}

// The first length bytes of a table in a heap block of exactly that size.
struct HeapTable {
    std::unique_ptr<uint8_t[]> data;
    int32_t length;
    HeapTable(const Bytes &b, size_t n) : data(HeapCopy(b, n)), length(int32_t(n)) {}
    explicit HeapTable(const Bytes &b) : HeapTable(b, b.size()) {}
    int32_t Check(int32_t n) const { return RAS_shape_check(data.get(), length, n); }
    // What RAS_shape_fault finds for all parts; its result must be the
    // check's, and must agree with the fault code.
    RAS_SHAPE_FAULT Fault(int32_t n) const {
        RAS_SHAPE_FAULT f;
        const int32_t result = RAS_shape_fault(data.get(), length, n, RAS_CHECK_ALL, &f);
        EXPECT_EQ(result, Check(n));
        EXPECT_EQ(result, f.code == RAS_SHAPE_SOUND ? 0 : RAS_BAD_IMAGE);
        return f;
    }
};

// Shapes cut by the encoder out of pictures with long runs, literals and
// gaps, so that rows hold packets of every kind at their limits; the last
// picture is all transparent and gives an empty shape.
std::vector<Bytes> EncodedShapes() {
    std::vector<Bytes> shapes;
    uint32_t rng = 0x5CA7C4EC;
    const int32_t sizes[][2] = {{1, 1}, {7, 3}, {300, 2}, {700, 4}, {41, 9}, {520, 1}, {6, 6}};
    for (auto [w, h] : sizes) {
        TestWindow pic(w, h);
        const bool empty = w == 6;
        for (size_t i = 0; i < pic.size();) {
            const size_t n = std::min<size_t>(pic.size() - i, 1 + XorShift32(rng) % 400);
            const uint32_t kind = empty ? 0 : XorShift32(rng) % 3;
            for (size_t k = 0; k < n; k++, i++) {
                pic.pixels[i] = kind == 0 ? 0 : kind == 1 ? 9 : uint8_t(1 + (i % 7));
            }
        }
        shapes.push_back(ScanShape(pic.Whole(), 0, w / 2, -h));
    }
    return shapes;
}

// A table of the encoded shapes with colour records of 1 and 256 items,
// some shared by several entries, and repeated shapes. end[i] as above.
Bytes GoodTable(std::vector<size_t> *end) {
    std::vector<Bytes> blocks = EncodedShapes();
    const int shapes = int(blocks.size());
    blocks.push_back(MakeColors(1));
    blocks.push_back(MakeColors(256));
    const int one = shapes, all = shapes + 1;
    std::vector<std::pair<int, int>> entries;
    for (int i = 0; i < shapes; i++) {
        entries.push_back({i, i % 3 == 0 ? -1 : i % 3 == 1 ? one : all});
    }
    entries.push_back({2, all});
    entries.push_back({shapes - 1, -1});
    return MeasuredTable(blocks, entries, end);
}

TEST(ShapeCheck, AcceptsEveryEntryOfGoodTables) {
    std::vector<size_t> end;
    const HeapTable table(GoodTable(&end));
    const int32_t count = int32_t(RAS_shape_count(table.data.get()));
    ASSERT_EQ(count, int32_t(end.size()));
    for (int32_t n = 0; n < count; n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(table.Check(n), 0);
    }
    // One entry alone, its shape last in the table, with nothing to spare.
    const Bytes shape = EncodedShapes()[3];
    EXPECT_EQ(HeapTable(ShapeTable({shape}, {{0, -1}})).Check(0), 0);
}

TEST(ShapeCheck, EveryTruncationRefusesExactlyTheEntriesItCuts) {
    // Each entry passes as long as the offset table and its own shape and
    // colour record lie inside the length; one byte less and it is refused.
    std::vector<size_t> end;
    const Bytes good = GoodTable(&end);
    for (size_t length = 0; length <= good.size(); length++) {
        const HeapTable table(good, length);
        for (int32_t n = 0; n < int32_t(end.size()); n++) {
            const int32_t want = length >= end[size_t(n)] ? 0 : RAS_BAD_IMAGE;
            ASSERT_EQ(table.Check(n), want) << "entry " << n << ", length " << length;
        }
    }
}

TEST(ShapeCheck, RefusesBadCountsOffsetsAndColourRecords) {
    // Entry 0: a shape with a 2-item colour record; entry 1: an empty
    // shape, stored last, so that it ends exactly at the table's end.
    const Bytes shape = ShapeRecord(0, 0, 1, 0, {4, 7, 0});
    const Bytes empty = ShapeRecord(INT32_MAX, INT32_MAX, -INT32_MAX, -INT32_MAX, {});
    const Bytes good = ShapeTable({shape, MakeColors(2), empty}, {{0, 1}, {2, -1}});
    const uint32_t length = uint32_t(good.size());
    const uint32_t colors_at = 8 + 16 + uint32_t(shape.size());
    // As many items as the bytes from the colour record to the end can hold.
    const uint32_t spare_items = (length - colors_at - 4) / 4;
    // Rows read on beyond the shape end at the empty shape's min_x, whose
    // first byte, 0xFF, is a literal longer than the table.
    const uint32_t junk = colors_at + 12 + 8;
    ASSERT_EQ(HeapTable(good).Check(0), 0);
    ASSERT_EQ(HeapTable(good).Check(1), 0);

    struct Case {
        const char *name;
        size_t field; // offset of a 32-bit field to change, 0 for none
        uint32_t value;
        int32_t n;
        int32_t result;
        int32_t fault; // what RAS_shape_fault finds
        uint32_t at;   // and where
    } cases[] = {
        {"n equal to count", 0, 0, 2, RAS_BAD_IMAGE, RAS_SHAPE_NO_ENTRY, 0},
        {"n of -1", 0, 0, -1, RAS_BAD_IMAGE, RAS_SHAPE_NO_ENTRY, 0},
        {"n of INT32_MIN", 0, 0, INT32_MIN, RAS_BAD_IMAGE, RAS_SHAPE_NO_ENTRY, 0},
        {"n of INT32_MAX", 0, 0, INT32_MAX, RAS_BAD_IMAGE, RAS_SHAPE_NO_ENTRY, 0},
        {"count of 0", 4, 0, 0, RAS_BAD_IMAGE, RAS_SHAPE_NO_ENTRY, 0},
        {"offset table one entry too long", 4, (length - 8) / 8 + 1, 0, RAS_BAD_IMAGE,
         RAS_SHAPE_OFFSETS_PAST_END, 8},
        {"offset table as long as it can be", 4, (length - 8) / 8, 0, 0, RAS_SHAPE_SOUND, 0},
        {"count of 2^32 - 1", 4, 0xFFFFFFFF, 0, RAS_BAD_IMAGE, RAS_SHAPE_OFFSETS_PAST_END, 8},
        {"count of 2^29", 4, 0x20000000, 0, RAS_BAD_IMAGE, RAS_SHAPE_OFFSETS_PAST_END, 8},
        {"shape offset at the end", 16, length, 1, RAS_BAD_IMAGE, RAS_SHAPE_HEADER_PAST_END,
         length},
        {"shape header one byte short", 16, length - 23, 1, RAS_BAD_IMAGE,
         RAS_SHAPE_HEADER_PAST_END, length - 23},
        {"shape header just inside", 16, length - 24, 1, 0, RAS_SHAPE_SOUND, 0},
        {"shape offset wrapping around", 8, 0xFFFFFFF8, 0, RAS_BAD_IMAGE, RAS_SHAPE_HEADER_PAST_END,
         0xFFFFFFF8},
        {"colour record at the end", 12, length, 0, RAS_BAD_IMAGE, RAS_SHAPE_RECORD_PAST_END,
         length},
        {"colour count one byte short", 12, length - 3, 0, RAS_BAD_IMAGE, RAS_SHAPE_RECORD_PAST_END,
         length - 3},
        {"colour offset wrapping around", 12, 0xFFFFFFFC, 0, RAS_BAD_IMAGE,
         RAS_SHAPE_RECORD_PAST_END, 0xFFFFFFFC},
        {"colour items one past the end", colors_at, spare_items + 1, 0, RAS_BAD_IMAGE,
         RAS_SHAPE_ITEMS_PAST_END, colors_at},
        {"colour items up to the end", colors_at, spare_items, 0, 0, RAS_SHAPE_SOUND, 0},
        {"257 colour items", colors_at, 257, 0, RAS_BAD_IMAGE, RAS_SHAPE_TOO_MANY_COLORS,
         colors_at},
        {"colour count of 2^30", colors_at, 0x40000000, 0, RAS_BAD_IMAGE, RAS_SHAPE_TOO_MANY_COLORS,
         colors_at},
        {"rows running past the end", 24 + 20, 40, 0, RAS_BAD_IMAGE, RAS_SHAPE_ROW_PAST_END, junk},
        {"2^31 + 1 rows", 24 + 12, uint32_t(INT32_MIN), 0, RAS_BAD_IMAGE, RAS_SHAPE_ROW_PAST_END,
         junk},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Bytes bad = good;
        if (k.field) {
            PutLE32(bad.data() + k.field, k.value);
        }
        const HeapTable table(bad);
        EXPECT_EQ(table.Check(k.n), k.result);
        const RAS_SHAPE_FAULT f = table.Fault(k.n);
        EXPECT_EQ(f.code, k.fault);
        EXPECT_EQ(f.at, k.at);
    }
    const HeapTable table(good);
    EXPECT_EQ(RAS_shape_check(table.data.get(), -1, 0), RAS_BAD_IMAGE);
    EXPECT_EQ(RAS_shape_check(table.data.get(), INT32_MIN, 0), RAS_BAD_IMAGE);
    EXPECT_EQ(table.Fault(0).code, RAS_SHAPE_SOUND);
    EXPECT_EQ(HeapTable(good, 7).Fault(0).code, RAS_SHAPE_SHORT_TABLE);
    // The counts at fault are told.
    Bytes many = good;
    PutLE32(many.data() + colors_at, 257);
    EXPECT_EQ(HeapTable(many).Fault(0).count, 257u);
    PutLE32(many.data() + 4, 0x20000000);
    EXPECT_EQ(HeapTable(many).Fault(0).count, 0x20000000u);
    // A record of 256 colours is the largest, even when more are stored.
    EXPECT_EQ(HeapTable(ShapeTable({shape, MakeColors(256)}, {{0, 1}})).Check(0), 0);
    EXPECT_EQ(HeapTable(ShapeTable({shape, MakeColors(257)}, {{0, 1}})).Check(0), RAS_BAD_IMAGE);
}

TEST(ShapeCheck, RowsMustStayInsideTheBoxAndEndInTheTable) {
    const int32_t outside = RAS_SHAPE_ROW_OUTSIDE_BOX, past_end = RAS_SHAPE_ROW_PAST_END;
    // Shapes 4 pixels wide, stored last in their table.
    struct Case {
        const char *name;
        int32_t height;
        Bytes rows;
        int32_t result;
        int32_t fault; // what RAS_shape_fault finds: the fault, the row, and
        int32_t row;   // the packet at fault as an offset from the first row
        uint32_t at;
    } cases[] = {
        {"run filling the box", 1, {8, 5, 0}, 0, RAS_SHAPE_SOUND, -1, 0},
        {"run one too long", 1, {10, 5, 0}, RAS_BAD_IMAGE, outside, 0, 0},
        {"literal filling the box", 1, {9, 1, 2, 3, 4, 0}, 0, RAS_SHAPE_SOUND, -1, 0},
        {"literal one too long", 1, {11, 1, 2, 3, 4, 5, 0}, RAS_BAD_IMAGE, outside, 0, 0},
        {"skip to the box's end", 1, {1, 4, 0}, 0, RAS_SHAPE_SOUND, -1, 0},
        {"skip beyond the box", 1, {1, 5, 0}, RAS_BAD_IMAGE, outside, 0, 0},
        {"skip then literal to the end", 1, {1, 2, 5, 1, 2, 0}, 0, RAS_SHAPE_SOUND, -1, 0},
        {"skip then literal beyond", 1, {1, 3, 5, 1, 2, 0}, RAS_BAD_IMAGE, outside, 0, 2},
        {"packets adding up beyond", 1, {4, 1, 4, 2, 3, 3, 0}, RAS_BAD_IMAGE, outside, 0, 4},
        {"longest skip in a short box", 1, {1, 255, 0}, RAS_BAD_IMAGE, outside, 0, 0},
        {"empty rows", 3, {0, 0, 0}, 0, RAS_SHAPE_SOUND, -1, 0},
        {"second row too long", 2, {8, 5, 0, 10, 5, 0}, RAS_BAD_IMAGE, outside, 1, 3},
        {"end byte missing", 1, {8, 5}, RAS_BAD_IMAGE, past_end, 0, 2},
        {"last row missing", 3, {8, 5, 0, 0}, RAS_BAD_IMAGE, past_end, 2, 4},
        {"literal bytes past the end", 1, {9, 1, 2}, RAS_BAD_IMAGE, past_end, 0, 0},
        {"skip count past the end", 1, {1}, RAS_BAD_IMAGE, past_end, 0, 0},
        {"run colour past the end", 1, {8}, RAS_BAD_IMAGE, past_end, 0, 0},
        {"no rows at all", 1, {}, RAS_BAD_IMAGE, past_end, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const Bytes bytes = ShapeTable({ShapeRecord(-1, -1, 2, k.height - 2, k.rows)}, {{0, -1}});
        const HeapTable table(bytes);
        EXPECT_EQ(table.Check(0), k.result);
        const RAS_SHAPE_FAULT f = table.Fault(0);
        EXPECT_EQ(f.code, k.fault);
        EXPECT_EQ(f.row, k.row);
        if (k.fault != RAS_SHAPE_SOUND) {
            EXPECT_EQ(f.at, 16 + 24 + k.at);
        }
    }
}

TEST(ShapeCheck, FaultsComeInOrderAndOnlyFromThePartsAsked) {
    // Entry 0: a row one pixel too long and a colour record of 257 items;
    // entry 1: the same shape with its header cut by the table's end.
    const Bytes shape = ShapeRecord(0, 0, 1, 0, {6, 7, 0});
    Bytes bytes = ShapeTable({shape, MakeColors(257)}, {{0, 1}, {0, -1}});
    const HeapTable table(bytes);
    const auto fault = [&](int32_t n, int32_t parts) {
        RAS_SHAPE_FAULT f;
        const int32_t result = RAS_shape_fault(table.data.get(), table.length, n, parts, &f);
        EXPECT_EQ(result, f.code == RAS_SHAPE_SOUND ? 0 : RAS_BAD_IMAGE);
        return f.code;
    };
    EXPECT_EQ(fault(0, RAS_CHECK_ALL), RAS_SHAPE_TOO_MANY_COLORS);
    EXPECT_EQ(fault(0, RAS_CHECK_COLORS), RAS_SHAPE_TOO_MANY_COLORS);
    EXPECT_EQ(fault(0, RAS_CHECK_ROWS), RAS_SHAPE_ROW_OUTSIDE_BOX);
    EXPECT_EQ(fault(0, 0), RAS_SHAPE_SOUND);
    EXPECT_EQ(fault(1, RAS_CHECK_COLORS), RAS_SHAPE_SOUND);

    // The header comes before the colour record, whatever the parts.
    PutLE32(bytes.data() + 8, uint32_t(bytes.size()) - 4);
    const HeapTable cut(bytes);
    RAS_SHAPE_FAULT f;
    for (int32_t parts : {0, RAS_CHECK_ROWS, RAS_CHECK_COLORS, RAS_CHECK_ALL}) {
        EXPECT_EQ(RAS_shape_fault(cut.data.get(), cut.length, 0, parts, &f), RAS_BAD_IMAGE);
        EXPECT_EQ(f.code, RAS_SHAPE_HEADER_PAST_END) << parts;
    }
}

TEST(ShapeCheck, AcceptsEmptyShapesWithoutRows) {
    // A header that says there are no rows needs none, whatever follows;
    // drawing such a shape reads no rows and draws nothing.
    const Bytes shapes[] = {
        ShapeRecord(INT32_MAX, INT32_MAX, -INT32_MAX, -INT32_MAX, {}),
        ShapeRecord(0, 0, 3, -1, {}),
        ShapeRecord(0, 0, -1, 5, {}),
        ShapeRecord(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, {}),
    };
    TestWindow win(4, 4, 0x11);
    const RAS_PANE pane = win.Whole();
    for (const Bytes &shape : shapes) {
        const HeapTable table(ShapeTable({shape}, {{0, -1}}));
        EXPECT_EQ(table.Check(0), 0);
        EXPECT_EQ(RAS_shape_draw(&pane, table.data.get(), 0, 1, 1), RAS_EMPTY_SHAPE);
    }
    EXPECT_EQ(win.Snapshot(), Bytes(16, 0x11));
}

} // namespace
