// boot_log_fuzz.cpp - the boot disk's log reader on any bytes, as a heap
// block of exactly their size: it must read the log or refuse it with a
// reason, and what it reads keeps its promises: every file within the size
// limit, an errorlevel of a byte, a reason for a refusal.
#include "boot_log.h"
#include "fuzz_support.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::unique_ptr<uint8_t[]> copy = WritableCopy(data, size);
    BOOT_LOG log;
    std::string reason;
    if (!ReadBootLog(copy.get(), size, &log, &reason)) {
        Require(!reason.empty());
        return 0;
    }
    for (const BOOT_LOG_FILE &file : log.files) {
        Require(file.bytes.size() <= kBootLogMaxFileBytes && !file.name.empty());
        Require(!file.deleted || file.bytes.empty());
    }
    Require(log.end != BOOT_LOG_END::EXIT || (log.errorlevel >= 0 && log.errorlevel <= 255));
    return 0;
}
