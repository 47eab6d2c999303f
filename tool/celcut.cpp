// celcut.cpp - CELCUT, the shape compiler.
//
//   CELCUT rspfile outfile
//
// Reads a response file whose lines each name a source picture and a
// rectangle in it, cuts every rectangle out as a run-length encoded shape and
// writes all of them into one shape table file. The response file is read
// twice: a counting pass sizes the table (and reports every malformed line
// before any output exists), the compile pass cuts the shapes. Requests
// equal to an earlier one share its shape. The first error ends the run with
// a numbered message and exit code number + 1.
//
// The table is built in a temporary file beside the output and renamed over
// it only when the run succeeds, so a failed run leaves no partial file and
// an earlier output file stays as it was.
//
// Standard output carries the progress lines and the numbered message of an
// error. Standard error tells the rest, one line each: for an error where it
// happened and why, and notes about lines that are probably not what their
// writer meant although the run goes on (a line ignored for want of a source
// directive, a transparent colour outside 0 to 255, a GIF whose own
// transparent colour is not the one it is cut with).
#include "celcut.h"
#include "byte_order.h"
#include "colors.h"
#include "raster.h"
#include "shape_table.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

const char *const usage_text =
    "Usage: CELCUT rspfile outfile\n"
    "\n"
    "where: rspfile = response file\n"
    "       outfile = Quadrel standard binary shape table file\n"
    "\n"
    "Response file directives (* = optional):\n"
    "   source_filename=xxx .... .PCX|LBM|GIF|FLI|FLC or .SHP file ('sf')\n"
    " * shape_number=n ......... Shape # in .SHP source image      ('sn')\n"
    " * frame_number=f,l ........Frame # range in .FLI or .FLC     ('fn')\n"
    "   top_left=x,y ........... Upper-left corner of image area   ('tl')\n"
    "   bottom_right=x,y ....... Bottom-right corner of image area ('br')\n"
    " * hot_spot=x,y ........... Logical 'handle' for shape        ('hs')\n"
    " * transparent_color=n .... Transparent color for shape       ('tc')\n"
    " * save_colors ............ If present, record shape's colors ('sc')\n"
    " * // ..................... Begins comment\n"
    "\n"
    "Sample response file:\n"
    "       sf=frotz.pcx;  tl=0,0; br=20,20; tc=255;   hs=10,10\n"
    "       sf=ozmoo.gif;  tl=5,5; br=80,80; tc=128;\n"
    "       sf=rezrov.shp; sn=69;  tl=15,35; br=80,80; tc=128;\n";

const char banner[] = "CELCUT V1.20";

const char shape_version[4] = {'1', '.', '1', '0'};

// Position of the offset table in the output file.
constexpr long offset_fptr = 8;

// Largest table that 32-bit file offsets can address behind its header.
constexpr uint64_t entry_count_max = (UINT32_MAX - offset_fptr) / 8;

// Command line and files.
const char *rsp_name;
const char *out_name;
FILE *rsp_file;
FILE *outfile;
char *temp_name;          // the output being built; removed unless the run succeeds
uint64_t output_position; // where the next shape lands in it

// The table.
uint32_t entry_count;         // table entries, from the counting pass
uint32_t entry_line_count;    // entry lines, from the counting pass
uint32_t shape_count;         // shapes encoded and written
uint32_t output_shape_number; // next table entry to fill
uint8_t *offsets;             // entry_count pairs as stored in the file
RSP_KEPT *entries;            // every entry line compiled so far
uint32_t *entry_table_index;  // first table entry of each of them
uint32_t *entry_keys;         // a hash of each of them, to tell most apart at once
uint32_t entries_used;
uint32_t *key_index; // open addressing by key: 1 + each line that was cut, 0 where free
uint32_t key_index_mask;
char **names; // the distinct source names of those lines
uint32_t name_count;
uint32_t name_capacity;

// The source in hand and its picture.
uint8_t *fpic;
int32_t file_length;
int32_t fpic_type;
const char *picture_name; // the stored name of the source in hand; null at first
int32_t picture_shape_number;
char source_as_written[sizeof RSP_ENTRY::source_file]; // current line's source name
uint8_t *picture;
RAS_WINDOW window;
RAS_PANE pane;
FLIC_STATE flic; // the animation in hand, played frame by frame

// The transparent colour in force for cutting; it carries over from entry to
// entry.
int32_t bkgnd;

// The open palette group, and the palette just delivered by a source. The
// latter is never cleared: entries that a source does not supply keep their
// earlier values.
COLOR_GROUP color_group;
uint8_t new_palette[PALETTE_BYTES];

// The response-file line being worked on, for diagnostics: its number (0
// while no line is: before the first, between the passes and at the end),
// its text as read, and what the parser found in it.
uint32_t line_number;
char line_text[RSP_LINE_SIZE];
RSP_DETAIL line_detail;

// Diagnostics ----------------------------------------------------------------

// text (its first n bytes at most) as a diagnostic shows it: control
// characters escaped, and no more than 1024 bytes of it. The result lives
// in one of four buffers used in turn, so one diagnostic can show four texts.
const char *shown(const char *text, size_t n = SIZE_MAX) {
    constexpr size_t limit = 1024;
    static char buffers[4][4 * limit + 4];
    static uint32_t next;
    char *out = buffers[next++ % 4];
    size_t o = 0, i = 0;
    for (; i < n && text[i] && i < limit; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char *escape = c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : nullptr;
        if (escape) {
            std::memcpy(out + o, escape, 2);
            o += 2;
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(out + o, 5, "\\x%02X", c);
            o += 4;
        } else {
            out[o++] = char(c);
        }
    }
    if (i < n && text[i]) {
        std::memcpy(out + o, "...", 3);
        o += 3;
    }
    out[o] = '\0';
    return out;
}

// One line on standard error: "CELCUT: file:line: kind: what | line text"
// while a line is worked on, else "CELCUT: kind: what".
void report(const char *kind, const char *format, va_list args) {
    char what[8192];
    std::vsnprintf(what, sizeof what, format, args);
    if (line_number > 0) {
        size_t n = std::strlen(line_text);
        if (n > 0 && line_text[n - 1] == '\n') {
            n--;
        }
        std::fprintf(stderr, "CELCUT: %s:%u: %s: %s | %s\n", shown(rsp_name), line_number, kind,
                     what, shown(line_text, n));
    } else {
        std::fprintf(stderr, "CELCUT: %s: %s\n", kind, what);
    }
}

// A note on standard error; the run goes on.
[[gnu::format(printf, 1, 2)]] void note(const char *format, ...) {
    va_list args;
    va_start(args, format);
    report("note", format, args);
    va_end(args);
}

