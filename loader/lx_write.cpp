// lx_write.cpp - lays out the LX file: header at offset 0, then the loader
// section (object table, object page table, resident-name table, entry
// table), the fix-up section (fix-up page table, fix-up records; the import
// tables are empty) and the data pages.
#include "lx_write.h"

#include "byte_order.h"

#include <algorithm>

namespace {

// Grows out by n zero bytes and returns where they start, for the caller to
// fill in by field offset.
uint8_t *AppendZeros(std::vector<uint8_t> &out, size_t n) {
    out.resize(out.size() + n);
    return out.data() + out.size() - n;
}

// One internal 32-bit offset fix-up record of a page: the field's offset in
// the page (negative for a field that starts in the page before), object 1,
// target.
void AppendRecord(std::vector<uint8_t> &records, int32_t source_in_page, uint32_t target) {
    uint8_t *r = AppendZeros(records, kLxFixupRecordSize);
    r[kLxRecordSourceType] = kLxSourceOffset32;
    r[kLxRecordTargetFlags] = kLxTargetInternal32;
    PutLE16(r + kLxRecordSourceOffset, uint32_t(source_in_page) & 0xFFFF);
    r[kLxRecordObject] = 1;
    PutLE32(r + kLxRecordTarget, target);
}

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
    PutLE32(h + kLxFormatLevel, 0);
    PutLE16(h + kLxCpu, kLxCpu386);
    PutLE16(h + kLxOs, kLxOs2);
    PutLE32(h + kLxModuleFlags, kLxLibraryModule);
    PutLE32(h + kLxModulePages, pages);
    PutLE32(h + kLxPageSizeField, kLxPageSize);
    PutLE32(h + kLxPageShift, 0);

    const uint32_t loader_start = uint32_t(file.size());
    PutLE32(file.data() + kLxObjectTable, uint32_t(file.size()));
    PutLE32(file.data() + kLxObjectCount, 1);
    uint8_t *o = AppendZeros(file, kLxObjectEntrySize);
    PutLE32(o + kLxObjectVirtualSize, image.virtual_size);
    PutLE32(o + kLxObjectBase, image.base);
    PutLE32(o + kLxObjectFlagsField, kLxObjectFlags);
    PutLE32(o + kLxObjectFirstPage, 1);
    PutLE32(o + kLxObjectPageCount, pages);

    PutLE32(file.data() + kLxObjectPageTable, uint32_t(file.size()));
    for (uint32_t page = 0; page < pages; page++) {
        uint8_t *e = AppendZeros(file, kLxPageEntrySize);
        PutLE32(e + kLxPageOffset, page * kLxPageSize); // from the data pages' start
        PutLE16(e + kLxPageBytes, std::min(kLxPageSize, loaded - page * kLxPageSize));
        PutLE16(e + kLxPageKind, kLxPageData);
    }
    PutLE32(file.data() + kLxIteratedPages, 0);
    PutLE32(file.data() + kLxResourceTable, uint32_t(file.size()));

    PutLE32(file.data() + kLxResidentNames, uint32_t(file.size()));
    file.push_back(uint8_t(image.name.size()));
    file.insert(file.end(), image.name.begin(), image.name.end());
    AppendZeros(file, 2); // the module name's ordinal, 0
    file.push_back(0);

    PutLE32(file.data() + kLxEntryTable, uint32_t(file.size()));
    file.push_back(0); // no bundles
    PutLE32(file.data() + kLxLoaderSectionSize, uint32_t(file.size()) - loader_start);

    const uint32_t fixup_start = uint32_t(file.size());
    PutLE32(file.data() + kLxFixupPageTable, uint32_t(file.size()));
    for (uint32_t offset : page_starts) {
        PutLE32(AppendZeros(file, kLxFixupPageEntrySize), offset);
    }
    PutLE32(file.data() + kLxFixupRecords, uint32_t(file.size()));
    file.insert(file.end(), records.begin(), records.end());
    PutLE32(file.data() + kLxImportModules, uint32_t(file.size()));
    PutLE32(file.data() + kLxImportProcedures, uint32_t(file.size()));
    PutLE32(file.data() + kLxFixupSectionSize, uint32_t(file.size()) - fixup_start);

    PutLE32(file.data() + kLxDataPages, uint32_t(file.size()));
    file.insert(file.end(), image.bytes.begin(), image.bytes.end());
    return true;
}
