// lx_module.cpp - the LX reader. A module file starts with its LX header at
// offset 0 (no DOS stub before it); the tables it names are read in place.
// Checking and placing are separate passes, so a file is refused before
// anything is written to the destination.
#include "lx_module.h"

#include "byte_order.h"
#include "lx_layout.h"
#include "module_image.h"
#include "ras_driver.h"

#include <string.h>

namespace {

// Far more than any module needs; keeps every object offset and page
// number small enough for 32-bit arithmetic.
constexpr uint32_t kLargestObject = 0x1000000;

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

// Page i's entry in the fix-up page table of file f (i up to the page count:
// the entry after the last page ends its records).
const uint8_t *FixupPageEntry(const uint8_t *f, const LAYOUT &layout, uint32_t i) {
    return f + layout.fixup_pages + i * kLxFixupPageEntrySize;
}

// One fix-up record of a page, read and checked.
struct RECORD {
    int32_t field;   // object offset of the 32-bit field (may start in the page before)
    uint32_t target; // object offset the field is to point at
};

const char *ReadRecord(const uint8_t *p, uint32_t page, const LAYOUT &layout, RECORD &record) {
    if (p[kLxRecordSourceType] != kLxSourceOffset32 ||
        p[kLxRecordTargetFlags] != kLxTargetInternal32 || p[kLxRecordObject] != 1) {
        return "the module has a fix-up of a kind the loader does not apply";
    }
    const int32_t source = int16_t(GetLE16(p + kLxRecordSourceOffset));
    if (source < -3 || source >= int32_t(kLxPageSize)) {
        return "a fix-up's field lies outside its page";
    }
    record.field = int32_t(page * kLxPageSize) + source;
    record.target = GetLE32(p + kLxRecordTarget);
    if (record.field < 0 || uint32_t(record.field) + 4 > layout.virtual_size) {
        return "a fix-up's field lies outside the object";
    }
    if (source > int32_t(kLxPageSize - 4) && page + 1 >= layout.pages) {
        return "a fix-up's field runs past the object's last page";
    }
    if (record.target > layout.virtual_size) {
        return "a fix-up's target lies outside the object";
    }
    return nullptr;
}

const char *Check(const uint8_t *f, uint32_t size, LAYOUT &layout) {
    if (f == nullptr || size < kLxHeaderSize) {
        return "the file is too small for an LX header";
    }
    if (f[0] != 'L' || f[1] != 'X') {
        return "not an LX module file";
    }
    if (f[kLxByteOrder] != 0 || f[kLxWordOrder] != 0 || GetLE32(f + kLxFormatLevel) != 0) {
        return "the LX file is not little-endian of format level 0";
    }
    const uint16_t cpu = GetLE16(f + kLxCpu);
    if (cpu < kLxCpu386 || cpu > kLxCpuPentium) {
        return "the module is not for a 32-bit x86 processor";
    }
    if ((GetLE32(f + kLxModuleFlags) & kLxModuleTypeMask) != kLxLibraryModule) {
        return "the module is not a library module";
    }
    if (GetLE32(f + kLxPageSizeField) != kLxPageSize) {
        return "the module's page size is not 4096";
    }
    layout.page_shift = GetLE32(f + kLxPageShift);
    if (layout.page_shift > 15) {
        return "the module's page offset shift is too large";
    }
    if (GetLE32(f + kLxObjectCount) != 1) {
        return "the module does not have exactly one object";
    }
    if (GetLE32(f + kLxImportModuleCount) != 0) {
        return "the module imports from other modules";
    }

    const uint32_t object = GetLE32(f + kLxObjectTable);
    if (!InFile(size, object, kLxObjectEntrySize)) {
        return "the object table lies outside the file";
    }
    const uint8_t *o = f + object;
    layout.virtual_size = GetLE32(o + kLxObjectVirtualSize);
    const uint32_t flags = GetLE32(o + kLxObjectFlagsField);
    const uint32_t first_page = GetLE32(o + kLxObjectFirstPage);
    layout.pages = GetLE32(o + kLxObjectPageCount);
    if (layout.virtual_size == 0 || layout.virtual_size > kLargestObject) {
        return "the object's size is 0 or larger than 16 MB";
    }
    // The flags the loader needs: readable, executable, 32-bit.
    if ((flags & kLxObjectFlags) != kLxObjectFlags) {
        return "the object is not readable, executable 32-bit code";
    }
    if (layout.pages > (layout.virtual_size + kLxPageSize - 1) / kLxPageSize) {
        return "the object has more pages than its size holds";
    }
    if (layout.pages > 0 && first_page != 1) {
        return "the object's pages do not start at the first page table entry";
    }
    if (GetLE32(f + kLxModulePages) != layout.pages) {
        return "the module's page count is not its object's";
    }

    layout.page_table = GetLE32(f + kLxObjectPageTable);
    layout.data_pages = GetLE32(f + kLxDataPages);
    if (!InFile(size, layout.page_table, uint64_t(layout.pages) * kLxPageEntrySize)) {
        return "the object page table lies outside the file";
    }
    for (uint32_t i = 0; i < layout.pages; i++) {
        const uint8_t *e = f + layout.page_table + i * kLxPageEntrySize;
        const uint64_t offset = uint64_t(GetLE32(e + kLxPageOffset)) << layout.page_shift;
        const uint16_t bytes = GetLE16(e + kLxPageBytes);
        const uint16_t kind = GetLE16(e + kLxPageKind);
        if (kind == kLxPageZero) {
            continue;
        }
        if (kind != kLxPageData) {
            return "the object has a page of a kind the loader does not read";
        }
        if (bytes > kLxPageSize || bytes > layout.virtual_size - i * kLxPageSize) {
            return "a page holds more bytes than its place in the object";
        }
        if (!InFile(size, uint64_t(layout.data_pages) + offset, bytes)) {
            return "a page's data lies outside the file";
        }
    }

    layout.fixup_pages = GetLE32(f + kLxFixupPageTable);
    layout.fixup_records = GetLE32(f + kLxFixupRecords);
    if (!InFile(size, layout.fixup_pages, (uint64_t(layout.pages) + 1) * kLxFixupPageEntrySize)) {
        return "the fix-up page table lies outside the file";
    }
    uint32_t previous = GetLE32(FixupPageEntry(f, layout, 0));
    for (uint32_t i = 1; i <= layout.pages; i++) {
        const uint32_t next = GetLE32(FixupPageEntry(f, layout, i));
        if (next < previous) {
            return "the fix-up page table runs backwards";
        }
        previous = next;
    }
    if (!InFile(size, layout.fixup_records, previous)) {
        return "the fix-up records lie outside the file";
    }
    for (uint32_t i = 0; i < layout.pages; i++) {
        const uint32_t start = GetLE32(FixupPageEntry(f, layout, i));
        const uint32_t end = GetLE32(FixupPageEntry(f, layout, i + 1));
        if ((end - start) % kLxFixupRecordSize != 0) {
            return "a page's fix-up records do not end on a record";
        }
        for (uint32_t r = start; r < end; r += kLxFixupRecordSize) {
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
        const uint8_t *e = file + layout.page_table + i * kLxPageEntrySize;
        if (GetLE16(e + kLxPageKind) == kLxPageData) {
            const uint64_t offset = uint64_t(GetLE32(e + kLxPageOffset)) << layout.page_shift;
            memcpy(dest + i * kLxPageSize, file + layout.data_pages + offset,
                   GetLE16(e + kLxPageBytes));
        }
    }
    // Each record sets the bytes of its field that lie in its own page; a
    // field across a page end is listed in both pages and set by the two.
    for (uint32_t i = 0; i < layout.pages; i++) {
        const uint32_t start = GetLE32(FixupPageEntry(file, layout, i));
        const uint32_t end = GetLE32(FixupPageEntry(file, layout, i + 1));
        const int32_t page_start = int32_t(i * kLxPageSize);
        for (uint32_t r = start; r < end; r += kLxFixupRecordSize) {
            RECORD record{};
            ReadRecord(file + layout.fixup_records + r, i, layout, record);
            uint8_t value[4];
            PutLE32(value, address + record.target);
            for (int32_t k = 0; k < 4; k++) {
                const int32_t at = record.field + k;
                if (at >= page_start && at < page_start + int32_t(kLxPageSize)) {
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