// Ends the run with error n: its message on standard output, what happened
// (format and the values after it) on standard error.
[[noreturn, gnu::format(printf, 2, 3)]] void fail(int32_t n, const char *format, ...) {
    std::printf("%s\n", error_messages[n]);
    std::fflush(stdout);
    va_list args;
    va_start(args, format);
    report("error", format, args);
    va_end(args);
    if (rsp_file) {
        std::fclose(rsp_file);
        rsp_file = nullptr;
    }
    if (outfile) {
        std::fclose(outfile);
        outfile = nullptr;
    }
    if (temp_name) {
        unlink(temp_name);
    }
    std::exit(n + 1);
}

// Output ---------------------------------------------------------------------

// The file being written, for diagnostics: the temporary file and the output
// it becomes.
const char *output_label() {
    static char label[3 * 4100];
    std::snprintf(label, sizeof label, "'%s' (the table being built for '%s')", shown(temp_name),
                  shown(out_name));
    return label;
}

// The position of the next byte written to the output, as a table offset.
// Offsets are 32 bits wide, so a table cannot grow beyond 4 GB.
uint32_t output_offset() {
    if (output_position > UINT32_MAX) {
        fail(ERR_WRITE_OUTPUT,
             "%s would grow beyond 4 GB, more than the table's 32-bit offsets can address",
             output_label());
    }
    return uint32_t(output_position);
}

// Appends n bytes to the output and flushes it, so that a write that fails
// is noticed at once.
void write_output(const uint8_t *data, size_t n) {
    if (std::fwrite(data, 1, n, outfile) != n || std::fflush(outfile) != 0) {
        fail(ERR_WRITE_OUTPUT, "cannot write to %s: %s", output_label(), std::strerror(errno));
    }
    output_position += n;
}

void set_color_record_offset(uint32_t index, uint32_t offset) {
    PutLE32(offsets + size_t(index) * 8 + 4, offset);
}

// Palette groups -------------------------------------------------------------

// Writes the colours gathered in the open group as a colour record behind
// whatever was written last, and makes table entry index name it. A group
// that gathered nothing has no record: the entry gets offset 0. Returns the
// offset.
uint32_t store_colors(uint32_t index) {
    uint32_t at = 0;
    const uint32_t n = color_group.rgb_color_count;
    if (n > 0) {
        at = output_offset();
        uint8_t record[4 + sizeof color_group.rgbcolors];
        PutLE32(record, n);
        std::memcpy(record + 4, color_group.rgbcolors, size_t(n) * COLOR_ITEM_BYTES);
        write_output(record, 4 + size_t(n) * COLOR_ITEM_BYTES);
    }
    set_color_record_offset(index, at);
    return at;
}

// Closes the open palette group, the table entries from color_first_shape up
// to output_shape_number: all of them name the group's record (or 0),
// whatever a duplicate among them copied. The next group starts at
// output_shape_number.
void flush_colors() {
    const uint32_t first = color_group.color_first_shape;
    if (output_shape_number <= first) {
        return;
    }
    const uint32_t at = store_colors(first);
    for (uint32_t i = first + 1; i < output_shape_number; i++) {
        set_color_record_offset(i, at);
    }
    color_group_start(&color_group, output_shape_number);
}

// Called whenever a source has delivered its palette into new_palette: a
// palette that differs from the open group's closes the group and becomes
// the palette of the next one. An equal palette continues the group, also
// across a change of source file.
void check_palette_and_store_colors() {
    if (palette_compare(color_group.palette, new_palette) != 0) {
        flush_colors();
        palette_copy(new_palette, color_group.palette);
    }
}

// Sources --------------------------------------------------------------------

// Opens a source for reading: by its name as written or, when no file of that
// name exists, by the entry of its directory whose name equals the last
// component without regard to case (the lowest such name in byte order when
// several do). Never blocks on a FIFO. Result: a descriptor; a source that
// cannot be opened is error 2.
int open_source(const char *name) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    int fd = open(name, flags);
    if (fd >= 0) {
        return fd;
    }
    if (errno != ENOENT) {
        fail(ERR_OPEN_INPUT, "cannot open '%s': %s", shown(name), std::strerror(errno));
    }
    const char *slash = std::strrchr(name, '/');
    const char *base = slash ? slash + 1 : name;
    if (!*base) {
        fail(ERR_OPEN_INPUT, "cannot open '%s': %s", shown(name), std::strerror(ENOENT));
    }
    char dir[PATH_MAX];
    if (!slash) {
        std::strcpy(dir, ".");
    } else if (slash == name) {
        std::strcpy(dir, "/");
    } else {
        size_t n = size_t(slash - name);
        if (n >= sizeof dir) {
            fail(ERR_OPEN_INPUT, "cannot open '%s': %s", shown(name), std::strerror(ENAMETOOLONG));
        }
        std::memcpy(dir, name, n);
        dir[n] = '\0';
    }
    DIR *d = opendir(dir);
    if (!d) {
        fail(ERR_OPEN_INPUT,
             "cannot open '%s': %s, and the directory '%s' cannot be searched for a name that "
             "matches '%s' without regard to case: %s",
             shown(name), std::strerror(ENOENT), shown(dir), shown(base), std::strerror(errno));
    }
    char best[NAME_MAX + 1] = "";
    while (const dirent *e = readdir(d)) {
        if (strcasecmp(e->d_name, base) == 0 && (!best[0] || std::strcmp(e->d_name, best) < 0)) {
            std::snprintf(best, sizeof best, "%s", e->d_name);
        }
    }
    closedir(d);
    if (!best[0]) {
        fail(ERR_OPEN_INPUT,
             "cannot open '%s': %s, and the directory '%s' holds no name that matches '%s' "
             "without regard to case",
             shown(name), std::strerror(ENOENT), shown(dir), shown(base));
    }
    char path[PATH_MAX];
    if (std::snprintf(path, sizeof path, "%s/%s", dir, best) >= int(sizeof path)) {
        fail(ERR_OPEN_INPUT, "cannot open '%s/%s': %s", shown(dir), shown(best),
             std::strerror(ENAMETOOLONG));
    }
    fd = open(path, flags);
    if (fd < 0) {
        fail(ERR_OPEN_INPUT, "cannot open '%s', the match of '%s' without regard to case: %s",
             shown(path), shown(name), std::strerror(errno));
    }
    return fd;
}

