// boot_log.h - reading what the boot disk's loader sent out through its
// port (dos/platform/boot/boot.asm): the program's console text, the files
// it created, framed as hexadecimal lines, and its errorlevel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest file a log may describe; a frame past it is refused.
constexpr uint32_t kBootLogMaxFileBytes = 64u * 1024 * 1024;

struct BOOT_LOG_FILE {
    std::string name;
    std::vector<uint8_t> bytes;
    bool deleted;
};

enum class BOOT_LOG_END { NONE, EXIT, FAIL };

struct BOOT_LOG {
    std::string console;              // every line that is not a frame's
    std::vector<BOOT_LOG_FILE> files; // in the order they were first created
    BOOT_LOG_END end;
    int32_t errorlevel; // for EXIT
    std::string reason; // for FAIL
};

// Reads the log; false with a reason naming the line when a frame is
// damaged (a marker that is not one of the loader's, hexadecimal digits
// that do not make the count of bytes announced, a write to a file never
// created). Text after EXIT or FAIL is ignored.
bool ReadBootLog(const uint8_t *data, size_t size, BOOT_LOG *log, std::string *reason);
