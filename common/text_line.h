// text_line.h - one line of text, built without a formatting library: the
// DOS programs' messages and reports, and the demo's titles and refusals.
// Text that does not fit is cut; room for the line end is always kept.
#pragma once

#include <stdint.h>

struct TEXT_LINE {
    char text[200];
    uint32_t length;
};

inline void LineAdd(TEXT_LINE &line, const char *s) {
    while (*s != 0 && line.length + 3 < sizeof line.text) {
        line.text[line.length++] = *s++;
    }
    line.text[line.length] = 0;
}

// digits of value in hexadecimal, upper case, with leading zeros (1 to 8).
inline void LineAddHex(TEXT_LINE &line, uint32_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    char text[9];
    for (int i = digits - 1; i >= 0; i--) {
        text[i] = kDigits[value & 15];
        value >>= 4;
    }
    text[digits] = 0;
    LineAdd(line, text);
}

// A magnitude in decimal, after a minus sign when negative is set.
inline void LineAddDecimal(TEXT_LINE &line, uint32_t magnitude, bool negative) {
    char text[12];
    uint32_t n = sizeof text - 1;
    text[n] = 0;
    do {
        text[--n] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        text[--n] = '-';
    }
    LineAdd(line, text + n);
}

inline void LineAddNumber(TEXT_LINE &line, int32_t value) {
    LineAddDecimal(line, value < 0 ? 0u - uint32_t(value) : uint32_t(value), value < 0);
}

inline void LineAddUnsigned(TEXT_LINE &line, uint32_t value) {
    LineAddDecimal(line, value, false);
}

inline void LineAddPart(TEXT_LINE &line, const char *s) {
    LineAdd(line, s);
}

inline void LineAddPart(TEXT_LINE &line, int32_t value) {
    LineAddNumber(line, value);
}

inline void LineAddPart(TEXT_LINE &line, uint32_t value) {
    LineAddUnsigned(line, value);
}

// Appends texts and numbers in order.
template <typename... PARTS> void LineAddAll(TEXT_LINE &line, const PARTS &...parts) {
    (LineAddPart(line, parts), ...);
}

// Ends the line with CR LF (in the room kept for it) and starts it afresh;
// returns the length of the ended line, whose text stays in line.text.
inline uint32_t LineEnd(TEXT_LINE &line) {
    line.text[line.length++] = '\r';
    line.text[line.length++] = '\n';
    line.text[line.length] = 0;
    const uint32_t length = line.length;
    line.length = 0;
    return length;
}
