/* block_heap.h - a bounded heap over one block of memory that the caller
   owns: first fit from a list of free blocks, splitting a larger free block
   and joining a freed block with its free neighbours. The DOS runtime's
   malloc, calloc, realloc and free are this heap over the extended memory
   that the host hands the program; the Linux tests run it over a buffer.

   Layout: the block is cut into pieces that tile it without gaps, each a
   16-byte head followed by its payload, every piece a multiple of 16 bytes
   long and 16-byte aligned (so every payload is 16-byte aligned at both
   word sizes). The head holds the piece's size, the size of the piece
   below it (to join with it), a tag saying taken or free, and the piece's
   offset in the heap. A free piece keeps the offsets of its neighbours in
   the free list in its payload. A request of n bytes takes a piece of
   16 + n rounded up to 16 bytes (at least 32): 16 to 31 bytes more than n.

   heap_give refuses, and counts, a pointer that is not the payload of a
   taken piece: one that the heap never handed out, one already given back
   and one whose head was overwritten; the heap stays as it was. Nothing is
   ever written outside the block, and no piece ends past it.

   Sizes are 32-bit: a heap covers at most 4 GB - 16 bytes. The header
   compiles as C and as C++. */
#ifndef QUADREL_DOS_BLOCK_HEAP_H
#define QUADREL_DOS_BLOCK_HEAP_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HEAP_HEAD_BYTES 16
#define HEAP_ALIGNMENT 16
#define HEAP_NONE 0xFFFFFFFFu /* no piece: the end of the free list */

/* Results of heap_start, heap_give and heap_check. */
#define HEAP_OK 0
#define HEAP_ERROR_SMALL (-1)   /* the block has no room for one piece */
#define HEAP_ERROR_FOREIGN (-2) /* not a pointer that the heap handed out */
#define HEAP_ERROR_DAMAGED (-3) /* heap_check: a head or the free list is wrong */

typedef struct HEAP {
    uint8_t *base;       /* the first piece, 16-byte aligned */
    uint32_t bytes;      /* the pieces' total size, a multiple of 16 */
    uint32_t first_free; /* offset of the first free piece, or HEAP_NONE */
    uint32_t taken;      /* pieces handed out and not given back */
    uint32_t refused;    /* heap_give and heap_resize calls with a foreign pointer */
} HEAP;

typedef struct HEAP_STATS {
    uint32_t free_bytes;    /* payload bytes of all free pieces */
    uint32_t largest_free;  /* the largest request that heap_take can meet now */
    uint32_t blocks_in_use; /* pieces handed out and not given back */
    uint32_t refused;       /* foreign pointers refused so far */
} HEAP_STATS;

/* Starts a heap over bytes bytes at begin (aligned up to 16 here); the
   heap never touches memory outside them. HEAP_ERROR_SMALL when less than
   one 32-byte piece fits. */
int32_t heap_start(HEAP *heap, void *begin, size_t bytes);

/* A 16-byte aligned block of at least bytes bytes, or NULL when bytes is 0
   or no free piece is large enough. */
void *heap_take(HEAP *heap, size_t bytes);

/* count * size bytes of zeros, or NULL (also when the product overflows). */
void *heap_take_zeroed(HEAP *heap, size_t count, size_t size);

/* Gives a block back. NULL is HEAP_OK and does nothing; a pointer that is
   not a taken block is HEAP_ERROR_FOREIGN, counted and otherwise ignored. */
int32_t heap_give(HEAP *heap, void *block);

/* realloc: the block with the first min(old, bytes) bytes kept, moved when
   it cannot grow in place; NULL block takes a new one; bytes 0 gives the
   block back and returns NULL. NULL when no room (the old block is kept) or
   for a foreign pointer (counted, nothing changed). */
void *heap_resize(HEAP *heap, void *block, size_t bytes);

/* The free bytes, the largest request that fits and the pieces in use. */
void heap_stats(const HEAP *heap, HEAP_STATS *stats);

/* Walks every piece and the free list: HEAP_OK when the pieces tile the
   heap, each head is consistent, no two free pieces are neighbours and
   the free list holds exactly the free pieces; else HEAP_ERROR_DAMAGED. */
int32_t heap_check(const HEAP *heap);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUADREL_DOS_BLOCK_HEAP_H */
