// diagnostics.h - CELCUT's errors and notes.
//
// Standard output carries the numbered message of an error; the diagnostic
// stream (standard error) tells the rest, one line each: for an error where
// it happened and why, and notes about lines that are probably not what
// their writer meant although the run goes on.
//
// An error does not end the process here: the step that meets it records it
// in the run's error record and returns false, every step above it returns
// at once, and the program's entry prints the record and exits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The numbered errors; error n ends the program with exit code n + 1.
enum : int32_t {
    ERR_BAD_SOURCE_KIND = 0,
    ERR_NO_MEMORY = 1,
    ERR_OPEN_INPUT = 2,
    ERR_OPEN_OUTPUT = 3,
    ERR_WRITE_OUTPUT = 4,
    ERR_NO_SUCH_SHAPE = 5,
    ERR_READ_RESPONSE = 6,
    ERR_OPEN_PALETTE = 7,
    ERR_COORDINATE = 8,
    ERR_DIRECTIVE = 9,
    ERR_NO_TRANSPARENT = 10,
    ERR_BAD_FRAME = 11,
    ERR_FRAME_RANGE = 12,
    ERR_DAMAGED_INPUT = 13,
};

// Error n's message, as standard output shows it.
const char *celcut_message(int32_t n);

// An error that ended a run: its number (-1 while there is none) and its
// diagnostic line as the diagnostic stream shows it, with its line feed.
struct CELCUT_ERROR {
    int32_t code;
    char text[16896];
};

// Where diagnostics go and what they name: the response file and the line
// being worked on (line_number 0 while no line is: before the first, between
// the passes and at the end), with its text as read.
struct DIAGNOSTICS {
    FILE *stream;
    const char *rsp_name;
    uint32_t line_number;
    char line_text[256];
    CELCUT_ERROR error;
};

// A text (its first n bytes at most) as a diagnostic shows it: control
// characters escaped, and no more than 1024 bytes of it.
struct SHOWN {
    char text[4 * 1024 + 4];
};
SHOWN shown(const char *text, size_t n = SIZE_MAX);

// A note on the diagnostic stream; the run goes on.
[[gnu::format(printf, 2, 3)]] void note(DIAGNOSTICS *diag, const char *format, ...);

// Records error n with what happened (format and the values after it) as
// the run's error. Returns false, which the caller hands on.
[[gnu::format(printf, 3, 4)]] bool fail(DIAGNOSTICS *diag, int32_t n, const char *format, ...);
