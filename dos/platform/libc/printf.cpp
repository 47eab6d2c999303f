// printf.cpp - the DOS runtime's printf family over the formatting engine
// (format.h). Text for a stream is gathered in pieces of up to 256
// characters, so that a line on the console is one DOS call, not one per
// conversion.
#include "format.h"

#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

namespace {

// The sink context of one vfprintf call; length never exceeds the size of pending.
struct StreamText {
    FILE *stream;
    bool failed;
    size_t length;
    char pending[256];
};

// A short write sets failed for good, but the pending text is dropped either way, so formatting
// runs on to its end and later pieces are still tried.
void Send(StreamText *text) {
    if (text->length != 0 && fwrite(text->pending, 1, text->length, text->stream) != text->length) {
        text->failed = true;
    }
    text->length = 0;
}

void StreamWrite(void *context, const char *from, size_t length) {
    auto *text = static_cast<StreamText *>(context);
    for (size_t i = 0; i < length; i++) {
        // Room is made only when another character arrives, so 300 characters go out as 256 here
        // and 44 from the last Send in vfprintf.
        if (text->length == sizeof text->pending) {
            Send(text);
        }
        text->pending[text->length++] = from[i];
    }
}

// Capped so that a huge length cannot turn negative and look like a failure.
int Result(size_t length) {
    return length > INT_MAX ? INT_MAX : int(length);
}

} // namespace

extern "C" {

int vsnprintf(char *__restrict text, size_t size, const char *__restrict format,
              va_list arguments) {
    // The length is that of the whole text, so a result of size or more means it was cut.
    return Result(format_to_buffer(text, size, format, arguments));
}

int snprintf(char *__restrict text, size_t size, const char *__restrict format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(text, size, format, arguments);
    va_end(arguments);
    return length;
}

int vfprintf(FILE *__restrict stream, const char *__restrict format, va_list arguments) {
    StreamText text;
    text.stream = stream;
    text.failed = false;
    text.length = 0;
    const FORMAT_SINK sink = {StreamWrite, &text};
    const size_t length = format_text(&sink, format, arguments);
    // The tail is still pending after formatting; without this call a short text would never reach
    // the stream. It must come before failed is read, since it may set it.
    Send(&text);
    return text.failed ? -1 : Result(length);
}

int fprintf(FILE *__restrict stream, const char *__restrict format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = vfprintf(stream, format, arguments);
    va_end(arguments);
    return length;
}

int vprintf(const char *__restrict format, va_list arguments) {
    return vfprintf(stdout, format, arguments);
}

int printf(const char *__restrict format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = vfprintf(stdout, format, arguments);
    va_end(arguments);
    return length;
}

} // extern "C"
