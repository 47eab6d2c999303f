// Arbitrary bytes as the content of a response file: every line that the
// line reader gives is parsed as the compiler parses it, and the results are
// checked for the properties the compiler relies on.
#include "fuzz_support.h"
#include "rsp_parse.h"
#include "sources.h"

#include <cstring>
#include <strings.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    RSP_READER reader{nullptr, data, size, 0};
    char line[RSP_LINE_SIZE];
    size_t consumed = 0;
    while (rsp_read_line(&reader, line)) {
        // Every read consumes input and stays within the buffer.
        Require(reader.position > consumed && reader.position <= size);
        Require(std::strlen(line) < size_t(RSP_LINE_SIZE));
        consumed = reader.position;

        RSP_ENTRY entry;
        std::memset(&entry, 0xA5, sizeof entry);
        const RSP_ENTRY before = entry;
        RSP_NAME name;
        name.lower[0] = '\0';
        name.as_written[0] = '\0';

        const int32_t n = parse_rsp_entry(line, &entry, &name);
        Require(n == RSP_INVALID_DIRECTIVE || n == RSP_BAD_FRAME_RANGE ||
                (n >= 0 && n <= RSP_FRAME_MAX + 1));
        if (n == 0 && std::memcmp(&entry, &before, sizeof entry) != 0) {
            // A line that changed the record is an entry whose frame range
            // asks for no frames.
            Require(entry.last_frame == entry.first_frame - 1);
        }
        if (n > 1) {
            const SOURCE_KIND *kind = source_kind(name.lower);
            Require(kind && kind->animation);
        }
        if (n >= 0) {
            // The name as written is the stored name in its original case.
            Require(std::strlen(name.as_written) == std::strlen(name.lower));
            Require(strcasecmp(name.as_written, name.lower) == 0);
            const RSP_ENTRY kept = entry;
            Require(kept == entry && rsp_entry_key(&kept) == rsp_entry_key(&entry));
        }
    }
    Require(consumed == size);
    return 0;
}
