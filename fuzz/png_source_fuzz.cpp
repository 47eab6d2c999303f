// Fuzz target for CELCUT's PNG sources: arbitrary bytes as the file of a
// ".png" source go through the steps of its row of the sources table, as
// the compile loop runs them, with a transparent colour given. Every input
// must end in a picture or in error 13 (error 1 when the picture cannot be
// allocated), never in a crash, a leak or a read beyond the file.
//
// Corpus format: a PNG file. The file is a heap block of exactly its size,
// so that a read beyond it is caught by AddressSanitizer.
#include "fuzz_support.h"
#include "sources.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > INT32_MAX) {
        return 0;
    }
    static FILE *const nowhere = std::fopen("/dev/null", "w");
    DIAGNOSTICS diag{};
    diag.stream = nowhere;
    diag.rsp_name = "in.rsp";
    diag.error.code = -1;

    SOURCE s{};
    s.kind = source_kind("pic.png");
    Require(s.kind != nullptr);
    s.as_written = "pic.png";
    s.file = static_cast<uint8_t *>(std::malloc(size));
    std::memcpy(s.file, data, size);
    s.length = int32_t(size);

    const SOURCE_REQUEST request{0, 0};
    uint32_t width = 0, height = 0;
    uint8_t palette[768];
    int32_t transparent = 0;
    bool ok = s.kind->size(&s, &request, &diag, &width, &height);
    if (ok) {
        Require(width >= 1 && width <= 0xFFFF && height >= 1 && height <= 0xFFFF);
        ok = s.kind->palette(&s, palette, &diag) == 1;
    }
    // Pictures beyond 16 M pixels are left out, to keep the run's memory
    // within libFuzzer's limit.
    if (ok && uint64_t(width) * height <= (1u << 24)) {
        ok = allocate_picture(&s, width, height, &diag);
        if (ok) {
            ok = s.kind->draw(&s, &request, &transparent, &diag);
            Require(transparent == 0);
        }
    }
    Require(ok || diag.error.code == ERR_DAMAGED_INPUT || diag.error.code == ERR_NO_MEMORY);
    Require(ok == (diag.error.code == -1));
    source_release(&s);
    return 0;
}