// Reads a whole regular file of 1 to INT32_MAX bytes into a new allocation
// and sets file_length. Result: the allocation; any failure is error 2.
uint8_t *load_file(const char *name) {
    int fd = open_source(name);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        fail(ERR_OPEN_INPUT, "cannot read '%s': %s", shown(name), std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        fail(ERR_OPEN_INPUT, "'%s' is a directory, not a file", shown(name));
    }
    if (!S_ISREG(st.st_mode)) {
        fail(ERR_OPEN_INPUT, "'%s' is no regular file (a FIFO, device or socket)", shown(name));
    }
    if (st.st_size <= 0) {
        fail(ERR_OPEN_INPUT, "'%s' is empty", shown(name));
    }
    if (st.st_size > INT32_MAX) {
        fail(ERR_OPEN_INPUT, "'%s' is %lld bytes long; a source can be at most %d bytes long",
             shown(name), static_cast<long long>(st.st_size), INT32_MAX);
    }
    const size_t length = size_t(st.st_size);
    uint8_t *image = static_cast<uint8_t *>(std::malloc(length));
    if (!image) {
        fail(ERR_OPEN_INPUT, "cannot hold the %zu bytes of '%s' in memory", length, shown(name));
    }
    size_t got = 0;
    while (got < length) {
        ssize_t r = read(fd, image + got, length - got);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            fail(ERR_OPEN_INPUT, "cannot read '%s': %s", shown(name), std::strerror(errno));
        }
        if (r == 0) {
            fail(ERR_OPEN_INPUT, "'%s' ended after %zu of its %zu bytes while it was read",
                 shown(name), got, length);
        }
        got += size_t(r);
    }
    close(fd);
    file_length = int32_t(length);
    return image;
}

// The kind of a source, for diagnostics.
const char *kind_name(int32_t type) {
    switch (type) {
    case SOURCE_LBM:
        return "IFF picture";
    case SOURCE_PCX:
        return "PCX picture";
    case SOURCE_GIF:
        return "GIF picture";
    case SOURCE_SHP:
        return "shape table";
    case SOURCE_FLI:
        return "FLI animation";
    case SOURCE_FLC:
        return "FLC animation";
    default:
        return "source";
    }
}

// The source in hand, for diagnostics: its kind and its name as the current
// line writes it, and for a shape table the shape.
const char *source_label() {
    static char label[4200];
    if (fpic_type == SOURCE_SHP) {
        std::snprintf(label, sizeof label, "shape %d of shape table '%s'", picture_shape_number,
                      shown(source_as_written));
    } else {
        std::snprintf(label, sizeof label, "%s '%s'", kind_name(fpic_type),
                      shown(source_as_written));
    }
    return label;
}

// What the end of error 10's diagnostic adds when a token of white space
// ended the parsing of the line before a transparent colour could be read.
const char *stop_remark() {
    static char remark[128];
    remark[0] = '\0';
    if (line_detail.stop >= 0) {
        std::snprintf(remark, sizeof remark,
                      "; the empty directive at column %d ended the parsing of the line, so "
                      "nothing behind it was read",
                      line_detail.stop + 1);
    }
    return remark;
}

[[noreturn]] void fail_no_transparent(const char *why) {
    fail(ERR_NO_TRANSPARENT, "%s '%s' needs a transparent colour (tc=n): %s%s",
         kind_name(fpic_type), shown(source_as_written), why, stop_remark());
}

// Allocates the zero-filled picture of the given size and sets up the window
// and the pane over all of it.
void allocate_picture(uint32_t width, uint32_t height) {
    const size_t bytes = size_t(width) * size_t(height);
    picture = static_cast<uint8_t *>(std::calloc(bytes, 1));
    if (!picture) {
        fail(ERR_NO_MEMORY, "cannot allocate the %u x %u %s (%zu bytes)", width, height,
             source_label(), bytes);
    }
    window = RAS_WINDOW{picture, int32_t(width) - 1, int32_t(height) - 1, nullptr, nullptr};
    pane = RAS_PANE{&window, 0, 0, window.x_max, window.y_max};
}

// What a picture decoder refuses, by the step that refuses it.
struct DECODER_REFUSALS {
    const char *size;
    const char *palette;
    const char *draw;
};

const DECODER_REFUSALS pcx_refusals = {
    "the file is shorter than its 128-byte header, or the header gives a width or height of 0",
    "the file is too short for the 256-colour palette appended at its end",
    "the picture is not one 8-bit plane, or its data ends before the last line",
};
const DECODER_REFUSALS ilbm_refusals = {
    "it holds no complete BMHD chunk, or the BMHD gives a width or height of 0",
    "it holds no CMAP chunk",
    "its BODY is missing or ends early, or the picture is of a kind not decoded (other than 1 "
    "to 8 bit planes, or chunky with a mask)",
};
const DECODER_REFUSALS gif_refusals = {
    "the file ends before its first image descriptor, or the image is 0 pixels wide or high",
    "the file ends inside a colour table",
    "its image data is damaged (a minimum code size above 8, or a code that is neither in the "
    "table nor the next to be added) or ends before the image is complete",
};

[[noreturn]] void fail_damaged(const char *why) {
    fail(ERR_DAMAGED_INPUT, "%s (%d bytes) cannot be decoded: %s", source_label(), file_length,
         why);
}

// Sizes the picture from a decoder's packed size (the width is the upper
// half taken unsigned, so pictures up to 65535 pixels wide are possible),
// takes the palette that the decoder wrote into new_palette (palette_result
// negative: none) and allocates the window. A size of 0 marks a damaged file.
void size_picture(uint32_t size, int32_t palette_result, const DECODER_REFUSALS &refusals) {
    const uint32_t width = size >> 16, height = size & 0xFFFF;
    if (width == 0 || height == 0) {
        fail_damaged(refusals.size);
    }
    if (palette_result < 0) {
        fail_damaged(refusals.palette);
    }
    check_palette_and_store_colors();
    allocate_picture(width, height);
}

void make_pcx_picture(const RSP_ENTRY *entry) {
    size_picture(RAS_PCX_resolution(fpic, file_length),
                 RAS_PCX_palette(fpic, file_length, new_palette), pcx_refusals);
    if (entry->transparent_color == -1) {
        fail_no_transparent("a PCX picture names no transparent colour of its own");
    }
    if (RAS_PCX_draw(&pane, fpic, file_length) < 0) {
        fail_damaged(pcx_refusals.draw);
    }
}

// IFF and GIF pictures name their own transparent colour, which becomes the
// one in force; an entry's transparent_color still overrides it when the
// shape is cut.
void make_ilbm_picture() {
    size_picture(RAS_ILBM_resolution(fpic, file_length),
                 RAS_ILBM_palette(fpic, file_length, new_palette), ilbm_refusals);
    const int32_t t = RAS_ILBM_draw(&pane, fpic, file_length);
    if (t < 0) {
        fail_damaged(ilbm_refusals.draw);
    }
    bkgnd = t;
}

