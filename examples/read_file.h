// read_file.h - reads a whole file into memory, for the example programs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Appends the file's bytes to out; false when it cannot be opened or read.
inline bool ReadWhole(const char *path, std::vector<uint8_t> &out) {
    std::FILE *f = std::fopen(path, "rb");
    if (f == nullptr) {
        return false;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        out.insert(out.end(), chunk, chunk + n);
    }
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
