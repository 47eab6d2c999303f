// The DOS runtime's heap engine (dos/platform/libc/block_heap.h) over a
// buffer with guard bytes on both sides.
#include "block_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr size_t kGuard = 256;
constexpr uint8_t kGuardByte = 0xA5;

// A heap over `bytes` bytes that start `skew` bytes past a 16-byte boundary,
// with guard bytes around them.
struct Arena {
    std::vector<uint8_t> memory;
    uint8_t *begin = nullptr;
    size_t bytes = 0;
    HEAP heap = {};
};

void StartArena(Arena &arena, size_t bytes, size_t skew) {
    arena.memory.assign(bytes + 2 * kGuard + 16, kGuardByte);
    const auto raw = reinterpret_cast<uintptr_t>(arena.memory.data()) + kGuard;
    arena.begin = arena.memory.data() + kGuard + ((16 - raw % 16) % 16) + skew;
    arena.bytes = bytes;
    ASSERT_EQ(heap_start(&arena.heap, arena.begin, bytes), HEAP_OK);
}

// Every byte outside [begin, begin + bytes) still holds the guard pattern.
bool GuardsIntact(const Arena &arena) {
    for (size_t i = 0; i < arena.memory.size(); i++) {
        const uint8_t *at = arena.memory.data() + i;
        if ((at < arena.begin || at >= arena.begin + arena.bytes) && *at != kGuardByte) {
            return false;
        }
    }
    return true;
}

bool Inside(const Arena &arena, const void *block, size_t size) {
    const auto *at = static_cast<const uint8_t *>(block);
    return at >= arena.begin && at + size <= arena.begin + arena.bytes;
}

HEAP_STATS Stats(const HEAP &heap) {
    HEAP_STATS stats;
    heap_stats(&heap, &stats);
    return stats;
}

// Taking blocks until none is left stays inside the heap, aligned, and
// never touches the guards; giving them all back returns one whole piece.
// A piece is a 16-byte head and the request rounded up to 16.
TEST(BlockHeap, ExhaustionStaysInsideAndEverythingComesBack) {
    for (const size_t skew : {0, 3, 8}) {
        Arena arena;
        StartArena(arena, 10000, skew);
        const uint32_t whole = Stats(arena.heap).largest_free;
        EXPECT_EQ(whole, (10000 - (16 - skew) % 16) / 16 * 16 - HEAP_HEAD_BYTES);

        std::vector<void *> blocks;
        size_t request = 1;
        uint8_t *last = nullptr;
        for (;;) {
            void *block = heap_take(&arena.heap, request);
            if (block == nullptr) {
                break;
            }
            auto *at = static_cast<uint8_t *>(block);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
            ASSERT_TRUE(Inside(arena, block, request));
            if (last != nullptr) {
                const size_t previous = request - 37;
                EXPECT_EQ(size_t(at - last), HEAP_HEAD_BYTES + (previous + 15) / 16 * 16);
            }
            memset(block, 0x11, request);
            blocks.push_back(block);
            last = at;
            request += 37;
        }
        EXPECT_LT(Stats(arena.heap).largest_free, request);
        EXPECT_EQ(heap_take(&arena.heap, whole + 1), nullptr);
        EXPECT_TRUE(GuardsIntact(arena));
        EXPECT_EQ(heap_check(&arena.heap), HEAP_OK);

        // Every other block first, then the rest: each give joins neighbours.
        for (size_t i = 0; i < blocks.size(); i += 2) {
            EXPECT_EQ(heap_give(&arena.heap, blocks[i]), HEAP_OK);
        }
        for (size_t i = 1; i < blocks.size(); i += 2) {
            EXPECT_EQ(heap_give(&arena.heap, blocks[i]), HEAP_OK);
        }
        const HEAP_STATS stats = Stats(arena.heap);
        EXPECT_EQ(stats.blocks_in_use, 0u);
        EXPECT_EQ(stats.largest_free, whole);
        EXPECT_EQ(stats.free_bytes, whole);
        EXPECT_EQ(heap_check(&arena.heap), HEAP_OK);
        void *all = heap_take(&arena.heap, whole);
        ASSERT_NE(all, nullptr);
        memset(all, 0x22, whole);
        EXPECT_TRUE(GuardsIntact(arena));
    }
}

// Three blocks fill the heap; given back in every order they join into one.
TEST(BlockHeap, JoinsNeighboursInEveryOrder) {
    std::vector<int> order = {0, 1, 2};
    do {
        Arena arena;
        StartArena(arena, 3 * 64, 0);
        void *blocks[3];
        for (void *&block : blocks) {
            block = heap_take(&arena.heap, 48);
            ASSERT_NE(block, nullptr);
        }
        EXPECT_EQ(heap_take(&arena.heap, 1), nullptr);
        for (const int i : order) {
            EXPECT_EQ(heap_give(&arena.heap, blocks[i]), HEAP_OK);
            EXPECT_EQ(heap_check(&arena.heap), HEAP_OK);
        }
        EXPECT_EQ(Stats(arena.heap).largest_free, 3 * 64 - HEAP_HEAD_BYTES);
    } while (std::next_permutation(order.begin(), order.end()));
}

// Pointers the heap did not hand out are refused and counted, and leave it
// as it was.
TEST(BlockHeap, RefusesForeignPointers) {
    Arena arena;
    StartArena(arena, 4096, 0);
    auto *a = static_cast<uint8_t *>(heap_take(&arena.heap, 100));
    auto *b = static_cast<uint8_t *>(heap_take(&arena.heap, 100));
    auto *c = static_cast<uint8_t *>(heap_take(&arena.heap, 100));
    ASSERT_TRUE(a && b && c);
    // Data in a payload that looks like a head does not pass for one.
    memset(b, 0, 100);
    ASSERT_EQ(heap_give(&arena.heap, a), HEAP_OK);
    uint8_t outside = 0;
    uint8_t *const foreign[] = {
        a,                  // given back already
        b + 16,             // inside a payload, on a 16-byte boundary
        b + 1,              // inside a payload, unaligned
        &outside,           // not in the heap at all
        arena.begin,        // the first head itself
        arena.begin + 4096, // just past the heap
    };
    const HEAP_STATS before = Stats(arena.heap);
    for (uint8_t *pointer : foreign) {
        EXPECT_EQ(heap_give(&arena.heap, pointer), HEAP_ERROR_FOREIGN);
        EXPECT_EQ(heap_resize(&arena.heap, pointer, 10), nullptr);
    }
    const HEAP_STATS after = Stats(arena.heap);
    EXPECT_EQ(after.refused, before.refused + 2 * std::size(foreign));
    EXPECT_EQ(after.free_bytes, before.free_bytes);
    EXPECT_EQ(after.blocks_in_use, 2u);
    EXPECT_EQ(heap_check(&arena.heap), HEAP_OK);
    EXPECT_EQ(heap_give(&arena.heap, nullptr), HEAP_OK);
    EXPECT_TRUE(GuardsIntact(arena));
}

void Fill(void *block, size_t size, uint8_t seed) {
    auto *at = static_cast<uint8_t *>(block);
    for (size_t i = 0; i < size; i++) {
        at[i] = uint8_t(seed + i * 7);
    }
}

bool Holds(const void *block, size_t size, uint8_t seed) {
    const auto *at = static_cast<const uint8_t *>(block);
    for (size_t i = 0; i < size; i++) {
        if (at[i] != uint8_t(seed + i * 7)) {
            return false;
        }
    }
    return true;
}

// Resizing keeps the contents: in place when shrinking or when the piece
// above is free, moved when it is taken; a resize that cannot be met keeps
// the old block as it was.
TEST(BlockHeap, ResizeKeepsContents) {
    Arena arena;
    StartArena(arena, 2048, 0);
    void *a = heap_resize(&arena.heap, nullptr, 100);
    ASSERT_NE(a, nullptr);
    Fill(a, 100, 1);
    void *grown = heap_resize(&arena.heap, a, 300);
    EXPECT_EQ(grown, a) << "the piece above is free: grows in place";
    EXPECT_TRUE(Holds(grown, 100, 1));
    Fill(grown, 300, 2);

    void *b = heap_take(&arena.heap, 50);
    ASSERT_NE(b, nullptr);
    Fill(b, 50, 3);
    void *moved = heap_resize(&arena.heap, grown, 600);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, grown) << "the piece above is taken: moves";
    EXPECT_TRUE(Holds(moved, 300, 2));
    EXPECT_TRUE(Holds(b, 50, 3));

    void *shrunk = heap_resize(&arena.heap, moved, 40);
    EXPECT_EQ(shrunk, moved);
    EXPECT_TRUE(Holds(shrunk, 40, 2));
    EXPECT_EQ(heap_check(&arena.heap), HEAP_OK);

    EXPECT_EQ(heap_resize(&arena.heap, shrunk, 4000), nullptr);
    EXPECT_TRUE(Holds(shrunk, 40, 2));
    EXPECT_EQ(heap_resize(&arena.heap, shrunk, 0), nullptr);
    EXPECT_EQ(Stats(arena.heap).blocks_in_use, 1u);
    EXPECT_EQ(heap_check(&arena.heap), HEAP_OK);
    EXPECT_TRUE(GuardsIntact(arena));
}