// A GIF's colour in force is its background colour. A GIF may name another
// colour transparent as well; when the entry does not choose, a note says
// which tc= would cut with that one.
void make_gif_picture(const RSP_ENTRY *entry) {
    size_picture(RAS_GIF_resolution(fpic, file_length),
                 RAS_GIF_palette(fpic, file_length, new_palette), gif_refusals);
    uint8_t *work = static_cast<uint8_t *>(std::malloc(RAS_GIF_WORK_SIZE));
    if (!work) {
        fail(ERR_NO_MEMORY, "cannot allocate the %d-byte work area for %s", RAS_GIF_WORK_SIZE,
             source_label());
    }
    const int32_t t = RAS_GIF_draw(&pane, fpic, file_length, work);
    std::free(work);
    if (t < 0) {
        fail_damaged(gif_refusals.draw);
    }
    bkgnd = t;
    const int32_t own = RAS_GIF_transparent(fpic, file_length);
    if (entry->transparent_color == -1 && own >= 0 && own != t) {
        note("%s names colour %d transparent (in its Graphic Control Extension), but it is cut "
             "with its background colour %d; write tc=%d to cut with the transparent one",
             source_label(), own, t, own);
    }
}

// Says why entry n of the shape table in hand is refused by RAS_shape_check.
[[noreturn]] void fail_damaged_table(int32_t n) {
    const int64_t length = file_length;
    const uint32_t count = RAS_shape_count(fpic);
    const int64_t entry_at = 8 + 8 * int64_t(uint32_t(n));
    char why[160];
    if (8 + 8 * int64_t(count) > length) {
        std::snprintf(why, sizeof why,
                      "its offset table of %u entries runs past the end of the file", count);
    } else if (const int64_t shape_at = GetLE32(fpic + entry_at); shape_at + SHAPE_ROWS > length) {
        std::snprintf(why, sizeof why,
                      "the shape's header at offset %lld runs past the end of the file",
                      static_cast<long long>(shape_at));
    } else if (const int64_t colors_at = GetLE32(fpic + entry_at + 4);
               colors_at != 0 &&
               (colors_at + 4 > length || GetLE32(fpic + colors_at) > 256 ||
                colors_at + 4 + 4 * int64_t(GetLE32(fpic + colors_at)) > length)) {
        std::snprintf(why, sizeof why,
                      "its colour record at offset %lld runs past the end of the file or holds "
                      "more than 256 colours",
                      static_cast<long long>(colors_at));
    } else {
        std::snprintf(why, sizeof why,
                      "the shape's rows run past the end of the file or outside the shape's box");
    }
    fail(ERR_DAMAGED_INPUT, "entry %d of shape table '%s' (%d bytes) is damaged: %s", n,
         shown(source_as_written), file_length, why);
}

// Shape-table sources come from outside: the table is checked for the entry
// before anything of it is read, and a shape that no picture can be made of
// is refused. The picture is the shape's visible box, wiped to the
// transparent colour, with the shape drawn so that its box lands exactly on
// the window. An empty shape has no box: its picture takes the size that
// RAS_shape_resolution makes of its header (3 x 3 for the header that the
// encoder writes) and stays wiped, so that the shape cut from it is empty
// again.
void make_shape_picture(const RSP_ENTRY *entry) {
    if (file_length < 8) {
        fail(ERR_DAMAGED_INPUT,
             "shape table '%s' (%d bytes) is too short for the 8 bytes of its version and count",
             shown(source_as_written), file_length);
    }
    // Taken unsigned, a negative shape number lies beyond every count.
    const uint32_t count = RAS_shape_count(fpic);
    if (uint32_t(entry->shape_number) >= count) {
        if (count == 0) {
            fail(ERR_NO_SUCH_SHAPE, "sn=%d, but shape table '%s' holds no entries",
                 entry->shape_number, shown(source_as_written));
        }
        fail(ERR_NO_SUCH_SHAPE, "sn=%d, but shape table '%s' holds %u entries, sn=0 to sn=%u",
             entry->shape_number, shown(source_as_written), count, count - 1);
    }
    const int32_t n = entry->shape_number;
    if (RAS_shape_check(fpic, file_length, n) != 0) {
        fail_damaged_table(n);
    }
    const uint8_t *shape = ShapeRecord(fpic, n);
    const int32_t min_x = ShapeField(shape, SHAPE_MIN_X), min_y = ShapeField(shape, SHAPE_MIN_Y);
    const int32_t max_x = ShapeField(shape, SHAPE_MAX_X), max_y = ShapeField(shape, SHAPE_MAX_Y);
    const bool empty = max_x < min_x || max_y < min_y;
    uint32_t width, height;
    int32_t draw_x, draw_y;
    if (empty) {
        const uint32_t size = RAS_shape_resolution(fpic, n);
        width = size >> 16;
        height = size & 0xFFFF;
        if (width == 0 || height == 0) {
            fail(ERR_DAMAGED_INPUT,
                 "%s has no visible pixels, and its header (min_x %d, min_y %d, max_x %d, max_y "
                 "%d) gives a picture size of %u x %u",
                 source_label(), min_x, min_y, max_x, max_y, width, height);
        }
        const uint32_t m = RAS_shape_minxy(fpic, n);
        draw_x = -int32_t(int16_t(m >> 16));
        draw_y = -int32_t(int16_t(m & 0xFFFF));
    } else {
        // A box wider or higher than 65535 pixels cannot be held as a
        // picture. The minimum point is taken whole from the shape's header:
        // its packed 16-bit halves would misplace a shape whose pixels lie
        // 32768 or more pixels from its hot spot, and only a minimum of
        // -2^31 cannot be brought to the window's origin.
        const int64_t w = int64_t(max_x) - min_x + 1, h = int64_t(max_y) - min_y + 1;
        if (w > 0xFFFF || h > 0xFFFF) {
            fail(ERR_DAMAGED_INPUT,
                 "%s is %lld x %lld pixels; a picture can be at most 65535 x 65535 pixels",
                 source_label(), static_cast<long long>(w), static_cast<long long>(h));
        }
        if (min_x == INT32_MIN || min_y == INT32_MIN) {
            fail(ERR_DAMAGED_INPUT,
                 "%s has pixels 2147483648 pixels from its hot spot, too far to be drawn into a "
                 "picture",
                 source_label());
        }
        width = uint32_t(w);
        height = uint32_t(h);
        draw_x = -min_x;
        draw_y = -min_y;
    }

    // A shape without a colour record leaves the palette as it is.
    if (RAS_shape_colors(fpic, n, nullptr) > 0) {
        RAS_shape_palette(fpic, n, new_palette);
        check_palette_and_store_colors();
    }
    allocate_picture(width, height);
    if (entry->transparent_color == -1) {
        fail_no_transparent("the picture of a shape is wiped to it before the shape is drawn");
    }
    RAS_pane_wipe(&pane, entry->transparent_color);
    RAS_shape_draw(&pane, fpic, n, draw_x, draw_y);
}

