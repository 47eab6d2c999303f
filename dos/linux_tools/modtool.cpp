// modtool.cpp - turns a driver or probe module, linked by ld.lld for i386
// at 0x10000 with its relocations kept (--emit-relocs, dos/platform/module.ld), into
// the LX library module file that the kit's DOS programs load.
//
//   modtool MODULE.elf OUT.DLL
//
// The image is every allocated section from 0x10000 on: the loaded bytes,
// then the bss. Each absolute 32-bit reference (R_386_32) to a place in the
// image becomes a fix-up; PC-relative ones (R_386_PC32) move with the image
// and need none. Anything else - another relocation type, a reference to an
// undefined or absolute symbol through a PC-relative field, constructors to
// run - cannot be loaded by the DOS loader, which applies fix-ups and runs
// nothing, and is refused. So is an image whose head is not a module's:
// a non-empty first slot, zeros up to 0x400, the tag "00.1" and a text
// ended by 0x1A. Prints one line: the file, its size, the image size and
// the number of fix-ups.
#include "lx_write.h"

#include "byte_order.h"
#include "module_image.h"
#include "whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kImageBase = 0x10000;
// Slots are 32-bit on the DOS target.
constexpr size_t kSlotBytes = 4;

constexpr uint32_t kSectionAlloc = 0x2;
enum : uint32_t {
    kSectionSymbols = 2,
    kSectionStrings = 3,
    kSectionNobits = 8,
    kSectionRel = 9,
    kSectionRela = 4,
    kSectionInitArray = 14,
    kSectionFiniArray = 15,
    kSectionPreinitArray = 16,
};
enum : uint32_t { kRelNone = 0, kRel32 = 1, kRelPc32 = 2 };
constexpr uint16_t kSymbolUndefined = 0;
constexpr uint16_t kSymbolAbsolute = 0xFFF1;

struct SECTION {
    std::string name;
    uint32_t type, flags, address, offset, size, link, info, entry_size;
};

struct ELF_FILE {
    const std::vector<uint8_t> &bytes;
    std::vector<SECTION> sections;
};

bool InFile(const std::vector<uint8_t> &bytes, uint64_t offset, uint64_t size) {
    return offset <= bytes.size() && size <= bytes.size() - offset;
}

// Reads the section headers and their names; empty reason when it worked.
std::string ReadSections(ELF_FILE &elf) {
    const std::vector<uint8_t> &b = elf.bytes;
    if (b.size() < 52 || std::memcmp(b.data(), "\177ELF", 4) != 0) {
        return "not an ELF file";
    }
    if (b[4] != 1 || b[5] != 1) {
        return "not a 32-bit little-endian ELF file";
    }
    if (GetLE16(&b[16]) != 2 || GetLE16(&b[18]) != 3) {
        return "not an i386 executable (link it with ld.lld and dos/platform/module.ld)";
    }
    const uint32_t table = GetLE32(&b[32]);
    const uint32_t entry_size = GetLE16(&b[46]);
    const uint32_t count = GetLE16(&b[48]);
    const uint32_t names = GetLE16(&b[50]);
    if (entry_size < 40 || !InFile(b, table, uint64_t(entry_size) * count) || names >= count) {
        return "its section header table is broken";
    }
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *p = &b[table + i * entry_size];
        SECTION s;
        s.type = GetLE32(p + 4);
        s.flags = GetLE32(p + 8);
        s.address = GetLE32(p + 12);
        s.offset = GetLE32(p + 16);
        s.size = GetLE32(p + 20);
        s.link = GetLE32(p + 24);
        s.info = GetLE32(p + 28);
        s.entry_size = GetLE32(p + 36);
        elf.sections.push_back(s);
        if (s.type != kSectionNobits && s.type != 0 && !InFile(b, s.offset, s.size)) {
            return "a section lies outside the file";
        }
    }
    const SECTION &strings = elf.sections[names];
    if (strings.type != kSectionStrings) {
        return "its section name table is not a string table";
    }
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t name = GetLE32(&b[table + i * entry_size]);
        std::string &out = elf.sections[i].name;
        out.clear();
        for (uint32_t k = name; k < strings.size && b[strings.offset + k] != 0; k++) {
            out.push_back(char(b[strings.offset + k]));
        }
    }
    return {};
}

