// dos_file_whole.cpp - whole-file reads and writes over the DOS file calls,
// the read into a block from the heap.
#include "dos_file.h"
#include "dos_heap.h"

#include <stdint.h>
#include <stdlib.h>

extern "C" {

int32_t dos_file_load(const char *name, uint8_t **data, uint32_t *size) {
    *data = nullptr;
    *size = 0;
    const int32_t handle = dos_open(name, DOS_OPEN_READ);
    if (handle < 0) {
        return handle;
    }
    int32_t result = dos_seek(handle, 0, DOS_SEEK_END);
    const int32_t length = result;
    // A position of 2 GB or more reads as a negative value below every
    // error code.
    if (result < -0xFFFF) {
        result = DOS_ERROR_TOO_BIG;
    }
    if (result >= 0) {
        result = dos_seek(handle, 0, DOS_SEEK_SET);
    }
    uint8_t *block = nullptr;
    if (result >= 0) {
        void *heap = nullptr;
        HEAP_STATS stats;
        dos_heap_stats(&stats);
        if (uint32_t(length) > dos_heap_range(&heap)) {
            result = DOS_ERROR_TOO_BIG;
        } else if (uint32_t(length) > stats.largest_free) {
            result = DOS_ERROR_NO_MEMORY;
        } else {
            block = static_cast<uint8_t *>(malloc(length == 0 ? 1 : uint32_t(length)));
            result = block == nullptr ? DOS_ERROR_NO_MEMORY : 0;
        }
    }
    if (result >= 0) {
        // A file that shrank since its size was taken gives what is left.
        result = dos_read(handle, block, uint32_t(length));
    }
    dos_close(handle);
    if (result < 0) {
        free(block);
        return result;
    }
    *data = block;
    *size = uint32_t(result);
    return 0;
}

int32_t dos_file_save(const char *name, const void *data, uint32_t size) {
    const int32_t handle = dos_create(name);
    if (handle < 0) {
        return handle;
    }
    int32_t result = size == 0 ? 0 : dos_write(handle, data, size);
    if (result >= 0) {
        result = uint32_t(result) == size ? 0 : DOS_ERROR_DISK_FULL;
    }
    const int32_t closed = dos_close(handle);
    return result < 0 ? result : closed;
}

} // extern "C"