// An animation's picture is as large as its frames, from the header; the
// frames are drawn into it per entry.
void make_animation_picture() {
    if (file_length < 128) {
        fail(ERR_DAMAGED_INPUT, "%s (%d bytes) is too short for the 128-byte FLI/FLC header",
             source_label(), file_length);
    }
    const uint32_t width = GetLE16(fpic + 8), height = GetLE16(fpic + 10);
    if (width == 0 || height == 0) {
        fail(ERR_DAMAGED_INPUT, "the header of %s gives a frame size of %u x %u", source_label(),
             width, height);
    }
    allocate_picture(width, height);
}

// Fails with error 0 for the source name of the current line, saying what
// is wrong with it.
[[noreturn]] void fail_source_kind() {
    const char *name = source_as_written;
    const size_t n = std::strlen(name);
    const char *const endings = ".LBM, .PCX, .GIF, .SHP, .FLI or .FLC";
    if (n == 0 && line_detail.stop >= 0) {
        fail(ERR_BAD_SOURCE_KIND,
             "no source name was read: the empty directive at column %d ended the parsing of "
             "the line before its source directive",
             line_detail.stop + 1);
    }
    if (n == 0) {
        fail(ERR_BAD_SOURCE_KIND, "the source name is empty");
    }
    const char last = name[n - 1];
    if (last == ' ' || last == '\t' || last == '\v' || last == '\f' || last == '\r') {
        fail(ERR_BAD_SOURCE_KIND,
             "the source name '%s' ends in a blank, which is part of the name, so its ending is "
             "none of %s; write the ';' right behind the name",
             shown(name), endings);
    }
    fail(ERR_BAD_SOURCE_KIND, "the source name '%s' ends in none of %s", shown(name), endings);
}

// Makes the picture of the entry's source: loads the file whole and decodes
// it into a window of exactly its size. The file is opened by the name as
// the current line wrote it. When only the shape number changed, the table
// in hand is used again instead of being read once more.
void make_picture(const RSP_ENTRY *entry, bool same_source) {
    picture_shape_number = entry->shape_number;
    std::free(picture);
    picture = nullptr;
    if (!same_source) {
        std::free(fpic);
        fpic = nullptr;
        fpic_type = source_type(entry->source_file);
        if (fpic_type == SOURCE_UNKNOWN) {
            fail_source_kind();
        }
        fpic = load_file(source_as_written);
    }
    switch (fpic_type) {
    case SOURCE_PCX:
        make_pcx_picture(entry);
        break;
    case SOURCE_SHP:
        make_shape_picture(entry);
        break;
    case SOURCE_LBM:
        make_ilbm_picture();
        break;
    case SOURCE_GIF:
        make_gif_picture(entry);
        break;
    default:
        make_animation_picture();
    }
    // A decoded picture holds all that the cuts need of its file, so the
    // file goes at once instead of staying beside the picture while the
    // records of the cut lines grow. Shape tables and animations are read
    // again for each shape or frame and stay.
    if (fpic_type == SOURCE_PCX || fpic_type == SOURCE_LBM || fpic_type == SOURCE_GIF) {
        std::free(fpic);
        fpic = nullptr;
    }
}

// Cutting --------------------------------------------------------------------

// Checks that the entry's rectangle lies within the picture and completes
// it: all four corners 0 stand for the whole picture, and the corners so
// completed are stored back into the entry, where later entries are compared
// with them. A rectangle whose corners are swapped holds no pixels and is
// refused like one that reaches outside.
void check_rectangle(RSP_ENTRY *entry) {
    const int32_t x_max = window.x_max, y_max = window.y_max;
    const int32_t tl_x = entry->top_left_x, tl_y = entry->top_left_y;
    const int32_t br_x = entry->bottom_right_x, br_y = entry->bottom_right_y;
    const bool tl_outside = tl_x < 0 || tl_y < 0;
    if (tl_outside || br_x > x_max || br_y > y_max) {
        // The top-left corner is named when it alone lies outside, or when
        // the rectangle also runs backwards from it.
        const bool name_tl = tl_outside || tl_x > x_max || tl_y > y_max;
        fail(ERR_COORDINATE, "corner %s=%d,%d lies outside the %d x %d %s (x 0 to %d, y 0 to %d)",
             name_tl ? "tl" : "br", name_tl ? tl_x : br_x, name_tl ? tl_y : br_y, x_max + 1,
             y_max + 1, source_label(), x_max, y_max);
    }
    if (tl_x == 0 && tl_y == 0 && br_x == 0 && br_y == 0) {
        entry->bottom_right_x = x_max;
        entry->bottom_right_y = y_max;
    } else if (tl_x > x_max || tl_y > y_max) {
        fail(ERR_COORDINATE, "corner tl=%d,%d lies outside the %d x %d %s (x 0 to %d, y 0 to %d)",
             tl_x, tl_y, x_max + 1, y_max + 1, source_label(), x_max, y_max);
    } else if (br_x < tl_x || br_y < tl_y) {
        fail(ERR_COORDINATE,
             "the rectangle tl=%d,%d br=%d,%d holds no pixels: its bottom-right corner lies %s "
             "its top-left corner (picture %d x %d of %s)",
             tl_x, tl_y, br_x, br_y, br_x < tl_x ? "left of" : "above", x_max + 1, y_max + 1,
             source_label());
    }
}

