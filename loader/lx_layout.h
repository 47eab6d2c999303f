// lx_layout.h - the layout of the LX module files the kit writes and reads:
// the offsets of the header's fields, the sizes and fields of the tables
// they point to, and the values the kit's modules carry. The writer
// (lx_write.cpp) lays a file out by these names and the reader
// (lx_module.cpp) checks and places one by them.
//
// All numbers in an LX file are little-endian. A module file starts with
// its header at offset 0; the header's table offsets count from there,
// except the object page table's page offsets, which count from the data
// pages' start (shifted left by the page offset shift).
//
// Freestanding: the reader is part of the DOS programs too.
#pragma once

#include <stdint.h>

// The header, kLxHeaderSize bytes, by field offset. Bytes 0 and 1 are the
// signature "LX", bytes 2 and 3 the byte and word order (0: little-endian).
inline constexpr uint32_t kLxHeaderSize = 0xC4;
inline constexpr uint32_t kLxByteOrder = 0x02;
inline constexpr uint32_t kLxWordOrder = 0x03;
inline constexpr uint32_t kLxFormatLevel = 0x04;
inline constexpr uint32_t kLxCpu = 0x08;
inline constexpr uint32_t kLxOs = 0x0A;
inline constexpr uint32_t kLxModuleFlags = 0x10;
inline constexpr uint32_t kLxModulePages = 0x14;
inline constexpr uint32_t kLxPageSizeField = 0x28;
inline constexpr uint32_t kLxPageShift = 0x2C;
inline constexpr uint32_t kLxFixupSectionSize = 0x30;
inline constexpr uint32_t kLxLoaderSectionSize = 0x38;
inline constexpr uint32_t kLxObjectTable = 0x40;
inline constexpr uint32_t kLxObjectCount = 0x44;
inline constexpr uint32_t kLxObjectPageTable = 0x48;
inline constexpr uint32_t kLxIteratedPages = 0x4C;
inline constexpr uint32_t kLxResourceTable = 0x50;
inline constexpr uint32_t kLxResidentNames = 0x58;
inline constexpr uint32_t kLxEntryTable = 0x5C;
inline constexpr uint32_t kLxFixupPageTable = 0x68;
inline constexpr uint32_t kLxFixupRecords = 0x6C;
inline constexpr uint32_t kLxImportModules = 0x70;
inline constexpr uint32_t kLxImportModuleCount = 0x74;
inline constexpr uint32_t kLxImportProcedures = 0x78;
inline constexpr uint32_t kLxDataPages = 0x80;

// Processors: the 386 (which the kit's modules name), 486 and Pentium.
// Operating system: OS/2, the LX format's own.
inline constexpr uint16_t kLxCpu386 = 2;
inline constexpr uint16_t kLxCpuPentium = 4;
inline constexpr uint16_t kLxOs2 = 1;

// Module flags: the module type field and its value for a library.
inline constexpr uint32_t kLxModuleTypeMask = 0x00038000;
inline constexpr uint32_t kLxLibraryModule = 0x00008000;

// Pages are 4 KB; the kit's modules store their data pages unshifted.
inline constexpr uint32_t kLxPageSize = 4096;

// An object table entry, by field offset.
inline constexpr uint32_t kLxObjectEntrySize = 24;
inline constexpr uint32_t kLxObjectVirtualSize = 0;
inline constexpr uint32_t kLxObjectBase = 4;
inline constexpr uint32_t kLxObjectFlagsField = 8;
inline constexpr uint32_t kLxObjectFirstPage = 12; // 1-based page table index
inline constexpr uint32_t kLxObjectPageCount = 16;
// Readable, executable, 32-bit. The object is written at run time too (the
// module keeps its state in it): a loader maps it writable whatever the
// flags say, as the module file's users expect.
inline constexpr uint32_t kLxObjectFlags = 0x2005;

// An object page table entry, by field offset: the page's offset from the
// data pages (u32), its bytes in the file (u16) and its kind (u16).
inline constexpr uint32_t kLxPageEntrySize = 8;
inline constexpr uint32_t kLxPageOffset = 0;
inline constexpr uint32_t kLxPageBytes = 4;
inline constexpr uint32_t kLxPageKind = 6;
inline constexpr uint16_t kLxPageData = 0; // a page of data in the file
inline constexpr uint16_t kLxPageZero = 3; // a page of zeros

// The fix-up page table: one u32 per page and one more, each the offset of
// the page's first record in the fix-up record table.
inline constexpr uint32_t kLxFixupPageEntrySize = 4;

// A fix-up record of the one kind the kit uses, an internal 32-bit offset
// fix-up, by field offset: source type, target flags, the field's offset in
// the page (s16, negative for a field that starts in the page before), the
// object number (1) and the 32-bit target offset.
inline constexpr uint32_t kLxFixupRecordSize = 9;
inline constexpr uint32_t kLxRecordSourceType = 0;
inline constexpr uint32_t kLxRecordTargetFlags = 1;
inline constexpr uint32_t kLxRecordSourceOffset = 2;
inline constexpr uint32_t kLxRecordObject = 4;
inline constexpr uint32_t kLxRecordTarget = 5;
inline constexpr uint8_t kLxSourceOffset32 = 0x07;   // a 32-bit offset at the source
inline constexpr uint8_t kLxTargetInternal32 = 0x10; // internal, 32-bit target offset
