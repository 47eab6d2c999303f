/* string.h - declarations only; runtime.cpp defines the functions that the
   kit calls and the compiler emits (memcpy, memmove, memset, memcmp,
   memchr, strlen, strcmp, strncmp). */
#ifndef QUADREL_DOS_STRING_H
#define QUADREL_DOS_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Must go on copying from the low end upwards: memmove hands it overlapping blocks whose target
   lies below the source. */
void *memcpy(void *__restrict to, const void *__restrict from, size_t size);
/* With 10 bytes, a target 4 above the source is copied from the top down; one 10 or more above
   goes to memcpy. */
void *memmove(void *to, const void *from, size_t size);
/* Only the low byte of value counts: 0x1FF fills with 0xFF. */
void *memset(void *to, int value, size_t size);
int memcmp(const void *a, const void *b, size_t size);
void *memchr(const void *block, int value, size_t size);

size_t strlen(const char *text);
/* Bytes compare as unsigned, so 0x80 sorts after 'z'. The result is exactly -1, 0 or 1. */
int strcmp(const char *a, const char *b);
/* A size of 0 compares equal. */
int strncmp(const char *a, const char *b, size_t size);
int strcoll(const char *a, const char *b);
size_t strxfrm(char *__restrict to, const char *__restrict from, size_t size);
char *strcpy(char *__restrict to, const char *__restrict from);
char *strncpy(char *__restrict to, const char *__restrict from, size_t size);
char *strcat(char *__restrict to, const char *__restrict from);
char *strncat(char *__restrict to, const char *__restrict from, size_t size);
char *strchr(const char *text, int value);
char *strrchr(const char *text, int value);
char *strpbrk(const char *text, const char *set);
char *strstr(const char *text, const char *part);
size_t strspn(const char *text, const char *set);
size_t strcspn(const char *text, const char *set);
char *strtok(char *__restrict text, const char *__restrict separators);
char *strerror(int error);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif
