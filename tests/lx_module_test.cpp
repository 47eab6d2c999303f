// Tests of the DOS module files: an image written by lx_write is placed by
// the LX reader at another address with every fix-up set, and files that
// are damaged or not modules are refused with their reason before the
// destination is touched past its object.
#include "byte_order.h"
#include "lx_module.h"
#include "lx_write.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kLinkBase = 0x10000;
constexpr uint32_t kLoaded = 2 * 4096 + 700;  // three pages, the last one short
constexpr uint32_t kVirtual = kLoaded + 6000; // bss past the last page
constexpr uint32_t kAddress = 0x00A53000;

// A small module image: slot 0 and a few more slots, zeros to 0x400, the
// tag and text, then bytes of a pattern. Fix-ups: the slots, a field that
// ends exactly at the first page's end, one across the second page's end,
// one into the bss and one at the object's end.
LX_IMAGE TestImage() {
    LX_IMAGE image;
    image.name = "RD99";
    image.base = kLinkBase;
    image.virtual_size = kVirtual;
    image.bytes.assign(kLoaded, 0);
    for (uint32_t i = 0x500; i < kLoaded; i++) {
        image.bytes[i] = uint8_t(i * 7 + (i >> 8));
    }
    std::memcpy(&image.bytes[0x400], "00.1RD99 test module\x1A", 22);
    image.fixups = {{0, 0x500},
                    {4, 0x620},
                    {48, 0x1234},
                    {4092, 0x0FFC},
                    {2 * 4096 - 2, 0x40},
                    {kLoaded - 8, kLoaded + 100},
                    {kLoaded - 4, kVirtual}};
    for (const LX_FIXUP &f : image.fixups) {
        PutLE32(&image.bytes[f.source], kLinkBase + f.target);
    }
    return image;
}

Bytes Write(const LX_IMAGE &image) {
    Bytes file;
    std::string error;
    EXPECT_TRUE(lx_write(image, file, error)) << error;
    return file;
}

// Places file at address into a buffer of exactly dest_size bytes filled
// with 0xCC; returns the reason of a refusal, or "" and the buffer.
std::string Place(const Bytes &file, Bytes &dest, uint32_t dest_size = kVirtual,
                  uint32_t address = kAddress) {
    dest.assign(dest_size, 0xCC);
    char error[256] = "";
    const int32_t rc = lx_module_place(file.data(), uint32_t(file.size()), dest.data(), dest_size,
                                       address, error, sizeof error);
    EXPECT_EQ(rc == 0, error[0] == 0) << error;
    return error;
}

TEST(LxModule, PlacesTheImageWithEveryFixupSetAndTheBssZeroed) {
    const LX_IMAGE image = TestImage();
    const Bytes file = Write(image);
    char error[128] = "";
    EXPECT_EQ(lx_module_size(file.data(), uint32_t(file.size()), error, sizeof error),
              int32_t(kVirtual))
        << error;

    // A destination larger than the object: the bytes past it stay as they
    // were.
    Bytes dest;
    ASSERT_EQ(Place(file, dest, kVirtual + 64), "");
    Bytes expected(kVirtual + 64, 0xCC);
    std::copy(image.bytes.begin(), image.bytes.end(), expected.begin());
    std::fill(expected.begin() + kLoaded, expected.begin() + kVirtual, 0);
    for (const LX_FIXUP &f : image.fixups) {
        PutLE32(&expected[f.source], kAddress + f.target);
    }
    for (uint32_t i = 0; i < expected.size(); i++) {
        ASSERT_EQ(dest[i], expected[i]) << "at object offset " << i;
    }

    // At another address every fix-up moves with it.
    Bytes again;
    ASSERT_EQ(Place(file, again, kVirtual, kAddress + 0x7000), "");
    for (const LX_FIXUP &f : image.fixups) {
        EXPECT_EQ(GetLE32(&again[f.source]), kAddress + 0x7000 + f.target) << f.source;
    }
}

