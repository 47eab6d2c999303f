/* stdio.h - declarations. The DOS runtime defines the streams (stdio.cpp:
   fopen, fclose, fread, fwrite, fflush, fgetc, getc, fputc, putc, putchar,
   fputs, puts, fseek, ftell, rewind, feof, ferror, clearerr, remove; stdin
   reads nothing, stdout and stderr write to the console) and the printf
   family without floating point (printf.cpp: printf, fprintf, snprintf,
   vprintf, vfprintf, vsnprintf). Every other function here is declared for
   the C++ library's <cstdio> and is not defined, so a call of one fails the
   link. */
#ifndef QUADREL_DOS_STDIO_H
#define QUADREL_DOS_STDIO_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DOS_STREAM FILE;
typedef struct {
    long long position;
} fpos_t;

#define EOF (-1)
#define BUFSIZ 512
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#define _IOFBF 0
#define _IOLBF 1
#define _IONBF 2
#define FILENAME_MAX 80
#define FOPEN_MAX 8
#define L_tmpnam 16
#define TMP_MAX 1

extern FILE *const stdin;
extern FILE *const stdout;
extern FILE *const stderr;
#define stdin stdin
#define stdout stdout
#define stderr stderr

int fputs(const char *__restrict text, FILE *__restrict stream);

void clearerr(FILE *stream);
int fclose(FILE *stream);
int feof(FILE *stream);
int ferror(FILE *stream);
int fflush(FILE *stream);
int fgetc(FILE *stream);
int fgetpos(FILE *__restrict stream, fpos_t *__restrict position);
char *fgets(char *__restrict text, int size, FILE *__restrict stream);
FILE *fopen(const char *__restrict path, const char *__restrict mode);
int fprintf(FILE *__restrict stream, const char *__restrict format, ...);
int fputc(int value, FILE *stream);
size_t fread(void *__restrict to, size_t size, size_t count, FILE *__restrict stream);
FILE *freopen(const char *__restrict path, const char *__restrict mode, FILE *__restrict stream);
int fscanf(FILE *__restrict stream, const char *__restrict format, ...);
int fseek(FILE *stream, long offset, int origin);
int fsetpos(FILE *stream, const fpos_t *position);
long ftell(FILE *stream);
size_t fwrite(const void *__restrict from, size_t size, size_t count, FILE *__restrict stream);
int getc(FILE *stream);
int getchar(void);
char *gets(char *text);
void perror(const char *text);
int printf(const char *__restrict format, ...);
int putc(int value, FILE *stream);
int putchar(int value);
int puts(const char *text);
int remove(const char *path);
int rename(const char *from, const char *to);
void rewind(FILE *stream);
int scanf(const char *__restrict format, ...);
void setbuf(FILE *__restrict stream, char *__restrict buffer);
int setvbuf(FILE *__restrict stream, char *__restrict buffer, int mode, size_t size);
int sprintf(char *__restrict text, const char *__restrict format, ...);
int snprintf(char *__restrict text, size_t size, const char *__restrict format, ...);
int sscanf(const char *__restrict text, const char *__restrict format, ...);
FILE *tmpfile(void);
char *tmpnam(char *path);
int ungetc(int value, FILE *stream);
int vfprintf(FILE *__restrict stream, const char *__restrict format, va_list arguments);
int vfscanf(FILE *__restrict stream, const char *__restrict format, va_list arguments);
int vprintf(const char *__restrict format, va_list arguments);
int vscanf(const char *__restrict format, va_list arguments);
int vsprintf(char *__restrict text, const char *__restrict format, va_list arguments);
int vsnprintf(char *__restrict text, size_t size, const char *__restrict format, va_list arguments);
int vsscanf(const char *__restrict text, const char *__restrict format, va_list arguments);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif
