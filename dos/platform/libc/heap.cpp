// heap.cpp - malloc, calloc, realloc and free of the DOS runtime: thin
// wrappers over the runtime's one HEAP (block_heap.h), which the entry
// starts over all of the extended memory that the host has left after the
// program's stack. free and realloc ignore a pointer that malloc did not
// hand out (or one given back already); dos_heap_stats counts them.
#include "dos_heap.h"
#include "runtime_state.h"

#include <stdlib.h>

extern "C" {

void *malloc(size_t size) {
    return heap_take(&g_dos_runtime.heap, size);
}

void *calloc(size_t count, size_t size) {
    return heap_take_zeroed(&g_dos_runtime.heap, count, size);
}

void *realloc(void *block, size_t size) {
    return heap_resize(&g_dos_runtime.heap, block, size);
}

void free(void *block) {
    heap_give(&g_dos_runtime.heap, block);
}

void dos_heap_stats(HEAP_STATS *stats) {
    heap_stats(&g_dos_runtime.heap, stats);
}

uint32_t dos_heap_range(void **begin) {
    *begin = g_dos_runtime.heap.base;
    return g_dos_runtime.heap.bytes;
}

} // extern "C"
