// lx_module.cpp - the LX reader. A module file starts with its LX header at
// offset 0 (no DOS stub before it); the tables it names are read in place.
// Checking and placing are separate passes, so a file is refused before
// anything is written to the destination.
#include "lx_module.h"

#include "byte_order.h"
#include "module_image.h"
#include "ras_driver.h"

#include <string.h>

namespace {

constexpr uint32_t kHeaderSize = 0xC4;
constexpr uint32_t kPageSize = 4096;
constexpr uint32_t kObjectEntrySize = 24;
constexpr uint32_t kPageEntrySize = 8;
constexpr uint32_t kRecordSize = 9;
// Far more than any module needs; keeps every object offset and page
// number small enough for 32-bit arithmetic.
constexpr uint32_t kLargestObject = 0x1000000;

// Module flags: the module type field and its value for a library.
constexpr uint32_t kModuleTypeMask = 0x00038000;
constexpr uint32_t kLibraryModule = 0x00008000;
// Object flags the loader needs: readable, executable, 32-bit.
constexpr uint32_t kObjectNeeds = 0x2005;
// Page entry flags: a page of data in the file, a page of zeros.
constexpr uint16_t kPageData = 0;
constexpr uint16_t kPageZero = 3;
// The one fix-up kind: 32-bit offset at the source, an internal reference
// with a 32-bit target offset, in object 1.
constexpr uint8_t kSourceOffset32 = 0x07;
constexpr uint8_t kTargetInternal32 = 0x10;

// Slots are 32-bit in a DOS module.
constexpr uint32_t kSlotBytes = 4;

// What the checks found, for the placing pass.
struct LAYOUT {
    uint32_t virtual_size;
    uint32_t pages;
    uint32_t page_table;    // file offset of the object page table
    uint32_t data_pages;    // file offset the page offsets count from
    uint32_t page_shift;    // page offsets are shifted left by this
    uint32_t fixup_pages;   // file offset of the fix-up page table
    uint32_t fixup_records; // file offset of the fix-up record table
};

void SetError(char *error, size_t size, const char *reason) {
    if (error == nullptr || size == 0) {
        return;
    }
    size_t i = 0;
    for (; reason[i] != 0 && i + 1 < size; i++) {
        error[i] = reason[i];
    }
    error[i] = 0;
}

bool InFile(uint32_t file_size, uint64_t offset, uint64_t size) {
    return offset <= file_size && size <= file_size - offset;
}

// One fix-up record of a page, read and checked.
struct RECORD {
    int32_t field;   // object offset of the 32-bit field (may start in the page before)
    uint32_t target; // object offset the field is to point at
};

const char *ReadRecord(const uint8_t *p, uint32_t page, const LAYOUT &layout, RECORD &record) {
    if (p[0] != kSourceOffset32 || p[1] != kTargetInternal32 || p[4] != 1) {
        return "the module has a fix-up of a kind the loader does not apply";
    }
    const int32_t source = int16_t(GetLE16(p + 2));
    if (source < -3 || source >= int32_t(kPageSize)) {
        return "a fix-up's field lies outside its page";
    }
    record.field = int32_t(page * kPageSize) + source;
    record.target = GetLE32(p + 5);
    if (record.field < 0 || uint32_t(record.field) + 4 > layout.virtual_size) {
        return "a fix-up's field lies outside the object";
    }
    if (source > int32_t(kPageSize - 4) && page + 1 >= layout.pages) {
        return "a fix-up's field runs past the object's last page";
    }
    if (record.target > layout.virtual_size) {
        return "a fix-up's target lies outside the object";
    }
    return nullptr;
}

const char *Check(const uint8_t *f, uint32_t size, LAYOUT &layout) {
    if (f == nullptr || size < kHeaderSize) {
        return "the file is too small for an LX header";
    }
    if (f[0] != 'L' || f[1] != 'X') {
        return "not an LX module file";
    }
    if (f[2] != 0 || f[3] != 0 || GetLE32(f + 0x04) != 0) {
        return "the LX file is not little-endian of format level 0";
    }
    const uint16_t cpu = GetLE16(f + 0x08);
    if (cpu < 2 || cpu > 4) {
        return "the module is not for a 32-bit x86 processor";
    }
    if ((GetLE32(f + 0x10) & kModuleTypeMask) != kLibraryModule) {
        return "the module is not a library module";
    }
    if (GetLE32(f + 0x28) != kPageSize) {
        return "the module's page size is not 4096";
    }
    layout.page_shift = GetLE32(f + 0x2C);
    if (layout.page_shift > 15) {
        return "the module's page offset shift is too large";
    }
    if (GetLE32(f + 0x44) != 1) {
        return "the module does not have exactly one object";
    }
    if (GetLE32(f + 0x74) != 0) {
        return "the module imports from other modules";
    }

    const uint32_t object = GetLE32(f + 0x40);
    if (!InFile(size, object, kObjectEntrySize)) {
        return "the object table lies outside the file";
    }
    const uint8_t *o = f + object;
    layout.virtual_size = GetLE32(o);
    const uint32_t flags = GetLE32(o + 8);
    const uint32_t first_page = GetLE32(o + 12);
    layout.pages = GetLE32(o + 16);
    if (layout.virtual_size == 0 || layout.virtual_size > kLargestObject) {
        return "the object's size is 0 or larger than 16 MB";
    }
    if ((flags & kObjectNeeds) != kObjectNeeds) {
        return "the object is not readable, executable 32-bit code";
    }
    if (layout.pages > (layout.virtual_size + kPageSize - 1) / kPageSize) {
        return "the object has more pages than its size holds";
    }
    if (layout.pages > 0 && first_page != 1) {
        return "the object's pages do not start at the first page table entry";
    }
    if (GetLE32(f + 0x14) != layout.pages) {
        return "the module's page count is not its object's";
    }

    layout.page_table = GetLE32(f + 0x48);
    layout.data_pages = GetLE32(f + 0x80);
    if (!InFile(size, layout.page_table, uint64_t(layout.pages) * kPageEntrySize)) {
        return "the object page table lies outside the file";
    }
    for (uint32_t i = 0; i < layout.pages; i++) {
        const uint8_t *e = f + layout.page_table + i * kPageEntrySize;
        const uint64_t offset = uint64_t(GetLE32(e)) << layout.page_shift;
        const uint16_t bytes = GetLE16(e + 4);
        const uint16_t kind = GetLE16(e + 6);
        if (kind == kPageZero) {
            continue;
        }
        if (kind != kPageData) {
            return "the object has a page of a kind the loader does not read";
        }
        if (bytes > kPageSize || bytes > layout.virtual_size - i * kPageSize) {
            return "a page holds more bytes than its place in the object";
        }
        if (!InFile(size, uint64_t(layout.data_pages) + offset, bytes)) {
            return "a page's data lies outside the file";
        }
    }

    layout.fixup_pages = GetLE32(f + 0x68);
    layout.fixup_records = GetLE32(f + 0x6C);
    if (!InFile(size, layout.fixup_pages, (uint64_t(layout.pages) + 1) * 4)) {
        return "the fix-up page table lies outside the file";
    }
    uint32_t previous = GetLE32(f + layout.fixup_pages);
    for (uint32_t i = 1; i <= layout.pages; i++) {
        const uint32_t next = GetLE32(f + layout.fixup_pages + i * 4);
        if (next < previous) {
            return "the fix-up page table runs backwards";
        }
        previous = next;
    }
    if (!InFile(size, layout.fixup_records, previous)) {
        return "the fix-up records lie outside the file";
    }
    for (uint32_t i = 0; i < layout.pages; i++) {
        const uint32_t start = GetLE32(f + layout.fixup_pages + i * 4);
        const uint32_t end = GetLE32(f + layout.fixup_pages + (i + 1) * 4);
        if ((end - start) % kRecordSize != 0) {
            return "a page's fix-up records do not end on a record";
        }
        for (uint32_t r = start; r < end; r += kRecordSize) {
            RECORD record{};
            if (const char *fault = ReadRecord(f + layout.fixup_records + r, i, layout, record)) {
                return fault;
            }
        }
    }
    return nullptr;
}

} // namespace

