// rsp_parse.cpp - reading and parsing response-file lines.
//
// A response-file line is a list of keyword directives separated by ";".
// Keywords are matched without regard to case and anywhere inside their
// token, in a fixed search order, which gives the format its quirks: the
// token "xtl=3,4" sets the top-left corner and "hs=1,2 tc=5" only the hot
// spot. A token of white space alone ends the parsing of its line.
#include "rsp_parse.h"
#include "sources.h"

#include <climits>
#include <cstring>
#include <type_traits>

namespace {

struct RSP_KEYWORD {
    int32_t id;
    const char *text; // lower case
};

enum : int32_t {
    KEY_SOURCE = 1,
    KEY_TOP_LEFT = 2,
    KEY_BOTTOM_RIGHT = 3,
    KEY_HOT_SPOT = 4,
    KEY_TRANSPARENT = 5,
    KEY_SHAPE_NUMBER = 6,
    KEY_SAVE_COLORS = 7,
    KEY_FRAMES = 8,
};

// The search order: the first keyword that occurs in a token decides it.
constexpr RSP_KEYWORD keywords[] = {
    {KEY_SOURCE, "source_file="},
    {KEY_SOURCE, "sf="},
    {KEY_SHAPE_NUMBER, "shape_number="},
    {KEY_SHAPE_NUMBER, "sn="},
    {KEY_TOP_LEFT, "top_left="},
    {KEY_TOP_LEFT, "tl="},
    {KEY_BOTTOM_RIGHT, "bottom_right="},
    {KEY_BOTTOM_RIGHT, "br="},
    {KEY_HOT_SPOT, "hot_spot="},
    {KEY_HOT_SPOT, "hs="},
    {KEY_TRANSPARENT, "transparent_color="},
    {KEY_TRANSPARENT, "tc="},
    {KEY_SAVE_COLORS, "save_colors"},
    {KEY_SAVE_COLORS, "sc"},
    {KEY_FRAMES, "frame_number="},
    {KEY_FRAMES, "fn="},
    {0, nullptr},
};

inline char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// True when the lower-case needle occurs in text, compared without regard to
// case.
bool contains_nocase(const char *text, const char *needle) {
    const size_t n = std::strlen(needle);
    for (; *text; text++) {
        size_t i = 0;
        while (i < n && ascii_lower(text[i]) == needle[i]) {
            i++;
        }
        if (i == n) {
            return true;
        }
    }
    return false;
}

// Results of reading numbers.
enum : int32_t {
    READ_OK = 0,
    READ_NO_DIGIT = 1,
    READ_TOO_LARGE = 2,
};

// Reads a decimal integer: optional white space, optional sign, at least one
// digit, the value within 32 bits. end receives the position behind the
// digits.
int32_t read_decimal(const char *p, int32_t *value, const char **end) {
    while (is_blank(*p)) {
        p++;
    }
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        p++;
    }
    if (!is_digit(*p)) {
        return READ_NO_DIGIT;
    }
    const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
    int64_t magnitude = 0;
    for (; is_digit(*p); p++) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > limit) {
            return READ_TOO_LARGE;
        }
    }
    *value = int32_t(negative ? -magnitude : magnitude);
    *end = p;
    return READ_OK;
}

// Reads "a,b": two decimal integers, the comma directly behind the first.
int32_t read_pair(const char *p, int32_t *a, int32_t *b) {
    const char *end;
    const int32_t r = read_decimal(p, a, &end);
    if (r != READ_OK) {
        return r;
    }
    if (*end != ',') {
        return READ_NO_DIGIT;
    }
    return read_decimal(end + 1, b, &end);
}