// The field across the second page's end is listed in both pages, in the
// second with a negative source offset; each page's records alone set the
// bytes in that page, as any LX loader applies them page by page.
TEST(LxModule, FieldAcrossAPageEndIsListedInBothPages) {
    const Bytes file = Write(TestImage());
    const uint32_t pages = GetLE32(&file[0x68]);
    const uint32_t records = GetLE32(&file[0x6C]);
    auto page_records = [&](uint32_t page) {
        std::vector<int16_t> sources;
        for (uint32_t r = GetLE32(&file[pages + page * 4]);
             r < GetLE32(&file[pages + page * 4 + 4]); r += kLxFixupRecordSize) {
            sources.push_back(int16_t(GetLE16(&file[records + r + 2])));
        }
        return sources;
    };
    EXPECT_EQ(page_records(0), (std::vector<int16_t>{0, 4, 48, 4092}));
    EXPECT_EQ(page_records(1), (std::vector<int16_t>{4094}));
    EXPECT_EQ(page_records(2), (std::vector<int16_t>{-2, 692, 696}));
    EXPECT_EQ(GetLE32(&file[0x14]), 3u);
    // The resident name: length, name, ordinal 0, end of table.
    const uint32_t names = GetLE32(&file[0x58]);
    EXPECT_EQ(Bytes(file.begin() + names, file.begin() + names + 8),
              (Bytes{4, 'R', 'D', '9', '9', 0, 0, 0}));
}