// Cuts the entry's rectangle out of the picture and appends it to the output
// as the next table entry. With save_colors, the distinct colours of the
// rectangle first go into the open palette group, leaving out the
// transparent colour. That colour is compared whole there while the cut uses
// its low 8 bits, so a value above 255 leaves no colour out of the record.
void cut_entry(RSP_ENTRY *entry) {
    if (entry->transparent_color != -1) {
        bkgnd = entry->transparent_color;
    }
    check_rectangle(entry);
    const RAS_PANE cut{&window, entry->top_left_x, entry->top_left_y, entry->bottom_right_x,
                       entry->bottom_right_y};
    if (entry->save_colors) {
        gather_colors(&color_group, &cut, bkgnd);
    }
    const int32_t size = RAS_shape_scan(&cut, bkgnd, entry->hot_spot_x, entry->hot_spot_y, nullptr);
    if (size < 0) {
        fail(ERR_NO_MEMORY, "the shape encoder refuses the rectangle of %s (result %d)",
             source_label(), size);
    }
    uint8_t *shape = static_cast<uint8_t *>(std::malloc(size_t(size)));
    if (!shape) {
        fail(ERR_NO_MEMORY, "cannot allocate %d bytes for a shape of %s", size, source_label());
    }
    RAS_shape_scan(&cut, bkgnd, entry->hot_spot_x, entry->hot_spot_y, shape);
    PutLE32(offsets + size_t(output_shape_number) * 8, output_offset());
    write_output(shape, size_t(size));
    std::free(shape);
    shape_count++;
    output_shape_number++;
}

// Passes ---------------------------------------------------------------------

// A hash of the fields that shape_compare compares: records that differ in
// it are never equal. Names are stored once each, so their addresses stand
// for them.
uint32_t entry_key(const RSP_KEPT *e) {
    const uint64_t name = uint64_t(uintptr_t(e->source_file));
    const uint32_t fields[] = {uint32_t(e->top_left_x),
                               uint32_t(e->top_left_y),
                               uint32_t(e->bottom_right_x),
                               uint32_t(e->bottom_right_y),
                               uint32_t(e->hot_spot_x),
                               uint32_t(e->hot_spot_y),
                               uint32_t(e->transparent_color),
                               uint32_t(e->save_colors),
                               uint32_t(e->shape_number),
                               uint32_t(e->first_frame),
                               uint32_t(e->last_frame),
                               uint32_t(name),
                               uint32_t(name >> 32)};
    uint32_t h = 2166136261u; // FNV-1a
    for (uint32_t f : fields) {
        h = (h ^ f) * 16777619u;
    }
    return h;
}

// The earliest entry line before slot that asks for the same shape as
// entry line slot, or slot when none does. Only the lines that were cut are
// indexed: a line that shared an earlier line's entries equals that line, so
// the earliest equal line is always a cut one. Equal lines have equal keys
// and are indexed in line order, so the probe meets the earliest first.
uint32_t find_equal_entry(uint32_t slot) {
    for (uint32_t i = entry_keys[slot] & key_index_mask; key_index[i] != 0;
         i = (i + 1) & key_index_mask) {
        const uint32_t other = key_index[i] - 1;
        if (entry_keys[other] == entry_keys[slot] &&
            shape_compare(&entries[slot], &entries[other])) {
            return other;
        }
    }
    return slot;
}

// Indexes entry line slot, which was cut, under its final key.
void index_entry(uint32_t slot) {
    uint32_t i = entry_keys[slot] & key_index_mask;
    while (key_index[i] != 0) {
        i = (i + 1) & key_index_mask;
    }
    key_index[i] = slot + 1;
}

// The stored copy of a lower-case source name, made at its first use. The
// name looked up last is tried first: consecutive lines mostly share one.
const char *intern_name(const char *name) {
    static uint32_t last;
    if (last < name_count && std::strcmp(names[last], name) == 0) {
        return names[last];
    }
    for (uint32_t i = 0; i < name_count; i++) {
        if (std::strcmp(names[i], name) == 0) {
            last = i;
            return names[i];
        }
    }
    char **grown = names;
    if (name_count == name_capacity) {
        const uint32_t capacity = name_capacity ? name_capacity * 2 : 16;
        grown = static_cast<char **>(std::realloc(names, capacity * sizeof(char *)));
        if (grown) {
            names = grown;
            name_capacity = capacity;
        }
    }
    char *copy = grown ? strdup(name) : nullptr;
    if (!copy) {
        fail(ERR_NO_MEMORY, "cannot allocate the store of the %u source names", name_count + 1);
    }
    last = name_count;
    names[name_count++] = copy;
    return copy;
}

// Reads the next response-file line into line and makes it the line that
// diagnostics name. False at the end of the file, when no line is current
// any more.
bool next_line(RSP_READER *reader, char *line) {
    line_number = reader->line_feeds + 1;
    if (!rsp_read_line(reader, line)) {
        line_number = 0;
        return false;
    }
    std::memcpy(line_text, line, RSP_LINE_SIZE);
    return true;
}

// The token of the current line that the parser found fault with, without
// the blanks behind it.
const char *problem_token() {
    const char *token = line_text + line_detail.token;
    int32_t n = line_detail.token_length;
    while (n > 0 && (token[n - 1] == ' ' || token[n - 1] == '\t')) {
        n--;
    }
    return shown(token, size_t(n));
}

// Fails with error 9 or 12 for a line that the parser refused, saying why.
[[noreturn]] void fail_parse(int32_t n, const RSP_ENTRY *entry) {
    const int32_t error = n == RSP_BAD_FRAME_RANGE ? ERR_FRAME_RANGE : ERR_DIRECTIVE;
    const int32_t first = entry->first_frame, last = entry->last_frame;
    switch (line_detail.problem) {
    case RSP_PROBLEM_NO_KEYWORD:
        fail(error,
             "'%s' is no directive: it holds none of source_file= (sf=), shape_number= (sn=), "
             "top_left= (tl=), bottom_right= (br=), hot_spot= (hs=), transparent_color= (tc=), "
             "save_colors (sc) and frame_number= (fn=)",
             problem_token());
    case RSP_PROBLEM_NEEDS_PAIR:
        fail(error,
             "'%s' needs two whole numbers x,y, the comma directly behind the first (a blank may "
             "follow the comma, not precede it)",
             problem_token());
    case RSP_PROBLEM_NEEDS_NUMBER:
        fail(error, "'%s' needs a whole number", problem_token());
    case RSP_PROBLEM_OUT_OF_RANGE:
        fail(error, "'%s' holds a number outside -2147483648 to 2147483647", problem_token());
    case RSP_PROBLEM_NOT_ANIMATION:
        fail(error,
             "'%s' asks for %d frames, but '%s' is no .FLI or .FLC animation; other sources give "
             "one table entry per line",
             problem_token(), last - first + 1, shown(source_as_written));
    case RSP_PROBLEM_FRAME_NUMBER:
        fail(error, "'%s' names frame %d; frame numbers lie between 1 and %d", problem_token(),
             first < 0 || first > RSP_FRAME_MAX ? first : last, RSP_FRAME_MAX);
    case RSP_PROBLEM_FRAMES_BACKWARD:
        fail(error,
             "'%s' runs backwards: its last frame %d lies below its first frame %d; write the "
             "first frame first",
             problem_token(), last, first);
    default:
        fail(error, "the line cannot be parsed");
    }
}

