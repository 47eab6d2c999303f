// block_heap.cpp - the bounded first-fit heap of block_heap.h. Pieces are
// addressed by their offset from the heap's base, so heads and free links
// are the same 32-bit fields at both word sizes; every offset is checked
// against the heap's size before it is followed.
#include "block_heap.h"

#include <string.h>

namespace {

constexpr uint32_t kTaken = 0x4E4B4154u; // "TAKN"
constexpr uint32_t kFree = 0x45455246u;  // "FREE"
constexpr uint32_t kHead = HEAP_HEAD_BYTES;
constexpr uint32_t kSmallest = 2 * kHead; // a head and room for the free links

struct Head {
    uint32_t size;   // the whole piece, head included
    uint32_t below;  // size of the piece just below, 0 for the first
    uint32_t tag;    // kTaken or kFree
    uint32_t offset; // this piece's own offset, to tell a head from data
};

// In the payload of a free piece.
struct Links {
    uint32_t next;
    uint32_t previous;
};

Head LoadHead(const HEAP *heap, uint32_t offset) {
    Head head;
    memcpy(&head, heap->base + offset, sizeof head);
    return head;
}

void StoreHead(HEAP *heap, uint32_t offset, const Head &head) {
    memcpy(heap->base + offset, &head, sizeof head);
}

Links LoadLinks(const HEAP *heap, uint32_t offset) {
    Links links;
    memcpy(&links, heap->base + offset + kHead, sizeof links);
    return links;
}

void StoreLinks(HEAP *heap, uint32_t offset, const Links &links) {
    memcpy(heap->base + offset + kHead, &links, sizeof links);
}

void SetNext(HEAP *heap, uint32_t offset, uint32_t next) {
    Links links = LoadLinks(heap, offset);
    links.next = next;
    StoreLinks(heap, offset, links);
}

void SetPrevious(HEAP *heap, uint32_t offset, uint32_t previous) {
    Links links = LoadLinks(heap, offset);
    links.previous = previous;
    StoreLinks(heap, offset, links);
}

void Unlink(HEAP *heap, uint32_t offset) {
    const Links links = LoadLinks(heap, offset);
    if (links.previous == HEAP_NONE) {
        heap->first_free = links.next;
    } else {
        SetNext(heap, links.previous, links.next);
    }
    if (links.next != HEAP_NONE) {
        SetPrevious(heap, links.next, links.previous);
    }
}

// Tells the piece above the one at offset (if any) that its neighbour
// below is size bytes long.
void SetBelowOfNext(HEAP *heap, uint32_t offset, uint32_t size) {
    const uint32_t next = offset + size;
    if (next < heap->bytes) {
        Head head = LoadHead(heap, next);
        head.below = size;
        StoreHead(heap, next, head);
    }
}

// Makes [offset, offset + size) one free piece, joined with the piece above
// it when that one is free, at the head of the free list.
void Release(HEAP *heap, uint32_t offset, uint32_t size, uint32_t below) {
    const uint32_t next = offset + size;
    if (next < heap->bytes) {
        const Head above = LoadHead(heap, next);
        if (above.tag == kFree) {
            Unlink(heap, next);
            StoreHead(heap, next, Head{above.size, above.below, kFree, HEAP_NONE});
            size += above.size;
        }
    }
    StoreHead(heap, offset, Head{size, below, kFree, offset});
    StoreLinks(heap, offset, Links{heap->first_free, HEAP_NONE});
    if (heap->first_free != HEAP_NONE) {
        SetPrevious(heap, heap->first_free, offset);
    }
    heap->first_free = offset;
    SetBelowOfNext(heap, offset, size);
}

// A free-list entry that may be followed: inside the heap with room for a
// piece. The walks that use it also stop after as many steps as the heap
// has room for pieces, so a list damaged into a loop ends too.
bool InList(const HEAP *heap, uint32_t at) {
    return at != HEAP_NONE && heap->bytes >= kSmallest && at <= heap->bytes - kSmallest;
}

// The piece size for a request, or 0 when it can never fit.
uint32_t PieceBytes(const HEAP *heap, size_t bytes) {
    if (bytes == 0 || heap->bytes < kSmallest || bytes > heap->bytes - kHead) {
        return 0;
    }
    const uint32_t payload = (static_cast<uint32_t>(bytes) + (HEAP_ALIGNMENT - 1)) &
                             ~static_cast<uint32_t>(HEAP_ALIGNMENT - 1);
    return payload + kHead;
}

// The offset of the taken piece whose payload block is, or HEAP_NONE: the
// pointer must lie inside the heap on a payload boundary, and the head
// there must be a taken piece's that agrees with its neighbours.
uint32_t FindTaken(const HEAP *heap, const void *block) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    const uintptr_t base = reinterpret_cast<uintptr_t>(heap->base);
    if (heap->base == nullptr || at < base + kHead || at - base >= heap->bytes) {
        return HEAP_NONE;
    }
    const uintptr_t delta = at - base - kHead;
    if (delta % HEAP_ALIGNMENT != 0) {
        return HEAP_NONE;
    }
    const auto offset = static_cast<uint32_t>(delta);
    const Head head = LoadHead(heap, offset);
    if (head.tag != kTaken || head.offset != offset || head.size < kSmallest ||
        head.size % HEAP_ALIGNMENT != 0 || head.size > heap->bytes - offset) {
        return HEAP_NONE;
    }
    if (offset == 0 ? head.below != 0
                    : head.below > offset || head.below % HEAP_ALIGNMENT != 0 ||
                          LoadHead(heap, offset - head.below).size != head.below) {
        return HEAP_NONE;
    }
    const uint32_t next = offset + head.size;
    if (next < heap->bytes && LoadHead(heap, next).below != head.size) {
        return HEAP_NONE;
    }
    return offset;
}