// Reads a decimal integer the way strtol does in base 10 and never fails: no
// digits give 0, a value beyond 32 bits gives the nearest 32-bit limit.
int32_t read_saturated(const char *p) {
    while (is_blank(*p)) {
        p++;
    }
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        p++;
    }
    int64_t magnitude = 0;
    for (; is_digit(*p); p++) {
        if (magnitude <= int64_t(INT32_MAX) + 1) {
            magnitude = magnitude * 10 + (*p - '0');
        }
    }
    if (negative) {
        return magnitude > -int64_t(INT32_MIN) ? INT32_MIN : int32_t(-magnitude);
    }
    return magnitude > INT32_MAX ? INT32_MAX : int32_t(magnitude);
}

// Copies at most size - 1 characters of text, lowered in case when lower is
// set, and terminates the copy.
void copy_name(char *dest, size_t size, const char *text, bool lower) {
    size_t i = 0;
    for (; i + 1 < size && text[i]; i++) {
        dest[i] = lower ? ascii_lower(text[i]) : text[i];
    }
    dest[i] = '\0';
}

} // namespace

uint32_t rsp_entry_key(const RSP_ENTRY *entry) {
    // Every byte of the record is one of its fields, so equal records have
    // equal bytes.
    static_assert(std::has_unique_object_representations_v<RSP_ENTRY>);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(entry);
    uint32_t h = 2166136261u; // FNV-1a
    for (size_t i = 0; i < sizeof *entry; i++) {
        h = (h ^ bytes[i]) * 16777619u;
    }
    return h;
}

int32_t rsp_read_line(RSP_READER *reader, char *line) {
    // One byte of input, or EOF.
    auto next = [reader]() -> int {
        if (reader->file) {
            return getc(reader->file);
        }
        return reader->position < reader->length ? reader->data[reader->position++] : EOF;
    };
    auto unget = [reader](int c) {
        if (reader->file) {
            ungetc(c, reader->file);
        } else {
            reader->position--;
        }
    };

    int32_t n = 0;
    while (n < RSP_LINE_SIZE - 1) {
        int c = next();
        if (c == EOF) {
            break;
        }
        if (c == '\r') {
            int d = next();
            if (d == '\n') {
                c = '\n';
            } else if (d != EOF) {
                unget(d);
            }
        }
        line[n++] = char(c);
        if (c == '\n') {
            reader->line_feeds++;
            break;
        }
    }
    line[n] = '\0';
    return n > 0 ? 1 : 0;
}

