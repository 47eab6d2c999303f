// diagnostics.cpp - CELCUT's errors and notes.
#include "diagnostics.h"

#include <cstdarg>
#include <cstring>

namespace {

// Indexed directly by the ERR_ numbers, so the order must match that enum. celcut_message checks
// no range: n must be 0 to 13.
const char *const error_messages[] = {
    "Error: Input file must be in .LBM, .PCX, .GIF, or .SHP format",
    "Error: Insufficient memory available",
    "Error: Could not open input file",
    "Error: Could not open output file",
    "Error: Could not write to output file",
    "Error: Shape number does not exist in shape file",
    "Error: Could not read response file",
    "Error: Could not open palette file",
    "Error: Coordinate must lie within source image",
    "Error: Invalid directive in response file",
    "Error: Transparent color must be given for PCX|FLI|FLC or SHP files",
    "Error: Bad frame in .FLI or .FLC",
    "Error: Frame number out of range or not specified in .FLI or .FLC",
    "Error: Input file is damaged or of an unsupported kind",
};

// One diagnostic line into out: "CELCUT: file:line: kind: what | line text"
// while a line is worked on, else "CELCUT: kind: what".
void report(const DIAGNOSTICS *diag, char *out, size_t size, const char *kind, const char *format,
            va_list args) {
    char what[8192];
    std::vsnprintf(what, sizeof what, format, args);
    if (diag->line_number > 0) {
        // The line's own line feed is left out of the count, or shown would print it as a visible
        // \n escape.
        size_t n = std::strlen(diag->line_text);
        if (n > 0 && diag->line_text[n - 1] == '\n') {
            n--;
        }
        // Both SHOWN temporaries live until the end of this statement, which keeps their text
        // valid during the call.
        std::snprintf(out, size, "CELCUT: %s:%u: %s: %s | %s\n", shown(diag->rsp_name).text,
                      diag->line_number, kind, what, shown(diag->line_text, n).text);
    } else {
        std::snprintf(out, size, "CELCUT: %s: %s\n", kind, what);
    }
}

} // namespace

const char *celcut_message(int32_t n) {
    return error_messages[n];
}

// The buffer fits the worst case exactly: 1024 bytes escaped to 4 characters each make 4096, then
// 3 dots and the terminator give 4100.
SHOWN shown(const char *text, size_t n) {
    constexpr size_t limit = 1024;
    SHOWN s;
    char *out = s.text;
    size_t o = 0, i = 0;
    for (; i < n && text[i] && i < limit; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char *escape = c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : nullptr;
        if (escape) {
            std::memcpy(out + o, escape, 2);
            o += 2;
        } else if (c < 0x20 || c == 0x7F) {
            // Size 5 leaves room for a terminator, which the next output overwrites; byte 0x1B
            // becomes the four characters \x1B.
            std::snprintf(out + o, 5, "\\x%02X", c);
            o += 4;
        } else {
            out[o++] = char(c);
        }
    }
    // True only when the limit stopped the loop with text left, so exactly 1024 bytes get no dots.
    if (i < n && text[i]) {
        std::memcpy(out + o, "...", 3);
        o += 3;
    }
    out[o] = '\0';
    return s;
}

void note(DIAGNOSTICS *diag, const char *format, ...) {
    // As large as the error record, so the longest line fits with its line feed: 8191 characters
    // of message, two shown texts of at most 4099 and about 30 more stay below 16896.
    char line[sizeof diag->error.text];
    va_list args;
    va_start(args, format);
    report(diag, line, sizeof line, "note", format, args);
    va_end(args);
    std::fputs(line, diag->stream);
}

bool fail(DIAGNOSTICS *diag, int32_t n, const char *format, ...) {
    // Nothing is printed here, and a later call would replace both code and text.
    diag->error.code = n;
    va_list args;
    va_start(args, format);
    report(diag, diag->error.text, sizeof diag->error.text, "error", format, args);
    va_end(args);
    return false;
}