int32_t lx_module_size(const uint8_t *file, uint32_t file_size, char *error, size_t error_size) {
    LAYOUT layout;
    if (const char *fault = Check(file, file_size, layout)) {
        SetError(error, error_size, fault);
        return -1;
    }
    return int32_t(layout.virtual_size);
}

int32_t lx_module_place(const uint8_t *file, uint32_t file_size, uint8_t *dest, uint32_t dest_size,
                        uint32_t address, char *error, size_t error_size) {
    LAYOUT layout;
    if (const char *fault = Check(file, file_size, layout)) {
        SetError(error, error_size, fault);
        return -1;
    }
    if (dest == nullptr || dest_size < layout.virtual_size) {
        SetError(error, error_size, "the destination is smaller than the module's object");
        return -1;
    }
    if (address % LX_MODULE_ALIGNMENT != 0) {
        SetError(error, error_size, "the module's address is not on a 4 KB boundary");
        return -1;
    }
    // The object's end must be a 32-bit address too: a fix-up may name it,
    // and at exactly 4 GB its address would wrap around to 0.
    if (uint64_t(address) + layout.virtual_size >= 0x100000000ull) {
        SetError(error, error_size, "the module's object would end at or beyond 4 GB");
        return -1;
    }

    memset(dest, 0, layout.virtual_size);
    for (uint32_t i = 0; i < layout.pages; i++) {
        const uint8_t *e = file + layout.page_table + i * kPageEntrySize;
        if (GetLE16(e + 6) == kPageData) {
            const uint64_t offset = uint64_t(GetLE32(e)) << layout.page_shift;
            memcpy(dest + i * kPageSize, file + layout.data_pages + offset, GetLE16(e + 4));
        }
    }
    // Each record sets the bytes of its field that lie in its own page; a
    // field across a page end is listed in both pages and set by the two.
    for (uint32_t i = 0; i < layout.pages; i++) {
        const uint32_t start = GetLE32(file + layout.fixup_pages + i * 4);
        const uint32_t end = GetLE32(file + layout.fixup_pages + (i + 1) * 4);
        const int32_t page_start = int32_t(i * kPageSize);
        for (uint32_t r = start; r < end; r += kRecordSize) {
            RECORD record{};
            ReadRecord(file + layout.fixup_records + r, i, layout, record);
            uint8_t value[4];
            PutLE32(value, address + record.target);
            for (int32_t k = 0; k < 4; k++) {
                const int32_t at = record.field + k;
                if (at >= page_start && at < page_start + int32_t(kPageSize)) {
                    dest[at] = value[k];
                }
            }
        }
    }
    if (const char *fault = ModuleHeadCheck(dest, layout.virtual_size, kSlotBytes)) {
        SetError(error, error_size, fault);
        return -1;
    }
    return 0;
}
