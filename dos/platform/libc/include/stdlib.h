/* stdlib.h - declarations only. The C++ library's <cstdlib> names all of
   these; the DOS runtime defines malloc, calloc, realloc, free, exit and
   llabs (see runtime.cpp, heap.cpp, entry.cpp), so a call of any other one
   fails the link. */
#ifndef QUADREL_DOS_STDLIB_H
#define QUADREL_DOS_STDLIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The entry returns the status given to exit to the start file unchanged. */
#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
/* The smallest value that the C standard permits. */
#define RAND_MAX 0x7FFF
#define MB_CUR_MAX 1

typedef struct {
    int quot, rem;
} div_t;
typedef struct {
    long quot, rem;
} ldiv_t;
typedef struct {
    long long quot, rem;
} lldiv_t;

void abort(void) __attribute__((__noreturn__));
/* Jumps straight back to the entry's frame, so destructors of local objects in the frames it
   leaves do not run. Streams are still flushed and closed there. */
void exit(int status) __attribute__((__noreturn__));
void _Exit(int status) __attribute__((__noreturn__));
void quick_exit(int status) __attribute__((__noreturn__));
int atexit(void (*function)(void));
int at_quick_exit(void (*function)(void));

int abs(int value);
long labs(long value);
/* The smallest long long must not be passed, since its negation does not fit the type. */
long long llabs(long long value);
div_t div(int numerator, int denominator);
ldiv_t ldiv(long numerator, long denominator);
lldiv_t lldiv(long long numerator, long long denominator);

double atof(const char *text);
int atoi(const char *text);
long atol(const char *text);
long long atoll(const char *text);
double strtod(const char *text, char **end);
float strtof(const char *text, char **end);
long double strtold(const char *text, char **end);
long strtol(const char *text, char **end, int base);
unsigned long strtoul(const char *text, char **end, int base);
long long strtoll(const char *text, char **end, int base);
unsigned long long strtoull(const char *text, char **end, int base);

/* A size of 0 gives NULL, so NULL does not by itself mean that memory ran out. Blocks are 16-byte
   aligned. */
void *malloc(size_t size);
void *calloc(size_t count, size_t size);
/* When there is no room the result is NULL and the old block stays valid, so keep the old pointer
   until the result is checked. Size 0 gives the block back and also returns NULL. */
void *realloc(void *block, size_t size);
void *aligned_alloc(size_t alignment, size_t size);
/* NULL is accepted and does nothing. */
void free(void *block);

void *bsearch(const void *key, const void *base, size_t count, size_t size,
              int (*compare)(const void *, const void *));
void qsort(void *base, size_t count, size_t size, int (*compare)(const void *, const void *));

int rand(void);
void srand(unsigned seed);
char *getenv(const char *name);
int system(const char *command);

int mblen(const char *text, size_t size);
int mbtowc(wchar_t *wide, const char *text, size_t size);
int wctomb(char *text, wchar_t wide);
size_t mbstowcs(wchar_t *wide, const char *text, size_t count);
size_t wcstombs(char *text, const wchar_t *wide, size_t count);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif
