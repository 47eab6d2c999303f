// runtime.cpp - the block and string functions of the DOS C runtime, which
// the code calls and the compiler emits, and llabs. The heap, stdio, printf
// and the program entry are files of their own beside this one. Everything
// else the C headers declare is left undefined, so that a call of it fails
// the link instead of misbehaving at run time. 64-bit division comes from
// the compiler's i386 builtins archive.
//
// Compiled freestanding: no call here may be turned into a call of the
// function it implements.
#define QUADREL_DOS_RUNTIME 1

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" {

// The string instructions move 4 bytes a step after the direction flag is
// known clear (the host and the compiler's convention both keep it clear).
void *memcpy(void *__restrict to, const void *__restrict from, size_t size) {
    void *d = to;
    const void *s = from;
    size_t words = size >> 2;
    size_t bytes = size & 3;
    __asm__ volatile("rep movsl\n\t"
                     "movl %3, %%ecx\n\t"
                     "rep movsb"
                     : "+D"(d), "+S"(s), "+c"(words)
                     : "r"(bytes)
                     : "memory");
    return to;
}

// Overlapping blocks: a copy upwards runs from the top end, byte by byte
// with the direction flag set, which is cleared again at once.
void *memmove(void *to, const void *from, size_t size) {
    const uintptr_t d = reinterpret_cast<uintptr_t>(to);
    const uintptr_t s = reinterpret_cast<uintptr_t>(from);
    if (d <= s || d - s >= size) {
        return memcpy(to, from, size);
    }
    void *dt = static_cast<uint8_t *>(to) + size - 1;
    const void *st = static_cast<const uint8_t *>(from) + size - 1;
    __asm__ volatile("std\n\t"
                     "rep movsb\n\t"
                     "cld"
                     : "+D"(dt), "+S"(st), "+c"(size)
                     :
                     : "memory");
    return to;
}

void *memset(void *to, int value, size_t size) {
    void *d = to;
    uint32_t fill = 0x01010101u * uint8_t(value);
    size_t words = size >> 2;
    size_t bytes = size & 3;
    __asm__ volatile("rep stosl\n\t"
                     "movl %3, %%ecx\n\t"
                     "rep stosb"
                     : "+D"(d), "+c"(words), "+a"(fill)
                     : "r"(bytes)
                     : "memory");
    return to;
}

int memcmp(const void *a, const void *b, size_t size) {
    const auto *p = static_cast<const uint8_t *>(a);
    const auto *q = static_cast<const uint8_t *>(b);
    for (size_t i = 0; i < size; i++) {
        if (p[i] != q[i]) {
            return p[i] < q[i] ? -1 : 1;
        }
    }
    return 0;
}

void *memchr(const void *block, int value, size_t size) {
    const auto *p = static_cast<const uint8_t *>(block);
    for (size_t i = 0; i < size; i++) {
        if (p[i] == uint8_t(value)) {
            return const_cast<uint8_t *>(p + i);
        }
    }
    return nullptr;
}

size_t strlen(const char *text) {
    size_t n = 0;
    while (text[n] != 0) {
        n++;
    }
    return n;
}

int strcmp(const char *a, const char *b) {
    return strncmp(a, b, SIZE_MAX);
}

int strncmp(const char *a, const char *b, size_t size) {
    for (size_t i = 0; i < size; i++) {
        const auto x = uint8_t(a[i]);
        const auto y = uint8_t(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
        if (x == 0) {
            break;
        }
    }
    return 0;
}

long long llabs(long long value) {
    return value < 0 ? -value : value;
}

} // extern "C"