int32_t parse_rsp_entry(char *line, RSP_ENTRY *entry, RSP_NAME *name, RSP_DETAIL *detail) {
    RSP_DETAIL scratch;
    RSP_DETAIL &d = detail ? *detail : scratch;
    d = RSP_DETAIL{RSP_PROBLEM_NONE, -1, 0, -1, -1, 0, 0};
    // Notes the problem and the token from text to end (none when text is
    // null) as the one concerned.
    auto refuse = [&](int32_t problem, const char *text, const char *end, int32_t code) {
        d.problem = problem;
        if (text) {
            d.token = int32_t(text - line);
            d.token_length = int32_t(end - text);
        }
        return code;
    };

    // Everything from the first line feed or "//" on is dropped.
    if (char *lf = std::strchr(line, '\n')) {
        *lf = '\0';
    }
    if (char *comment = std::strstr(line, "//")) {
        *comment = '\0';
    }
    if (!contains_nocase(line, "source_file=") && !contains_nocase(line, "sf=")) {
        for (const char *c = line; *c; c++) {
            if (!is_blank(*c) && *c != ';') {
                d.stray = 1;
                break;
            }
        }
        return 0;
    }

    entry->top_left_x = entry->top_left_y = 0;
    entry->bottom_right_x = entry->bottom_right_y = 0;
    entry->hot_spot_x = entry->hot_spot_y = 0;
    entry->transparent_color = -1;
    entry->save_colors = 0;
    entry->shape_number = 0;
    entry->first_frame = entry->last_frame = 0;

    // The last frame-range token, which the frame checks below concern.
    const char *frames_text = nullptr;
    const char *frames_end = nullptr;
    char *p = line;
    for (;;) {
        while (*p == ';') {
            p++;
        }
        if (!*p) {
            break;
        }
        char *token = p;
        char *token_end = std::strchr(token, ';');
        if (token_end) {
            *token_end = '\0';
            p = token_end + 1;
        } else {
            token_end = token + std::strlen(token);
            p = token_end;
        }

        const char *text = token;
        while (is_blank(*text)) {
            text++;
        }
        if (!*text) {
            d.stop = int32_t(token - line);
            break; // a token of white space ends the line
        }

        const RSP_KEYWORD *key = keywords;
        while (key->id && !contains_nocase(token, key->text)) {
            key++;
        }
        if (!key->id) {
            return refuse(RSP_PROBLEM_NO_KEYWORD, text, token_end, RSP_INVALID_DIRECTIVE);
        }
        const char *equals = std::strchr(token, '=');
        const char *value = equals ? equals + 1 : token_end;

        // A refused number: too large, or not there at all.
        auto bad_number = [&](int32_t read, int32_t missing) {
            return refuse(read == READ_TOO_LARGE ? RSP_PROBLEM_OUT_OF_RANGE : missing, text,
                          token_end, RSP_INVALID_DIRECTIVE);
        };
        int32_t read = READ_OK;
        int32_t number;
        const char *end;
        switch (key->id) {
        case KEY_SOURCE:
            copy_name(name->lower, sizeof name->lower, value, true);
            copy_name(name->as_written, sizeof name->as_written, value, false);
            break;
        case KEY_TOP_LEFT:
            read = read_pair(value, &entry->top_left_x, &entry->top_left_y);
            break;
        case KEY_BOTTOM_RIGHT:
            read = read_pair(value, &entry->bottom_right_x, &entry->bottom_right_y);
            break;
        case KEY_HOT_SPOT:
            read = read_pair(value, &entry->hot_spot_x, &entry->hot_spot_y);
            break;
        case KEY_FRAMES:
            read = read_pair(value, &entry->first_frame, &entry->last_frame);
            frames_text = text;
            frames_end = token_end;
            break;
        case KEY_SHAPE_NUMBER:
            read = read_decimal(value, &number, &end);
            if (read != READ_OK) {
                return bad_number(read, RSP_PROBLEM_NEEDS_NUMBER);
            }
            entry->shape_number = number;
            break;
        case KEY_TRANSPARENT:
            entry->transparent_color = read_saturated(value);
            d.tc_token = int32_t(text - line);
            d.tc_length = int32_t(token_end - text);
            break;
        case KEY_SAVE_COLORS:
            entry->save_colors = -1;
            break;
        }
        if (read != READ_OK) {
            return bad_number(read, RSP_PROBLEM_NEEDS_PAIR);
        }
    }

    // The frame range decides how many table entries the line fills; it is
    // checked here so that the count can neither overflow nor go negative.
    // Frames other than 0,0 come from a frame-range token.
    const int32_t first = entry->first_frame, last = entry->last_frame;
    if (first < 0 || first > RSP_FRAME_MAX || last < 0 || last > RSP_FRAME_MAX) {
        return refuse(RSP_PROBLEM_FRAME_NUMBER, frames_text, frames_end, RSP_BAD_FRAME_RANGE);
    }
    const int32_t count = last - first + 1;
    if (count < 0) {
        return refuse(RSP_PROBLEM_FRAMES_BACKWARD, frames_text, frames_end, RSP_BAD_FRAME_RANGE);
    }
    // Only an animation can fill several table entries from one line.
    if (count > 1) {
        const SOURCE_KIND *kind = source_kind(name->lower);
        if (!kind || !kind->animation) {
            return refuse(RSP_PROBLEM_NOT_ANIMATION, frames_text, frames_end,
                          RSP_INVALID_DIRECTIVE);
        }
    }
    return count;
}
