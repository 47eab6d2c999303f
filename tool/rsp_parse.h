// rsp_parse.h - CELCUT's response files: the entry record, the line reader
// and the line parser.
//
// The parser and the line reader never print, exit or touch files other than
// the one they are handed, so the tests and the fuzz target call them
// directly; the compile loop turns their negative results into its errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// One entry line of a response file: what it asks for. Two lines ask for the
// same shape exactly when their records are equal, so the record serves the
// parser, the search for duplicates and their key alike. The source name
// itself is not held here (256 bytes for every line of a large response
// file): source is the number that the caller gives each distinct name.
struct RSP_ENTRY {
    uint32_t source;
    int32_t top_left_x, top_left_y;
    int32_t bottom_right_x, bottom_right_y;
    int32_t hot_spot_x, hot_spot_y;
    int32_t transparent_color; // -1: not given
    int32_t save_colors;       // -1: record the shape's colours
    int32_t shape_number;
    int32_t first_frame, last_frame;

    bool operator==(const RSP_ENTRY &) const = default;
};

// A hash of the whole record: records that differ in it are never equal.
uint32_t rsp_entry_key(const RSP_ENTRY *entry);

// The source name of an entry line, in lower case and in the case in which
// the line wrote it.
struct RSP_NAME {
    char lower[256];
    char as_written[256];
};

// Response-file lines --------------------------------------------------------

// Size of a line buffer: a read takes at most RSP_LINE_SIZE - 1 characters,
// so a longer line is read as several lines.
constexpr int32_t RSP_LINE_SIZE = 255;

// Where the lines come from: the file when it is not null, otherwise the
// length bytes at data. position counts the bytes consumed from data;
// line_feeds counts the line feeds read so far, so that the line number of
// the next read is line_feeds + 1 (the parts of a line longer than one read
// share its number).
struct RSP_READER {
    FILE *file;
    const uint8_t *data;
    size_t length;
    size_t position;
    uint32_t line_feeds = 0;
};

// Reads the next line into line (RSP_LINE_SIZE bytes) the way a text-mode
// fgets does: up to and including the next line feed, at most
// RSP_LINE_SIZE - 1 characters, NUL-terminated. A carriage return directly
// before a line feed is dropped. Returns 1 when a line was read, 0 at the end
// of the input (or on a read error, which the caller tells apart with ferror).
int32_t rsp_read_line(RSP_READER *reader, char *line);

// Parsing ----------------------------------------------------------------

// Negative results of parse_rsp_entry.
enum : int32_t {
    RSP_INVALID_DIRECTIVE = -1, // a token matches no keyword, a number is missing
                                // or out of range, or a frame range names
                                // several frames of a source that is no animation
    RSP_BAD_FRAME_RANGE = -2,   // a frame number outside 0..65535, or the last
                                // frame more than one below the first
};

// Frame numbers accepted by the parser.
constexpr int32_t RSP_FRAME_MAX = 65535;

// What made parse_rsp_entry refuse a line.
enum : int32_t {
    RSP_PROBLEM_NONE = 0,
    RSP_PROBLEM_NO_KEYWORD = 1,      // the token matches no directive
    RSP_PROBLEM_NEEDS_PAIR = 2,      // the directive needs two numbers "a,b"
    RSP_PROBLEM_NEEDS_NUMBER = 3,    // the directive needs one whole number
    RSP_PROBLEM_OUT_OF_RANGE = 4,    // a number does not fit in 32 bits
    RSP_PROBLEM_NOT_ANIMATION = 5,   // several frames of a source that is no animation
    RSP_PROBLEM_FRAME_NUMBER = 6,    // a frame number outside 0..RSP_FRAME_MAX
    RSP_PROBLEM_FRAMES_BACKWARD = 7, // the last frame more than one below the first
};

// What parse_rsp_entry found out about a line besides the entry, for the
// program's diagnostics. Positions are byte offsets into the line as it was
// passed in; -1 stands for none.
struct RSP_DETAIL {
    int32_t problem;      // RSP_PROBLEM_NONE unless the result is negative
    int32_t token;        // the token concerned, from its first non-blank character
    int32_t token_length; // up to its ";" or the end of the line
    int32_t stop;         // the token of white space that ended the parsing
    int32_t tc_token;     // the last transparent-colour token
    int32_t tc_length;
    int32_t stray; // 1 when a line that is no entry holds text besides blanks and ";"
};

// Parses one line as read (changed in place: cut at its line feed and at
// "//" and split into tokens). Keywords match in any case. A line that holds
// neither "source_file=" nor "sf=" is no entry: the result is 0 and entry and
// name are left untouched. Otherwise every field of entry but source is
// reset to its default and the tokens set the rest; the result is the number
// of table entries the line asks for, last_frame - first_frame + 1 (0 to
// 65536), or one of the negative codes above. name receives the source name
// of the last source token (or is left alone when no source token was
// reached). When detail is not null, it is filled in for every line.
int32_t parse_rsp_entry(char *line, RSP_ENTRY *entry, RSP_NAME *name, RSP_DETAIL *detail = nullptr);