// Takes `size` bytes of the free piece at offset (already unlinked) whose
// whole size is `whole`; the rest becomes a free piece when it can hold one.
void *TakeFrom(HEAP *heap, uint32_t offset, uint32_t whole, uint32_t below, uint32_t size) {
    if (whole - size >= kSmallest) {
        StoreHead(heap, offset, Head{size, below, kTaken, offset});
        Release(heap, offset + size, whole - size, size);
    } else {
        StoreHead(heap, offset, Head{whole, below, kTaken, offset});
        SetBelowOfNext(heap, offset, whole);
    }
    return heap->base + offset + kHead;
}

} // namespace

extern "C" {

int32_t heap_start(HEAP *heap, void *begin, size_t bytes) {
    heap->base = nullptr;
    heap->bytes = 0;
    heap->first_free = HEAP_NONE;
    heap->taken = 0;
    heap->refused = 0;
    const uintptr_t skip = (0 - reinterpret_cast<uintptr_t>(begin)) & (HEAP_ALIGNMENT - 1);
    if (begin == nullptr || bytes < skip + kSmallest) {
        return HEAP_ERROR_SMALL;
    }
    size_t usable = (bytes - skip) & ~static_cast<size_t>(HEAP_ALIGNMENT - 1);
    const size_t most = 0xFFFFFFFFu & ~static_cast<uint32_t>(HEAP_ALIGNMENT - 1);
    if (usable > most) {
        usable = most;
    }
    heap->base = static_cast<uint8_t *>(begin) + skip;
    heap->bytes = static_cast<uint32_t>(usable);
    Release(heap, 0, heap->bytes, 0);
    return HEAP_OK;
}

void *heap_take(HEAP *heap, size_t bytes) {
    const uint32_t size = PieceBytes(heap, bytes);
    if (size == 0) {
        return nullptr;
    }
    uint32_t steps = heap->bytes / kSmallest;
    for (uint32_t at = heap->first_free; InList(heap, at) && steps > 0; steps--) {
        const Head head = LoadHead(heap, at);
        if (head.size >= size) {
            Unlink(heap, at);
            heap->taken++;
            return TakeFrom(heap, at, head.size, head.below, size);
        }
        at = LoadLinks(heap, at).next;
    }
    return nullptr;
}

void *heap_take_zeroed(HEAP *heap, size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    void *block = heap_take(heap, count * size);
    if (block != nullptr) {
        memset(block, 0, count * size);
    }
    return block;
}

int32_t heap_give(HEAP *heap, void *block) {
    if (block == nullptr) {
        return HEAP_OK;
    }
    const uint32_t offset = FindTaken(heap, block);
    if (offset == HEAP_NONE) {
        heap->refused++;
        return HEAP_ERROR_FOREIGN;
    }
    const Head head = LoadHead(heap, offset);
    // The head stays behind inside the joined piece: marked free, it can
    // never pass for a taken piece's again.
    StoreHead(heap, offset, Head{head.size, head.below, kFree, HEAP_NONE});
    uint32_t start = offset;
    uint32_t size = head.size;
    uint32_t below = head.below;
    if (offset != 0) {
        const Head lower = LoadHead(heap, offset - head.below);
        if (lower.tag == kFree) {
            Unlink(heap, offset - head.below);
            start = offset - head.below;
            size += lower.size;
            below = lower.below;
        }
    }
    heap->taken--;
    Release(heap, start, size, below);
    return HEAP_OK;
}

void *heap_resize(HEAP *heap, void *block, size_t bytes) {
    if (block == nullptr) {
        return heap_take(heap, bytes);
    }
    const uint32_t offset = FindTaken(heap, block);
    if (offset == HEAP_NONE) {
        heap->refused++;
        return nullptr;
    }
    if (bytes == 0) {
        heap_give(heap, block);
        return nullptr;
    }
    const uint32_t size = PieceBytes(heap, bytes);
    if (size == 0) {
        return nullptr;
    }
    const Head head = LoadHead(heap, offset);
    if (size <= head.size) {
        if (head.size - size >= kSmallest) {
            StoreHead(heap, offset, Head{size, head.below, kTaken, offset});
            Release(heap, offset + size, head.size - size, size);
        }
        return block;
    }
    const uint32_t next = offset + head.size;
    if (next < heap->bytes) {
        const Head above = LoadHead(heap, next);
        if (above.tag == kFree && above.size >= size - head.size) {
            Unlink(heap, next);
            StoreHead(heap, next, Head{above.size, above.below, kFree, HEAP_NONE});
            return TakeFrom(heap, offset, head.size + above.size, head.below, size);
        }
    }
    void *moved = heap_take(heap, bytes);
    if (moved != nullptr) {
        memcpy(moved, block, head.size - kHead);
        heap_give(heap, block);
    }
    return moved;
}

void heap_stats(const HEAP *heap, HEAP_STATS *stats) {
    stats->free_bytes = 0;
    stats->largest_free = 0;
    stats->blocks_in_use = heap->taken;
    stats->refused = heap->refused;
    uint32_t steps = heap->bytes / kSmallest;
    for (uint32_t at = heap->first_free; InList(heap, at) && steps > 0; steps--) {
        const Head head = LoadHead(heap, at);
        stats->free_bytes += head.size - kHead;
        if (head.size - kHead > stats->largest_free) {
            stats->largest_free = head.size - kHead;
        }
        at = LoadLinks(heap, at).next;
    }
}

int32_t heap_check(const HEAP *heap) {
    uint32_t free_pieces = 0;
    uint32_t taken_pieces = 0;
    uint32_t below = 0;
    bool lower_free = false;
    for (uint32_t at = 0; at < heap->bytes;) {
        if (heap->bytes - at < kSmallest) {
            return HEAP_ERROR_DAMAGED;
        }
        const Head head = LoadHead(heap, at);
        const bool free = head.tag == kFree;
        if ((!free && head.tag != kTaken) || head.offset != at || head.below != below ||
            head.size < kSmallest || head.size % HEAP_ALIGNMENT != 0 ||
            head.size > heap->bytes - at || (free && lower_free)) {
            return HEAP_ERROR_DAMAGED;
        }
        (free ? free_pieces : taken_pieces)++;
        lower_free = free;
        below = head.size;
        at += head.size;
    }
    uint32_t listed = 0;
    uint32_t previous = HEAP_NONE;
    for (uint32_t at = heap->first_free; at != HEAP_NONE; at = LoadLinks(heap, at).next) {
        if (listed == free_pieces || at >= heap->bytes || at % HEAP_ALIGNMENT != 0) {
            return HEAP_ERROR_DAMAGED;
        }
        const Head head = LoadHead(heap, at);
        if (head.tag != kFree || head.offset != at || LoadLinks(heap, at).previous != previous) {
            return HEAP_ERROR_DAMAGED;
        }
        listed++;
        previous = at;
    }
    if (listed != free_pieces || taken_pieces != heap->taken) {
        return HEAP_ERROR_DAMAGED;
    }
    return HEAP_OK;
}

} // extern "C"
