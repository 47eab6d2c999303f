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
#include "celcut.h"
#include "byte_order.h"
#include "colors.h"
#include "raster.h"
#include "shape_table.h"

#include <cerrno>
#include <climits>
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
    "   source_file=xxx ........ .PCX|LBM|GIF|FLI|FLC or .SHP file ('sf')\n"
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

[[noreturn]] void fail(int32_t n) {
    std::printf("%s\n", error_messages[n]);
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

// The position of the next byte written to the output, as a table offset.
// Offsets are 32 bits wide, so a table cannot grow beyond 4 GB.
uint32_t output_offset() {
    if (output_position > UINT32_MAX) {
        fail(ERR_WRITE_OUTPUT);
    }
    return uint32_t(output_position);
}

// Appends n bytes to the output and flushes it, so that a write that fails
// is noticed at once.
void write_output(const uint8_t *data, size_t n) {
    if (std::fwrite(data, 1, n, outfile) != n || std::fflush(outfile) != 0) {
        fail(ERR_WRITE_OUTPUT);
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
// several do). Never blocks on a FIFO. Result: a descriptor or -1.
int open_source(const char *name) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    int fd = open(name, flags);
    if (fd >= 0 || errno != ENOENT) {
        return fd;
    }
    const char *slash = std::strrchr(name, '/');
    const char *base = slash ? slash + 1 : name;
    if (!*base) {
        return -1;
    }
    char dir[PATH_MAX];
    if (!slash) {
        std::strcpy(dir, ".");
    } else if (slash == name) {
        std::strcpy(dir, "/");
    } else {
        size_t n = size_t(slash - name);
        if (n >= sizeof dir) {
            return -1;
        }
        std::memcpy(dir, name, n);
        dir[n] = '\0';
    }
    DIR *d = opendir(dir);
    if (!d) {
        return -1;
    }
    char best[NAME_MAX + 1] = "";
    while (const dirent *e = readdir(d)) {
        if (strcasecmp(e->d_name, base) == 0 && (!best[0] || std::strcmp(e->d_name, best) < 0)) {
            std::snprintf(best, sizeof best, "%s", e->d_name);
        }
    }
    closedir(d);
    if (!best[0]) {
        return -1;
    }
    char path[PATH_MAX];
    if (std::snprintf(path, sizeof path, "%s/%s", dir, best) >= int(sizeof path)) {
        return -1;
    }
    return open(path, flags);
}

// Reads a whole regular file of 1 to INT32_MAX bytes into a new allocation
// and sets file_length. Result: the allocation, or null on any failure.
uint8_t *load_file(const char *name) {
    int fd = open_source(name);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > INT32_MAX) {
        close(fd);
        return nullptr;
    }
    const size_t length = size_t(st.st_size);
    uint8_t *image = static_cast<uint8_t *>(std::malloc(length));
    size_t got = 0;
    while (image && got < length) {
        ssize_t r = read(fd, image + got, length - got);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            std::free(image);
            image = nullptr;
            break;
        }
        got += size_t(r);
    }
    close(fd);
    file_length = int32_t(length);
    return image;
}

// Allocates the zero-filled picture of the given size and sets up the window
// and the pane over all of it.
void allocate_picture(uint32_t width, uint32_t height) {
    picture = static_cast<uint8_t *>(std::calloc(size_t(width) * size_t(height), 1));
    if (!picture) {
        fail(ERR_NO_MEMORY);
    }
    window = RAS_WINDOW{picture, int32_t(width) - 1, int32_t(height) - 1, nullptr, nullptr};
    pane = RAS_PANE{&window, 0, 0, window.x_max, window.y_max};
}

// Sizes the picture from a decoder's packed size (the width is the upper
// half taken unsigned, so pictures up to 65535 pixels wide are possible),
// takes the palette that the decoder wrote into new_palette (palette_result
// negative: none) and allocates the window. A size of 0 marks a damaged file.
void size_picture(uint32_t size, int32_t palette_result) {
    const uint32_t width = size >> 16, height = size & 0xFFFF;
    if (width == 0 || height == 0 || palette_result < 0) {
        fail(ERR_DAMAGED_INPUT);
    }
    check_palette_and_store_colors();
    allocate_picture(width, height);
}

void make_pcx_picture(const RSP_ENTRY *entry) {
    size_picture(RAS_PCX_resolution(fpic, file_length),
                 RAS_PCX_palette(fpic, file_length, new_palette));
    if (entry->transparent_color == -1) {
        fail(ERR_NO_TRANSPARENT);
    }
    if (RAS_PCX_draw(&pane, fpic, file_length) < 0) {
        fail(ERR_DAMAGED_INPUT);
    }
}

// IFF and GIF pictures name their own transparent colour, which becomes the
// one in force; an entry's transparent_color still overrides it when the
// shape is cut.
void make_ilbm_picture() {
    size_picture(RAS_ILBM_resolution(fpic, file_length),
                 RAS_ILBM_palette(fpic, file_length, new_palette));
    const int32_t t = RAS_ILBM_draw(&pane, fpic, file_length);
    if (t < 0) {
        fail(ERR_DAMAGED_INPUT);
    }
    bkgnd = t;
}

void make_gif_picture() {
    size_picture(RAS_GIF_resolution(fpic, file_length),
                 RAS_GIF_palette(fpic, file_length, new_palette));
    uint8_t *work = static_cast<uint8_t *>(std::malloc(RAS_GIF_WORK_SIZE));
    if (!work) {
        fail(ERR_NO_MEMORY);
    }
    const int32_t t = RAS_GIF_draw(&pane, fpic, file_length, work);
    std::free(work);
    if (t < 0) {
        fail(ERR_DAMAGED_INPUT);
    }
    bkgnd = t;
}

// Shape-table sources come from outside: the table is checked for the entry
// before anything of it is read, and a shape that no picture can be made of
// is refused. The picture is the shape's visible box, wiped to the
// transparent colour, with the shape drawn so that its box lands exactly on
// the window.
void make_shape_picture(const RSP_ENTRY *entry) {
    if (file_length < 8) {
        fail(ERR_DAMAGED_INPUT);
    }
    // Taken unsigned, a negative shape number lies beyond every count.
    if (uint32_t(entry->shape_number) >= RAS_shape_count(fpic)) {
        fail(ERR_NO_SUCH_SHAPE);
    }
    const int32_t n = entry->shape_number;
    if (RAS_shape_check(fpic, file_length, n) != 0) {
        fail(ERR_DAMAGED_INPUT);
    }
    // A shape without visible pixels has no box to make a picture of, and a
    // box wider or higher than 65535 pixels cannot be held as one. The
    // minimum point is taken whole from the shape's header: its packed
    // 16-bit halves would misplace a shape whose pixels lie 32768 or more
    // pixels from its hot spot, and only a minimum of -2^31 cannot be
    // brought to the window's origin.
    const uint8_t *shape = ShapeRecord(fpic, n);
    const int32_t min_x = ShapeField(shape, SHAPE_MIN_X), min_y = ShapeField(shape, SHAPE_MIN_Y);
    const int64_t width = int64_t(ShapeField(shape, SHAPE_MAX_X)) - min_x + 1;
    const int64_t height = int64_t(ShapeField(shape, SHAPE_MAX_Y)) - min_y + 1;
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || min_x == INT32_MIN ||
        min_y == INT32_MIN) {
        fail(ERR_DAMAGED_INPUT);
    }

    // A shape without a colour record leaves the palette as it is.
    if (RAS_shape_colors(fpic, n, nullptr) > 0) {
        RAS_shape_palette(fpic, n, new_palette);
        check_palette_and_store_colors();
    }
    allocate_picture(uint32_t(width), uint32_t(height));
    if (entry->transparent_color == -1) {
        fail(ERR_NO_TRANSPARENT);
    }
    RAS_pane_wipe(&pane, entry->transparent_color);
    RAS_shape_draw(&pane, fpic, n, -min_x, -min_y);
}

// An animation's picture is as large as its frames, from the header; the
// frames are drawn into it per entry.
void make_animation_picture() {
    if (file_length < 128) {
        fail(ERR_DAMAGED_INPUT);
    }
    const uint32_t width = GetLE16(fpic + 8), height = GetLE16(fpic + 10);
    if (width == 0 || height == 0) {
        fail(ERR_DAMAGED_INPUT);
    }
    allocate_picture(width, height);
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
            fail(ERR_BAD_SOURCE_KIND);
        }
        fpic = load_file(source_as_written);
        if (!fpic) {
            fail(ERR_OPEN_INPUT);
        }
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
        make_gif_picture();
        break;
    default:
        make_animation_picture();
    }
}

// Cutting --------------------------------------------------------------------