TEST(BlockHeap, ZeroedTakesAndSizesThatNeverFit) {
    Arena arena;
    StartArena(arena, 1024, 0);
    void *dirty = heap_take(&arena.heap, 200);
    ASSERT_NE(dirty, nullptr);
    memset(dirty, 0xFF, 200);
    heap_give(&arena.heap, dirty);
    auto *zeroed = static_cast<uint8_t *>(heap_take_zeroed(&arena.heap, 25, 8));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_TRUE(std::all_of(zeroed, zeroed + 200, [](uint8_t v) { return v == 0; }));

    EXPECT_EQ(heap_take(&arena.heap, 0), nullptr);
    EXPECT_EQ(heap_take_zeroed(&arena.heap, 0, 8), nullptr);
    EXPECT_EQ(heap_take_zeroed(&arena.heap, SIZE_MAX / 2 + 1, 2), nullptr);
    EXPECT_EQ(heap_take(&arena.heap, SIZE_MAX), nullptr);
    EXPECT_EQ(heap_take(&arena.heap, SIZE_MAX - 8), nullptr);

    HEAP tiny;
    uint8_t small[40];
    EXPECT_EQ(heap_start(&tiny, small + 1, 31), HEAP_ERROR_SMALL);
    EXPECT_EQ(heap_take(&tiny, 1), nullptr);
}

// Random takes, gives and resizes against a model of the live blocks:
// blocks never overlap, stay inside, keep their contents, and a take fails
// only when no free piece could hold it.
TEST(BlockHeap, RandomSequencesAgreeWithAModel) {
    for (const uint32_t seed : {1u, 2u, 3u}) {
        Arena arena;
        StartArena(arena, 64 * 1024, seed);
        std::mt19937 random(seed);
        struct Live {
            size_t size;
            uint8_t fill;
        };
        std::map<uint8_t *, Live> live;
        uint8_t next_fill = 0;
        for (int step = 0; step < 20000; step++) {
            const uint32_t choice = random() % 10;
            const size_t size = random() % 4 == 0 ? random() % 8000 : random() % 300;
            if (choice < 5 || live.empty()) {
                const uint32_t largest = Stats(arena.heap).largest_free;
                auto *block = static_cast<uint8_t *>(heap_take(&arena.heap, size));
                if (block == nullptr) {
                    ASSERT_TRUE(size == 0 || size > largest) << "step " << step;
                    continue;
                }
                ASSERT_NE(size, 0u);
                Fill(block, size, ++next_fill);
                live[block] = {size, next_fill};
            } else {
                auto it = live.begin();
                std::advance(it, random() % live.size());
                uint8_t *block = it->first;
                const Live old = it->second;
                ASSERT_TRUE(Holds(block, old.size, old.fill)) << "step " << step;
                if (choice < 8) {
                    ASSERT_EQ(heap_give(&arena.heap, block), HEAP_OK);
                    live.erase(it);
                } else {
                    auto *moved = static_cast<uint8_t *>(heap_resize(&arena.heap, block, size));
                    if (size == 0) {
                        ASSERT_EQ(moved, nullptr);
                        live.erase(it);
                    } else if (moved == nullptr) {
                        ASSERT_TRUE(Holds(block, old.size, old.fill));
                    } else {
                        ASSERT_TRUE(Holds(moved, std::min(size, old.size), old.fill));
                        live.erase(it);
                        Fill(moved, size, ++next_fill);
                        live[moved] = {size, next_fill};
                    }
                }
            }
            uint8_t *end = arena.begin;
            for (const auto &[block, entry] : live) {
                ASSERT_GE(block, end) << "step " << step << ": blocks overlap";
                ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
                end = block + entry.size;
            }
            ASSERT_LE(end, arena.begin + arena.bytes);
            if (step % 64 == 0) {
                ASSERT_EQ(heap_check(&arena.heap), HEAP_OK) << "step " << step;
            }
            ASSERT_EQ(Stats(arena.heap).blocks_in_use, live.size());
        }
        for (const auto &[block, entry] : live) {
            ASSERT_TRUE(Holds(block, entry.size, entry.fill));
            heap_give(&arena.heap, block);
        }
        EXPECT_EQ(Stats(arena.heap).free_bytes, arena.heap.bytes - HEAP_HEAD_BYTES);
        EXPECT_TRUE(GuardsIntact(arena));
    }
}

} // namespace