// Parses a line into entry and source_as_written and turns the parser's
// refusals into error exits.
int32_t parse_line(char *line, RSP_ENTRY *entry) {
    entry->source_file[0] = '\0';
    source_as_written[0] = '\0';
    const int32_t n = parse_rsp_entry(line, entry, source_as_written, &line_detail);
    if (n < 0) {
        fail_parse(n, entry);
    }
    return n;
}

// Notes what the counting pass sees in a line that the run will probably not
// do the way its writer meant: a line that is ignored for want of a source
// directive, and a transparent colour outside 0 to 255.
void note_line(int32_t n, const RSP_ENTRY *entry) {
    if (line_detail.stray) {
        note("the line is ignored: it holds no source keyword; the source keyword is "
             "\"source_file=\" or \"sf=\"");
    }
    if (n <= 0 || line_detail.tc_token < 0) {
        return;
    }
    const char *token = shown(line_text + line_detail.tc_token, size_t(line_detail.tc_length));
    const int32_t tc = entry->transparent_color;
    if (tc == -1) {
        note("'%s' counts as giving no transparent colour: the line cuts with the one in force",
             token);
    } else if (tc < 0 || tc > 255) {
        note("'%s' lies outside 0 to 255: shapes are cut with colour %d (its low 8 bits) as "
             "transparent, but sc compares colours with the whole value %d, so it records colour "
             "%d as well",
             token, tc & 0xFF, tc, tc & 0xFF);
    }
}

// Counts the table entries and entry lines of the whole response file.
void counting_pass() {
    RSP_READER reader{rsp_file, nullptr, 0, 0};
    char line[RSP_LINE_SIZE];
    RSP_ENTRY scratch{};
    uint64_t total = 0;
    while (next_line(&reader, line)) {
        const int32_t n = parse_line(line, &scratch);
        note_line(n, &scratch);
        if (n > 0) {
            total += uint64_t(n);
            entry_line_count++;
        }
        if (total > entry_count_max) {
            fail(ERR_NO_MEMORY,
                 "the response file asks for %llu table entries up to here, more than the %llu "
                 "that a table can address",
                 static_cast<unsigned long long>(total),
                 static_cast<unsigned long long>(entry_count_max));
        }
    }
    if (std::ferror(rsp_file)) {
        fail(ERR_READ_RESPONSE, "cannot read the response file '%s': %s", shown(rsp_name),
             std::strerror(errno));
    }
    entry_count = uint32_t(total);
    if (entry_count == 0) {
        note("the response file '%s' holds no entries: '%s' is written as a table of 0 entries",
             shown(rsp_name), shown(out_name));
    }
}

// Creates the temporary output beside the output name, with the mode that a
// newly created file would get, and writes the header and a placeholder for
// the offset table.
void create_output() {
    struct stat st;
    if (stat(out_name, &st) == 0 && S_ISDIR(st.st_mode)) {
        fail(ERR_OPEN_OUTPUT, "the output '%s' is a directory", shown(out_name));
    }
    const size_t n = std::strlen(out_name);
    char *name = static_cast<char *>(std::malloc(n + 8));
    if (!name) {
        fail(ERR_NO_MEMORY, "cannot allocate the name of the output's temporary file");
    }
    std::memcpy(name, out_name, n);
    std::memcpy(name + n, ".XXXXXX", 8);
    const int fd = mkstemp(name);
    if (fd < 0) {
        const int e = errno;
        std::free(name);
        fail(ERR_OPEN_OUTPUT, "cannot create a temporary file '%s.XXXXXX' beside the output: %s",
             shown(out_name), std::strerror(e));
    }
    temp_name = name;
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) {
        const int e = errno;
        close(fd);
        fail(ERR_OPEN_OUTPUT, "cannot set the permissions of %s: %s", output_label(),
             std::strerror(e));
    }
    outfile = fdopen(fd, "w+b");
    if (!outfile) {
        const int e = errno;
        close(fd);
        fail(ERR_OPEN_OUTPUT, "cannot open %s for writing: %s", output_label(), std::strerror(e));
    }

    uint8_t header[8];
    std::memcpy(header, shape_version, 4);
    PutLE32(header + 4, entry_count);
    const size_t table_size = size_t(entry_count) * 8;
    if (std::fwrite(header, 1, sizeof header, outfile) != sizeof header ||
        (table_size > 0 && std::fwrite(offsets, 1, table_size, outfile) != table_size)) {
        fail(ERR_WRITE_OUTPUT, "cannot write the header of %s: %s", output_label(),
             std::strerror(errno));
    }
    output_position = sizeof header + table_size;
}

// Replays an animation from its first frame over the picture in hand and
// cuts the entry's rectangle out of every frame of its range, into
// consecutive table entries. The window is not cleared first: the first
// frame of an FLC file is a full frame anyway.
void replay_animation(RSP_ENTRY *entry) {
    const uint32_t frames = GetLE16(fpic + 6);
    const int32_t first = entry->first_frame, last = entry->last_frame;
    if (first < 1 || last < 1 || uint32_t(first) > frames || uint32_t(last) > frames) {
        if (first == 0 && last == 0) {
            fail(ERR_FRAME_RANGE,
                 "%s holds %u frames, and the line gives no frame range (fn=first,last)",
                 source_label(), frames);
        }
        fail(ERR_FRAME_RANGE, "fn=%d,%d lies outside the %u frames of %s (frames 1 to %u)", first,
             last, frames, source_label(), frames);
    }
    if (entry->transparent_color == -1) {
        fail_no_transparent("its frames name no transparent colour of their own");
    }
    flic = FLIC_STATE{fpic, nullptr, nullptr, file_length};
    for (int32_t i = 1; i <= last; i++) {
        const int32_t r = FLIC_frame_draw(&pane, &flic, new_palette);
        if (r == -1) {
            fail(ERR_BAD_FRAME,
                 "frame %d of the %u frames of %s is damaged: it is not there, or a frame or "
                 "chunk leads outside the file, is too short for its kind, or would write "
                 "outside the %d x %d picture or the palette",
                 i, frames, source_label(), window.x_max + 1, window.y_max + 1);
        }
        if (r == FLIC_NEW_PALETTE) {
            check_palette_and_store_colors();
        }
        if (i >= first) {
            cut_entry(entry);
        }
    }
}

