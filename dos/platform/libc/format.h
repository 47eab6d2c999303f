/* format.h - the formatting engine behind the DOS runtime's printf family:
   a printf format and its arguments turned into text, handed to a sink
   piece by piece, so that the same code fills a caller's buffer (snprintf)
   and writes a stream (printf, fprintf).

   Conversions: d i u x X o c s p %; flags - 0 + space #; a width and a
   precision, each a number or *; lengths hh h l ll z j t. No floating
   point: e f g a and the like, and n, are written out as they stand
   (%f stays "%f"), with their argument left unread. %s of NULL is
   "(null)"; %p is 0x and lower-case hexadecimal digits.

   The header compiles as C and as C++. */
#ifndef QUADREL_DOS_FORMAT_H
#define QUADREL_DOS_FORMAT_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FORMAT_SINK {
    void (*write)(void *context, const char *text, size_t length);
    void *context;
} FORMAT_SINK;

/* Formats into the sink; returns the number of characters produced. */
size_t format_text(const FORMAT_SINK *sink, const char *format, va_list arguments);

/* vsnprintf: at most size - 1 characters and a terminating zero into
   buffer (nothing at all when size is 0; buffer may then be NULL); returns
   the length of the whole text, which may be more than was stored. */
size_t format_to_buffer(char *buffer, size_t size, const char *format, va_list arguments);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUADREL_DOS_FORMAT_H */