// Checks that the entry's rectangle lies within the picture and completes
// it: all four corners 0 stand for the whole picture, and the corners so
// completed are stored back into the entry, where later entries are compared
// with them. A rectangle whose corners are swapped holds no pixels and is
// refused like one that reaches outside.
void check_rectangle(RSP_ENTRY *entry) {
    if (entry->top_left_x < 0 || entry->top_left_y < 0 || entry->bottom_right_x > window.x_max ||
        entry->bottom_right_y > window.y_max) {
        fail(ERR_COORDINATE);
    }
    if (entry->top_left_x == 0 && entry->top_left_y == 0 && entry->bottom_right_x == 0 &&
        entry->bottom_right_y == 0) {
        entry->bottom_right_x = window.x_max;
        entry->bottom_right_y = window.y_max;
    }
    if (entry->bottom_right_x < entry->top_left_x || entry->bottom_right_y < entry->top_left_y) {
        fail(ERR_COORDINATE);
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
        fail(ERR_NO_MEMORY);
    }
    uint8_t *shape = static_cast<uint8_t *>(std::malloc(size_t(size)));
    if (!shape) {
        fail(ERR_NO_MEMORY);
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
    if (name_count == name_capacity) {
        const uint32_t capacity = name_capacity ? name_capacity * 2 : 16;
        char **grown = static_cast<char **>(std::realloc(names, capacity * sizeof(char *)));
        if (!grown) {
            fail(ERR_NO_MEMORY);
        }
        names = grown;
        name_capacity = capacity;
    }
    char *copy = strdup(name);
    if (!copy) {
        fail(ERR_NO_MEMORY);
    }
    last = name_count;
    names[name_count++] = copy;
    return copy;
}

// Parses a line and turns the parser's refusals into error exits.
int32_t parse_line(char *line, RSP_ENTRY *entry, char *as_written) {
    const int32_t n = parse_rsp_entry(line, entry, as_written);
    if (n == RSP_BAD_FRAME_RANGE) {
        fail(ERR_FRAME_RANGE);
    }
    if (n < 0) {
        fail(ERR_DIRECTIVE);
    }
    return n;
}

// Counts the table entries and entry lines of the whole response file.
void counting_pass() {
    RSP_READER reader{rsp_file, nullptr, 0, 0};
    char line[RSP_LINE_SIZE];
    RSP_ENTRY scratch{};
    uint64_t total = 0;
    while (rsp_read_line(&reader, line)) {
        scratch.source_file[0] = '\0';
        const int32_t n = parse_line(line, &scratch, nullptr);
        if (n > 0) {
            total += uint64_t(n);
            entry_line_count++;
        }
        if (total > entry_count_max) {
            fail(ERR_NO_MEMORY); // the table could not be held or addressed
        }
    }
    if (std::ferror(rsp_file)) {
        fail(ERR_READ_RESPONSE);
    }
    entry_count = uint32_t(total);
}

// Creates the temporary output beside the output name, with the mode that a
// newly created file would get, and writes the header and a placeholder for
// the offset table.
void create_output() {
    struct stat st;
    if (stat(out_name, &st) == 0 && S_ISDIR(st.st_mode)) {
        fail(ERR_OPEN_OUTPUT);
    }
    const size_t n = std::strlen(out_name);
    char *name = static_cast<char *>(std::malloc(n + 8));
    if (!name) {
        fail(ERR_NO_MEMORY);
    }
    std::memcpy(name, out_name, n);
    std::memcpy(name + n, ".XXXXXX", 8);
    const int fd = mkstemp(name);
    if (fd < 0) {
        std::free(name);
        fail(ERR_OPEN_OUTPUT);
    }
    temp_name = name;
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) {
        close(fd);
        fail(ERR_OPEN_OUTPUT);
    }
    outfile = fdopen(fd, "w+b");
    if (!outfile) {
        close(fd);
        fail(ERR_OPEN_OUTPUT);
    }

    uint8_t header[8];
    std::memcpy(header, shape_version, 4);
    PutLE32(header + 4, entry_count);
    const size_t table_size = size_t(entry_count) * 8;
    if (std::fwrite(header, 1, sizeof header, outfile) != sizeof header ||
        (table_size > 0 && std::fwrite(offsets, 1, table_size, outfile) != table_size)) {
        fail(ERR_WRITE_OUTPUT);
    }
    output_position = sizeof header + table_size;
}