void compile_pass() {
    RSP_READER reader{rsp_file, nullptr, 0, 0};
    char line[RSP_LINE_SIZE];
    RSP_ENTRY fresh{};
    while (next_line(&reader, line)) {
        std::printf("Compiling shape %u of %u shape(s) referenced in '%s'       \r",
                    output_shape_number + 1, entry_count, rsp_name);
        const int32_t n = parse_line(line, &fresh);
        if (n == 0) {
            continue;
        }
        // A file that changed since the counting pass could overrun the
        // table.
        if (entries_used == entry_line_count || uint32_t(n) > entry_count - output_shape_number) {
            fail(ERR_READ_RESPONSE,
                 "the response file '%s' changed since it was first read: the table entries "
                 "that the first reading counted (%u) are used up",
                 shown(rsp_name), entry_count);
        }
        const uint32_t slot = entries_used++;
        RSP_KEPT *kept = &entries[slot];
        rsp_keep(&fresh, intern_name(fresh.source_file), kept);
        entry_table_index[slot] = output_shape_number;
        entry_keys[slot] = entry_key(kept);

        // A request equal to an earlier one shares its table entries.
        const uint32_t match = find_equal_entry(slot);
        if (match < slot) {
            std::memmove(offsets + size_t(output_shape_number) * 8,
                         offsets + size_t(entry_table_index[match]) * 8, size_t(n) * 8);
            output_shape_number += uint32_t(n);
            continue;
        }

        const bool same_source = kept->source_file == picture_name;
        if (!same_source ||
            (fpic_type == SOURCE_SHP && fresh.shape_number != picture_shape_number)) {
            picture_name = kept->source_file;
            make_picture(&fresh, same_source);
        }
        if (fpic_type == SOURCE_FLI || fpic_type == SOURCE_FLC) {
            replay_animation(&fresh);
            rsp_keep(&fresh, kept->source_file, kept);
            entry_keys[slot] = entry_key(kept);
            index_entry(slot);
            continue;
        }
        cut_entry(&fresh);
        // The cut may have completed the corners; later lines compare with
        // the completed ones.
        rsp_keep(&fresh, kept->source_file, kept);
        entry_keys[slot] = entry_key(kept);
        index_entry(slot);
    }
    if (std::ferror(rsp_file)) {
        fail(ERR_READ_RESPONSE, "cannot read the response file '%s': %s", shown(rsp_name),
             std::strerror(errno));
    }
    if (output_shape_number != entry_count) {
        fail(ERR_READ_RESPONSE,
             "the response file '%s' changed since it was first read: it now asks for %u table "
             "entries, the first reading counted %u",
             shown(rsp_name), output_shape_number, entry_count);
    }
}

// Writes the offset table over the placeholder and puts the finished file in
// place under the output name.
void finish_output() {
    flush_colors();
    const size_t table_size = size_t(entry_count) * 8;
    if (fseeko(outfile, offset_fptr, SEEK_SET) != 0 ||
        (table_size > 0 && std::fwrite(offsets, 1, table_size, outfile) != table_size) ||
        std::fflush(outfile) != 0) {
        fail(ERR_WRITE_OUTPUT, "cannot write the offset table into %s: %s", output_label(),
             std::strerror(errno));
    }
    FILE *f = outfile;
    outfile = nullptr;
    if (std::fclose(f) != 0) {
        fail(ERR_WRITE_OUTPUT, "cannot finish writing %s: %s", output_label(),
             std::strerror(errno));
    }
    if (std::rename(temp_name, out_name) != 0) {
        fail(ERR_OPEN_OUTPUT, "cannot rename the finished table '%s' to '%s': %s", shown(temp_name),
             shown(out_name), std::strerror(errno));
    }
    std::free(temp_name);
    temp_name = nullptr;
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", banner);
        return 0;
    }
    std::printf("%s\n\n", banner);
    const bool help =
        argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (help || argc < 3) {
        std::fputs(usage_text, stdout);
        return help ? 0 : 1;
    }
    rsp_name = argv[1];
    out_name = argv[2];

    rsp_file = std::fopen(rsp_name, "r");
    if (!rsp_file) {
        fail(ERR_READ_RESPONSE, "cannot open the response file '%s': %s", shown(rsp_name),
             std::strerror(errno));
    }
    struct stat st;
    if (fstat(fileno(rsp_file), &st) != 0) {
        fail(ERR_READ_RESPONSE, "cannot read the response file '%s': %s", shown(rsp_name),
             std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        fail(ERR_READ_RESPONSE, "the response file '%s' is a directory", shown(rsp_name));
    }
    counting_pass();

    if (entry_line_count > 0) {
        // At most half full, so that probes stay short.
        uint64_t capacity = 2;
        while (capacity < 2 * uint64_t(entry_line_count)) {
            capacity *= 2;
        }
        // All records in one zero-filled block, in the order of their
        // alignment. A large block comes straight from the system, so its
        // pages only take memory once a line writes them: while the first
        // source is decoded the records hold almost nothing.
        const uint64_t lines = entry_line_count;
        const uint64_t kept_bytes = lines * sizeof(RSP_KEPT);
        const uint64_t offset_bytes = uint64_t(entry_count) * 8;
        const uint64_t line_bytes = lines * sizeof(uint32_t);
        const uint64_t total = kept_bytes + offset_bytes + 2 * line_bytes + capacity * 4;
        uint8_t *block =
            total <= SIZE_MAX ? static_cast<uint8_t *>(std::calloc(size_t(total), 1)) : nullptr;
        if (!block) {
            fail(ERR_NO_MEMORY,
                 "cannot allocate the records of %u entry lines and %u table entries",
                 entry_line_count, entry_count);
        }
        entries = reinterpret_cast<RSP_KEPT *>(block);
        offsets = block + kept_bytes;
        entry_table_index = reinterpret_cast<uint32_t *>(offsets + offset_bytes);
        entry_keys = entry_table_index + lines;
        key_index = entry_keys + lines;
        key_index_mask = uint32_t(capacity - 1);
    }
    if (std::fseek(rsp_file, 0, SEEK_SET) != 0) {
        fail(ERR_READ_RESPONSE, "cannot go back to the start of the response file '%s': %s",
             shown(rsp_name), std::strerror(errno));
    }
    create_output();
    compile_pass();
    finish_output();

    std::fclose(rsp_file);
    rsp_file = nullptr;
    std::free(entries); // the block of all the records
    for (uint32_t i = 0; i < name_count; i++) {
        std::free(names[i]);
    }
    std::free(names);
    std::free(fpic);
    std::free(picture);
    std::printf("Finished: %u shape(s) written to %u entry(s) in '%s'          \n", shape_count,
                entry_count, out_name);
    return 0;
}
