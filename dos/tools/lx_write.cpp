// lx_write.cpp - lays out the LX file: header at offset 0, then the loader
// section (object table, object page table, resident-name table, entry
// table), the fix-up section (fix-up page table, fix-up records; the import
// tables are empty) and the data pages.
#include "lx_write.h"

#include "byte_order.h"

#include <algorithm>

namespace {

void Append16(std::vector<uint8_t> &out, uint32_t v) {
    out.resize(out.size() + 2);
    PutLE16(out.data() + out.size() - 2, v);
}

void Append32(std::vector<uint8_t> &out, uint32_t v) {
    out.resize(out.size() + 4);
    PutLE32(out.data() + out.size() - 4, v);
}

// One internal 32-bit offset fix-up record of a page: source type 07h,
// target flags 10h (32-bit target offset), the field's offset in the page
// (negative for a field that starts in the page before), object 1, target.
void AppendRecord(std::vector<uint8_t> &records, int32_t source_in_page, uint32_t target) {
    records.insert(records.end(), {0x07, 0x10});
    Append16(records, uint32_t(source_in_page) & 0xFFFF);
    records.push_back(1);
    Append32(records, target);
}

// Header fields by offset.
enum : uint32_t {
    kFormatLevel = 0x04,
    kCpu = 0x08,
    kOs = 0x0A,
    kModuleFlags = 0x10,
    kModulePages = 0x14,
    kPageSizeField = 0x28,
    kPageShift = 0x2C,
    kFixupSectionSize = 0x30,
    kLoaderSectionSize = 0x38,
    kObjectTable = 0x40,
    kObjectCount = 0x44,
    kObjectPageTable = 0x48,
    kIteratedPages = 0x4C,
    kResourceTable = 0x50,
    kResidentNames = 0x58,
    kEntryTable = 0x5C,
    kFixupPageTable = 0x68,
    kFixupRecords = 0x6C,
    kImportModules = 0x70,
    kImportProcedures = 0x78,
    kDataPages = 0x80,
};

constexpr uint16_t kCpu386 = 2;
constexpr uint16_t kOs2 = 1;

} // namespace

bool lx_write(const LX_IMAGE &image, std::vector<uint8_t> &file, std::string &error) {
    const uint32_t loaded = uint32_t(image.bytes.size());
    if (image.name.empty() || image.name.size() > 127) {
        error = "the module name must have 1 to 127 characters";
        return false;
    }
    if (image.bytes.size() > image.virtual_size || image.virtual_size > 0x10000000) {
        error = "the loaded bytes exceed the object size, or the object exceeds 256 MB";
        return false;
    }
    std::vector<LX_FIXUP> fixups = image.fixups;
    std::sort(fixups.begin(), fixups.end(),
              [](const LX_FIXUP &a, const LX_FIXUP &b) { return a.source < b.source; });
    for (size_t i = 0; i < fixups.size(); i++) {
        if (fixups[i].source > loaded || loaded - fixups[i].source < 4) {
            error = "a fix-up's field lies outside the loaded bytes";
            return false;
        }
        if (fixups[i].target > image.virtual_size) {
            error = "a fix-up's target lies outside the object";
            return false;
        }
        if (i > 0 && fixups[i].source < fixups[i - 1].source + 4) {
            error = "two fix-ups overlap";
            return false;
        }
    }

    const uint32_t pages = (loaded + kLxPageSize - 1) / kLxPageSize;

    // The records of each page: every field that starts in it, and the
    // field that starts in the page before and ends in it.
    std::vector<uint8_t> records;
    std::vector<uint32_t> page_starts;
    size_t next = 0;
    for (uint32_t page = 0; page < pages; page++) {
        page_starts.push_back(uint32_t(records.size()));
        const uint32_t start = page * kLxPageSize;
        if (page > 0) {
            for (size_t i = next; i-- > 0;) {
                if (fixups[i].source + 4 <= start) {
                    break;
                }
                AppendRecord(records, int32_t(fixups[i].source - start), fixups[i].target);
            }
        }
        for (; next < fixups.size() && fixups[next].source < start + kLxPageSize; next++) {
            AppendRecord(records, int32_t(fixups[next].source - start), fixups[next].target);
        }
    }
    page_starts.push_back(uint32_t(records.size()));

    file.assign(kLxHeaderSize, 0);
    uint8_t *h = file.data();
    h[0] = 'L';
    h[1] = 'X';
    PutLE32(h + kFormatLevel, 0);
    PutLE16(h + kCpu, kCpu386);
    PutLE16(h + kOs, kOs2);
    PutLE32(h + kModuleFlags, kLxLibraryModule);
    PutLE32(h + kModulePages, pages);
    PutLE32(h + kPageSizeField, kLxPageSize);
    PutLE32(h + kPageShift, 0);

    const uint32_t loader_start = uint32_t(file.size());
    PutLE32(file.data() + kObjectTable, uint32_t(file.size()));
    PutLE32(file.data() + kObjectCount, 1);
    Append32(file, image.virtual_size);
    Append32(file, image.base);
    Append32(file, kLxObjectFlags);
    Append32(file, 1); // first page table entry
    Append32(file, pages);
    Append32(file, 0);

    PutLE32(file.data() + kObjectPageTable, uint32_t(file.size()));
    for (uint32_t page = 0; page < pages; page++) {
        Append32(file, page * kLxPageSize); // from the data pages' start
        Append16(file, std::min(kLxPageSize, loaded - page * kLxPageSize));
        Append16(file, 0); // a page of data
    }
    PutLE32(file.data() + kIteratedPages, 0);
    PutLE32(file.data() + kResourceTable, uint32_t(file.size()));

    PutLE32(file.data() + kResidentNames, uint32_t(file.size()));
    file.push_back(uint8_t(image.name.size()));
    file.insert(file.end(), image.name.begin(), image.name.end());
    Append16(file, 0); // the module name's ordinal
    file.push_back(0);

    PutLE32(file.data() + kEntryTable, uint32_t(file.size()));
    file.push_back(0); // no bundles
    PutLE32(file.data() + kLoaderSectionSize, uint32_t(file.size()) - loader_start);

    const uint32_t fixup_start = uint32_t(file.size());
    PutLE32(file.data() + kFixupPageTable, uint32_t(file.size()));
    for (uint32_t offset : page_starts) {
        Append32(file, offset);
    }
    PutLE32(file.data() + kFixupRecords, uint32_t(file.size()));
    file.insert(file.end(), records.begin(), records.end());
    PutLE32(file.data() + kImportModules, uint32_t(file.size()));
    PutLE32(file.data() + kImportProcedures, uint32_t(file.size()));
    PutLE32(file.data() + kFixupSectionSize, uint32_t(file.size()) - fixup_start);

    PutLE32(file.data() + kDataPages, uint32_t(file.size()));
    file.insert(file.end(), image.bytes.begin(), image.bytes.end());
    return true;
}
