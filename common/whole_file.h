// whole_file.h - reading a whole file into memory, for the programs that
// take their input whole (SHPVIEW, FONTCUT, the example programs).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <sys/stat.h>

enum class WHOLE_FILE { OK, CANNOT_OPEN, TOO_LONG, CANNOT_READ };

// Reads the file name into data, which is allocated to exactly its length
// so that any read past its end is a read past the allocation. A file of
// limit bytes or more is TOO_LONG, and reading stops there; err receives
// errno for CANNOT_OPEN and CANNOT_READ.
inline WHOLE_FILE ReadWholeFile(const char *name, size_t limit, std::vector<uint8_t> &data,
                                int &err) {
    FILE *f = std::fopen(name, "rb");
    if (!f) {
        err = errno;
        return WHOLE_FILE::CANNOT_OPEN;
    }
    // A regular file's length is known before it is read: one that is too
    // long is refused without holding any of it.
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) >= limit) {
        std::fclose(f);
        return WHOLE_FILE::TOO_LONG;
    }
    std::vector<uint8_t> read;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (read.size() + got >= limit) {
            std::fclose(f);
            return WHOLE_FILE::TOO_LONG;
        }
        read.insert(read.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(f);
    err = errno;
    std::fclose(f);
    if (failed) {
        return WHOLE_FILE::CANNOT_READ;
    }
    data.assign(read.begin(), read.end());
    return WHOLE_FILE::OK;
}

// A file's bytes for the library, whose sizes are signed 32-bit: true when
// the file was read whole and is shorter than 2 GB.
inline bool ReadFileForLibrary(const char *name, std::vector<uint8_t> &data) {
    int err = 0;
    return ReadWholeFile(name, size_t(INT32_MAX), data, err) == WHOLE_FILE::OK;
}