// Each damage to a valid file, and each unusable destination, is refused
// with its reason. A file fault is found by lx_module_size too.
TEST(LxModule, RefusesDamagedFilesAndUnusableDestinations) {
    const Bytes good = Write(TestImage());
    const uint32_t object = GetLE32(&good[0x40]);
    const uint32_t page_table = GetLE32(&good[0x48]);
    const uint32_t fixup_pages = GetLE32(&good[0x68]);
    const uint32_t first_record = GetLE32(&good[0x6C]);
    const uint32_t last_record =
        first_record + GetLE32(&good[fixup_pages + 12]) - kLxFixupRecordSize;
    auto set32 = [](uint32_t at, uint32_t v) { return [=](Bytes &f) { PutLE32(&f[at], v); }; };
    auto set16 = [](uint32_t at, uint32_t v) { return [=](Bytes &f) { PutLE16(&f[at], v); }; };
    auto set8 = [](uint32_t at, uint8_t v) { return [=](Bytes &f) { f[at] = v; }; };
    struct Case {
        const char *what;
        std::function<void(Bytes &)> damage;
        const char *reason;
    };
    const Case cases[] = {
        {"short file", [](Bytes &f) { f.resize(0x80); }, "too small for an LX header"},
        {"MZ signature", set8(0, 'M'), "not an LX module file"},
        {"big-endian", set8(2, 1), "little-endian"},
        {"286 code", set16(0x08, 1), "32-bit x86"},
        {"program module", set32(0x10, 0), "not a library module"},
        {"512-byte pages", set32(0x28, 512), "page size"},
        {"two objects", set32(0x44, 2), "exactly one object"},
        {"an import", set32(0x74, 1), "imports"},
        {"object table past the end", set32(0x40, uint32_t(good.size()) - 8),
         "object table lies outside"},
        {"object of size 0", set32(object, 0), "size is 0"},
        {"object of 32 MB", set32(object, 0x2000000), "larger than 16 MB"},
        {"data-only object", set32(object + 8, 0x2003), "readable, executable"},
        {"object smaller than its pages", set32(object, 4096), "more pages than its size"},
        {"page table index 2", set32(object + 12, 2), "first page table entry"},
        {"module page count", set32(0x14, 2), "page count is not"},
        {"page table past the end", set32(0x48, uint32_t(good.size()) - 16),
         "object page table lies outside"},
        {"page data past the end", set32(page_table + 8, 0x100000), "page's data lies outside"},
        {"iterated page", set16(page_table + 6, 1), "kind the loader does not read"},
        {"page of 5000 bytes", set16(page_table + 4, 5000), "more bytes than its place"},
        {"fix-up page table past the end", set32(0x68, uint32_t(good.size()) - 8),
         "fix-up page table lies outside"},
        {"fix-up table backwards", set32(fixup_pages + 8, 0), "runs backwards"},
        {"fix-up records past the end", set32(0x6C, uint32_t(good.size()) - 9),
         "fix-up records lie outside"},
        {"half a record", set32(fixup_pages + 4, 4 * kLxFixupRecordSize + 1), "end on a record"},
        {"16-bit source", set8(first_record, 0x05), "kind the loader does not apply"},
        {"additive fix-up", set8(first_record + 1, 0x14), "kind the loader does not apply"},
        {"object 2", set8(first_record + 4, 2), "kind the loader does not apply"},
        {"target past the object", set32(first_record + 5, kVirtual + 1), "target lies outside"},
        {"source before its page", set16(first_record + 2, 0xFFFC), "outside its page"},
        {"field before the object", set16(first_record + 2, 0xFFFE), "outside the object"},
        {"field across the last page", set16(last_record + 2, 4094), "past the object's last page"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = good;
        c.damage(file);
        Bytes dest;
        const std::string reason = Place(file, dest);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        char error[256] = "";
        EXPECT_EQ(lx_module_size(file.data(), uint32_t(file.size()), error, sizeof error), -1);
        EXPECT_EQ(reason, error);
    }

    Bytes dest;
    EXPECT_NE(Place(good, dest, kVirtual - 1).find("destination is smaller"), std::string::npos);
    EXPECT_NE(Place(good, dest, kVirtual, kAddress + 16).find("4 KB boundary"), std::string::npos);
    EXPECT_NE(Place(good, dest, kVirtual, 0xFFFFF000).find("beyond 4 GB"), std::string::npos);
    // An object of whole pages that would end exactly at 4 GB: its end,
    // which its last fix-up names, has no 32-bit address.
    LX_IMAGE pages = TestImage();
    pages.virtual_size = 4 * 4096;
    LX_FIXUP &to_end = pages.fixups.back();
    to_end.target = pages.virtual_size;
    PutLE32(&pages.bytes[to_end.source], kLinkBase + to_end.target);
    const Bytes pages_file = Write(pages);
    EXPECT_NE(Place(pages_file, dest, pages.virtual_size, 0xFFFFC000).find("at or beyond 4 GB"),
              std::string::npos);
    EXPECT_EQ(Place(pages_file, dest, pages.virtual_size, 0xFFFF8000), "");
    EXPECT_EQ(GetLE32(&dest[to_end.source]), 0xFFFFC000u);
    EXPECT_EQ(lx_module_place(good.data(), uint32_t(good.size()), nullptr, kVirtual, kAddress,
                              nullptr, 0),
              -1);
    // A reason cut to the caller's buffer stays terminated.
    char small[8];
    EXPECT_EQ(lx_module_size(good.data(), 0x10, small, sizeof small), -1);
    EXPECT_STREQ(small, "the fil");
}

// A file can be well formed and still not hold a module image; the head
// is checked after placing, on the image with its fix-ups set.
TEST(LxModule, RefusesAnImageWithoutAModuleHead) {
    struct Case {
        const char *what;
        std::function<void(LX_IMAGE &)> change;
        const char *reason;
    };
    const Case cases[] = {
        {"slot 0 empty",
         [](LX_IMAGE &m) {
             m.fixups.erase(m.fixups.begin());
             PutLE32(&m.bytes[0], 0);
         },
         "slot 0 of the image is empty"},
        {"data after the slots", [](LX_IMAGE &m) { m.bytes[0x100] = 1; }, "between its slot table"},
        {"no tag", [](LX_IMAGE &m) { m.bytes[0x401] = '1'; }, "no version tag"},
        {"no end mark",
         [](LX_IMAGE &m) {
             for (uint8_t &b : m.bytes) {
                 b = b == 0x1A ? 0 : b;
             }
         },
         "no end mark"},
        {"too small",
         [](LX_IMAGE &m) {
             m.fixups = {{0, 0x10}};
             m.bytes.resize(0x402);
             m.virtual_size = 0x402;
         },
         "too small to hold a version tag"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LX_IMAGE image = TestImage();
        c.change(image);
        Bytes dest;
        const std::string reason = Place(Write(image), dest, image.virtual_size);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

// The writer refuses images it cannot describe.
TEST(LxModule, WriterRefusesFixupsOutsideTheImage) {
    struct Case {
        const char *what;
        std::function<void(LX_IMAGE &)> change;
        const char *reason;
    };
    const Case cases[] = {
        {"field past the loaded bytes",
         [](LX_IMAGE &m) {
             m.fixups.push_back({kLoaded - 3, 0});
         },
         "outside the loaded bytes"},
        {"target past the object",
         [](LX_IMAGE &m) {
             m.fixups.push_back({0x600, kVirtual + 1});
         },
         "target lies outside"},
        {"overlapping fields",
         [](LX_IMAGE &m) {
             m.fixups.push_back({2, 0});
         },
         "overlap"},
        {"no name", [](LX_IMAGE &m) { m.name.clear(); }, "name"},
        {"bytes past the object", [](LX_IMAGE &m) { m.virtual_size = kLoaded - 1; },
         "exceed the object"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LX_IMAGE image = TestImage();
        c.change(image);
        Bytes file;
        std::string error;
        EXPECT_FALSE(lx_write(image, file, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace
