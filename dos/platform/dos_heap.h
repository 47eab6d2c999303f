// dos_heap.h - what a DOS program can learn of its heap, the memory that
// malloc, calloc and realloc hand out: all of the extended memory from the
// end of the program's 64 KB stack to the end of the memory the host owns
// (its XMS block, or the extended memory the BIOS reports). Each block
// costs a 16-byte head and rounding of the request up to 16 bytes; blocks
// are 16-byte aligned. free ignores a pointer that malloc did not hand out
// and counts it in `refused`.
//
// The header compiles as C and as C++.
#ifndef QUADREL_DOS_HEAP_H
#define QUADREL_DOS_HEAP_H

#include "block_heap.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Free bytes, the largest block malloc can give now, the blocks in use and
// the refused frees.
void dos_heap_stats(HEAP_STATS *stats);

// The heap's first byte (stored in *begin) and its size in bytes; 0 when
// the host had no extended memory left for it.
uint32_t dos_heap_range(void **begin);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // QUADREL_DOS_HEAP_H