// Replays an animation from its first frame over the picture in hand and
// cuts the entry's rectangle out of every frame of its range, into
// consecutive table entries. The window is not cleared first: the first
// frame of an FLC file is a full frame anyway.
void replay_animation(RSP_ENTRY *entry) {
    const uint32_t frames = GetLE16(fpic + 6);
    if (entry->first_frame < 1 || entry->last_frame < 1 || uint32_t(entry->first_frame) > frames ||
        uint32_t(entry->last_frame) > frames) {
        fail(ERR_FRAME_RANGE);
    }
    if (entry->transparent_color == -1) {
        fail(ERR_NO_TRANSPARENT);
    }
    flic = FLIC_STATE{fpic, nullptr, nullptr, file_length};
    for (int32_t i = 1; i <= entry->last_frame; i++) {
        const int32_t r = FLIC_frame_draw(&pane, &flic, new_palette);
        if (r == -1) {
            fail(ERR_BAD_FRAME);
        }
        if (r == FLIC_NEW_PALETTE) {
            check_palette_and_store_colors();
        }
        if (i >= entry->first_frame) {
            cut_entry(entry);
        }
    }
}

void compile_pass() {
    RSP_READER reader{rsp_file, nullptr, 0, 0};
    char line[RSP_LINE_SIZE];
    RSP_ENTRY fresh{};
    while (rsp_read_line(&reader, line)) {
        std::printf("Compiling shape %u of %u shape(s) referenced in '%s'       \r",
                    output_shape_number + 1, entry_count, rsp_name);
        fresh.source_file[0] = '\0';
        source_as_written[0] = '\0';
        const int32_t n = parse_line(line, &fresh, source_as_written);
        if (n == 0) {
            continue;
        }
        // A file that changed since the counting pass could overrun the
        // table.
        if (entries_used == entry_line_count || uint32_t(n) > entry_count - output_shape_number) {
            fail(ERR_READ_RESPONSE);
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
    if (std::ferror(rsp_file) || output_shape_number != entry_count) {
        fail(ERR_READ_RESPONSE);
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
        fail(ERR_WRITE_OUTPUT);
    }
    FILE *f = outfile;
    outfile = nullptr;
    if (std::fclose(f) != 0) {
        fail(ERR_WRITE_OUTPUT);
    }
    if (std::rename(temp_name, out_name) != 0) {
        fail(ERR_OPEN_OUTPUT);
    }
    std::free(temp_name);
    temp_name = nullptr;
}

} // namespace

int main(int argc, char **argv) {
    std::printf("CELCUT V1.20\n\n");
    if (argc < 3) {
        std::fputs(usage_text, stdout);
        return 1;
    }
    rsp_name = argv[1];
    out_name = argv[2];

    rsp_file = std::fopen(rsp_name, "r");
    struct stat st;
    if (!rsp_file || fstat(fileno(rsp_file), &st) != 0 || S_ISDIR(st.st_mode)) {
        fail(ERR_READ_RESPONSE);
    }
    counting_pass();

    if (entry_line_count > 0) {
        entries = static_cast<RSP_KEPT *>(std::calloc(entry_line_count, sizeof(RSP_KEPT)));
        entry_table_index =
            static_cast<uint32_t *>(std::calloc(entry_line_count, sizeof(uint32_t)));
        entry_keys = static_cast<uint32_t *>(std::calloc(entry_line_count, sizeof(uint32_t)));
        offsets = static_cast<uint8_t *>(std::calloc(entry_count, 8));
        // At most half full, so that probes stay short.
        uint64_t capacity = 2;
        while (capacity < 2 * uint64_t(entry_line_count)) {
            capacity *= 2;
        }
        key_index = static_cast<uint32_t *>(std::calloc(size_t(capacity), sizeof(uint32_t)));
        key_index_mask = uint32_t(capacity - 1);
        if (!entries || !entry_table_index || !entry_keys || !offsets || !key_index) {
            fail(ERR_NO_MEMORY);
        }
    }
    if (std::fseek(rsp_file, 0, SEEK_SET) != 0) {
        fail(ERR_READ_RESPONSE);
    }
    create_output();
    compile_pass();
    finish_output();

    std::fclose(rsp_file);
    rsp_file = nullptr;
    std::free(entries);
    for (uint32_t i = 0; i < name_count; i++) {
        std::free(names[i]);
    }
    std::free(names);
    std::free(entry_table_index);
    std::free(entry_keys);
    std::free(key_index);
    std::free(offsets);
    std::free(fpic);
    std::free(picture);
    std::printf("Finished: %u shape(s) written to %u entry(s) in '%s'          \n", shape_count,
                entry_count, out_name);
    return 0;
}
