// runtime.cpp - the part of the C library that the kit's DOS programs and
// modules need: the block and string functions that the code calls and the
// compiler emits, llabs, and fputs/fwrite to the console for the one
// diagnostic line the library prints. Everything else the C headers declare
// is left undefined, so that a call of it fails the link instead of
// misbehaving at run time. 64-bit division comes from the compiler's i386
// builtins archive.
//
// Compiled freestanding: no call here may be turned into a call of the
// function it implements.
#define QUADREL_DOS_RUNTIME 1

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The console output, provided by the program's DOS file calls.
extern "C" void dos_console_write(const char *text, uint32_t length);

// stdout and stderr both go to the console; stdin reads nothing.
struct DOS_STREAM {
    int handle;
};

namespace {

DOS_STREAM console_in = {0};
DOS_STREAM console_out = {1};
DOS_STREAM console_error = {2};

bool IsConsole(FILE *stream) {
    return stream == &console_out || stream == &console_error;
}

} // namespace

extern "C" {

FILE *const stdin = &console_in;
FILE *const stdout = &console_out;
FILE *const stderr = &console_error;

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

int fputs(const char *__restrict text, FILE *__restrict stream) {
    if (!IsConsole(stream)) {
        return EOF;
    }
    dos_console_write(text, uint32_t(strlen(text)));
    return 0;
}

// The compiler writes fputs of a string constant as fwrite.
size_t fwrite(const void *__restrict from, size_t size, size_t count, FILE *__restrict stream) {
    if (!IsConsole(stream) || size == 0) {
        return 0;
    }
    dos_console_write(static_cast<const char *>(from), uint32_t(size * count));
    return count;
}

} // extern "C"