// The image of the allocated sections and its fix-ups; empty reason when
// it worked.
std::string BuildImage(const ELF_FILE &elf, LX_IMAGE &image) {
    const std::vector<uint8_t> &b = elf.bytes;
    uint32_t end = kImageBase;
    uint32_t loaded_end = kImageBase;
    for (const SECTION &s : elf.sections) {
        if (!(s.flags & kSectionAlloc) || s.size == 0) {
            continue;
        }
        if (s.type == kSectionInitArray || s.type == kSectionPreinitArray ||
            s.type == kSectionFiniArray || s.name == ".ctors" || s.name == ".dtors" ||
            s.name.rfind(".init_array", 0) == 0) {
            return "it has constructors or destructors (" + s.name +
                   "), which the DOS loader does not run";
        }
        if (s.address < kImageBase || s.address + uint64_t(s.size) > 0x10000000) {
            return "section " + s.name +
                   " lies outside the image (link with dos/platform/module.ld)";
        }
        end = std::max(end, s.address + s.size);
        if (s.type != kSectionNobits) {
            loaded_end = std::max(loaded_end, s.address + s.size);
        }
    }
    image.base = kImageBase;
    image.virtual_size = end - kImageBase;
    image.bytes.assign(loaded_end - kImageBase, 0);
    for (const SECTION &s : elf.sections) {
        if ((s.flags & kSectionAlloc) && s.type != kSectionNobits && s.size > 0) {
            std::memcpy(&image.bytes[s.address - kImageBase], &b[s.offset], s.size);
        }
    }

    for (const SECTION &rel : elf.sections) {
        if (rel.type == kSectionRela) {
            return "it has RELA relocations (" + rel.name + "), which i386 code never has";
        }
        if (rel.type != kSectionRel || rel.info >= elf.sections.size()) {
            continue;
        }
        const SECTION &target = elf.sections[rel.info];
        if (!(target.flags & kSectionAlloc)) {
            continue; // debugging information
        }
        if (rel.link >= elf.sections.size() || rel.entry_size != 8) {
            return "relocation section " + rel.name + " is broken";
        }
        const SECTION &symbols = elf.sections[rel.link];
        if (symbols.type != kSectionSymbols) {
            return "relocation section " + rel.name + " names no symbol table";
        }
        for (uint32_t k = 0; k + 8 <= rel.size; k += 8) {
            const uint32_t where = GetLE32(&b[rel.offset + k]);
            const uint32_t info = GetLE32(&b[rel.offset + k + 4]);
            const uint32_t type = info & 0xFF;
            const uint32_t symbol = info >> 8;
            if (type == kRelNone) {
                continue;
            }
            if (uint64_t(symbol) * 16 + 16 > symbols.size) {
                return "a relocation in " + rel.name + " names no symbol";
            }
            const uint16_t section = GetLE16(&b[symbols.offset + symbol * 16 + 14]);
            if (section == kSymbolUndefined) {
                return "a relocation in " + rel.name + " refers to an undefined symbol";
            }
            if (where < kImageBase || where - kImageBase + uint64_t(4) > image.bytes.size()) {
                return "a relocation in " + rel.name + " lies outside the loaded image";
            }
            const uint32_t source = where - kImageBase;
            if (type == kRelPc32) {
                if (section == kSymbolAbsolute) {
                    return "a PC-relative relocation in " + rel.name +
                           " refers to an absolute address";
                }
                continue;
            }
            if (type != kRel32) {
                return "relocation type " + std::to_string(type) + " in " + rel.name +
                       " (only R_386_32 and R_386_PC32 can be loaded)";
            }
            if (section == kSymbolAbsolute) {
                continue; // an address that does not move with the image
            }
            const uint32_t value = GetLE32(&image.bytes[source]);
            if (value < kImageBase || value - kImageBase > image.virtual_size) {
                return "an absolute relocation in " + rel.name + " points outside the image";
            }
            image.fixups.push_back({source, value - kImageBase});
        }
    }
    return {};
}

// The head every module image starts with; a module whose slot table is
// not first was most likely linked without module_image first.
std::string CheckHead(const LX_IMAGE &image) {
    const char *fault = ModuleHeadCheck(image.bytes.data(), image.bytes.size(), kSlotBytes);
    if (fault == nullptr) {
        return {};
    }
    std::string reason = fault;
    if (reason.rfind("slot 0", 0) == 0) {
        reason += " (is module_image first in the image?)";
    }
    return reason;
}

// The file's name without folders and extension, as the resident name.
std::string BaseName(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

constexpr char kUsage[] =
    "usage: modtool MODULE.elf OUT.DLL\n"
    "Writes the DOS module file (an LX library module with one object and its\n"
    "internal 32-bit fix-ups) of a module linked at 0x10000 with --emit-relocs.\n";

int main(int argc, char **argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char *input = argv[1];
    const char *output = argv[2];
    std::vector<uint8_t> bytes;
    int err = 0;
    if (ReadWholeFile(input, 0x10000000, bytes, err) != WHOLE_FILE::OK) {
        std::fprintf(stderr, "modtool: %s: cannot read: %s\n", input, std::strerror(err));
        return 1;
    }
    ELF_FILE elf{bytes, {}};
    LX_IMAGE image;
    image.name = BaseName(output);
    std::string fault = ReadSections(elf);
    if (fault.empty()) {
        fault = BuildImage(elf, image);
    }
    if (fault.empty()) {
        fault = CheckHead(image);
    }
    std::vector<uint8_t> file;
    if (fault.empty()) {
        lx_write(image, file, fault); // the reason of a refusal lands in fault
    }
    if (!fault.empty()) {
        std::fprintf(stderr, "modtool: %s: %s\n", input, fault.c_str());
        return 1;
    }
    FILE *f = std::fopen(output, "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "modtool: %s: cannot create: %s\n", output, std::strerror(errno));
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "modtool: %s: cannot write\n", output);
        std::remove(output);
        return 1;
    }
    std::printf("%s: %zu bytes, image %u bytes (%zu loaded), %zu fix-ups\n", output, file.size(),
                image.virtual_size, image.bytes.size(), image.fixups.size());
    return 0;
}
