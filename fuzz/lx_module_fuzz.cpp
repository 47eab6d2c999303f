// lx_module_fuzz.cpp - the LX reader on any bytes: it must refuse with a
// reason or place the object, never read outside the file or write outside
// the destination (both heap blocks of exactly their size), and whatever it
// places has a module's head. Each input is tried twice: as a file of its
// own, and as byte patches (offset LE16, value) to a valid module file
// written by lx_write, so that the deep checks are reached without a seed.
#include "byte_order.h"
#include "fuzz_support.h"
#include "lx_module.h"
#include "lx_write.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Three pages and a bss, fix-ups in each page and one across a page end.
std::vector<uint8_t> ValidFile() {
    LX_IMAGE image;
    image.name = "RD99";
    image.base = 0x10000;
    image.bytes.assign(2 * 4096 + 300, 0);
    image.virtual_size = uint32_t(image.bytes.size()) + 5000;
    for (size_t i = 0x500; i < image.bytes.size(); i++) {
        image.bytes[i] = uint8_t(i * 13);
    }
    std::memcpy(&image.bytes[0x400], "00.1RD99\x1A", 9);
    image.fixups = {{0, 0x500}, {4, 0x900}, {4094, 0x2000}, {8190, 0x40}, {8200, 0x3000}};
    std::vector<uint8_t> file;
    std::string error;
    Require(lx_write(image, file, error));
    return file;
}

void Try(const uint8_t *data, size_t size) {
    const uint32_t file_size = uint32_t(size);
    auto file = WritableCopy(data, size);
    char error[128] = "";
    const int32_t need = lx_module_size(file.get(), file_size, error, sizeof error);
    if (need < 0) {
        Require(error[0] != 0);
        uint8_t dest[16];
        char again[128] = "";
        Require(lx_module_place(file.get(), file_size, dest, sizeof dest, 0x1000, again,
                                sizeof again) == -1);
        Require(std::strcmp(error, again) == 0);
        return;
    }
    std::unique_ptr<uint8_t[]> dest(new uint8_t[size_t(need)]);
    error[0] = 0;
    const uint32_t address = 0x00400000u + (data[size / 2] << 12);
    if (lx_module_place(file.get(), file_size, dest.get(), uint32_t(need), address, error,
                        sizeof error) != 0) {
        Require(error[0] != 0);
        return;
    }
    Require(need > 0x404 && std::memcmp(dest.get() + 0x400, "00.1", 4) == 0);
    Require(std::memchr(dest.get() + 0x404, 0x1A, size_t(need) - 0x404) != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 0) {
        Try(data, size);
    }
    static const std::vector<uint8_t> valid = ValidFile();
    std::vector<uint8_t> patched = valid;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        patched[GetLE16(data + i) % patched.size()] = data[i + 2];
    }
    // A length of 3n + 1 or 3n + 2 also cuts the file short.
    if (size % 3 != 0) {
        patched.resize(patched.size() - (size_t(data[size - 1]) * 5) % patched.size());
    }
    if (!patched.empty()) {
        Try(patched.data(), patched.size());
    }
    return 0;
}
