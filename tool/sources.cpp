// sources.cpp - CELCUT's source files and the pictures made of them.
//
// Sources come from outside: every decoder refuses what it cannot read, the
// size is known and checked before the picture is allocated, and a shape
// table is checked for the entry before anything of it is read.
#include "sources.h"
#include "byte_order.h"
#include "png_read.h"
#include "shape_fault.h"
#include "shape_table.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail_damaged(const SOURCE *source, DIAGNOSTICS *diag, const char *why) {
    return fail(diag, ERR_DAMAGED_INPUT, "%s (%d bytes) cannot be decoded: %s",
                source_label(source).text, source->length, why);
}

// A picture is held with 16-bit sides.
bool fail_too_large(const SOURCE *source, DIAGNOSTICS *diag, int64_t width, int64_t height) {
    return fail(diag, ERR_DAMAGED_INPUT,
                "%s is %lld x %lld pixels; a picture can be at most 65535 x 65535 pixels",
                source_label(source).text, static_cast<long long>(width),
                static_cast<long long>(height));
}

// What a picture decoder of the library reads before the drawing, and what
// a file that it refuses lacks.
struct DECODER {
    uint32_t (*resolution)(const uint8_t *image, int32_t file_length);
    int32_t (*palette)(const uint8_t *image, int32_t file_length, uint8_t *palette);
    const char *size_refusal;
    const char *palette_refusal;
};

constexpr DECODER pcx_decoder{
    RAS_PCX_resolution, RAS_PCX_palette,
    "the file is shorter than its 128-byte header, or the header gives a width or height of 0",
    "the file is too short for the 256-colour palette appended at its end"};
constexpr DECODER ilbm_decoder{
    RAS_ILBM_resolution, RAS_ILBM_palette,
    "it holds no complete BMHD chunk, or the BMHD gives a width or height of 0",
    "it holds no CMAP chunk"};
constexpr DECODER gif_decoder{
    RAS_GIF_resolution, RAS_GIF_palette,
    "the file ends before its first image descriptor, or the image is 0 pixels wide or high",
    "the file ends inside a colour table"};

// Sizes a picture from a decoder's packed size (the width is the upper half
// taken unsigned, so pictures up to 65535 pixels wide are possible). A size
// of 0 marks a damaged file.
template <const DECODER &decoder>
bool decoder_size(SOURCE *s, const SOURCE_REQUEST *, DIAGNOSTICS *diag, uint32_t *width,
                  uint32_t *height) {
    const uint32_t size = decoder.resolution(s->file, s->length);
    *width = size >> 16;
    *height = size & 0xFFFF;
    return (*width != 0 && *height != 0) || fail_damaged(s, diag, decoder.size_refusal);
}

template <const DECODER &decoder>
int32_t decoder_palette(SOURCE *s, uint8_t *palette, DIAGNOSTICS *diag) {
    if (decoder.palette(s->file, s->length, palette) < 0) {
        fail_damaged(s, diag, decoder.palette_refusal);
        return -1;
    }
    return 1;
}

// PCX pictures ---------------------------------------------------------------

bool pcx_draw(SOURCE *s, const SOURCE_REQUEST *, int32_t *, DIAGNOSTICS *diag) {
    return RAS_PCX_draw(&s->picture.pane, s->file, s->length) >= 0 ||
           fail_damaged(s, diag,
                        "the picture is not one 8-bit plane, or its data ends before the last "
                        "line");
}

// IFF pictures ---------------------------------------------------------------

// An IFF picture names its own transparent colour, which becomes the one in
// force; an entry's transparent_color still overrides it when the shape is
// cut.
bool ilbm_draw(SOURCE *s, const SOURCE_REQUEST *, int32_t *transparent, DIAGNOSTICS *diag) {
    const int32_t t = RAS_ILBM_draw(&s->picture.pane, s->file, s->length);
    if (t < 0) {
        return fail_damaged(s, diag,
                            "its BODY is missing or ends early, or the picture is of a kind not "
                            "decoded (other than 1 to 8 bit planes, or chunky with a mask)");
    }
    *transparent = t;
    return true;
}

// GIF pictures ---------------------------------------------------------------

// A GIF's colour in force is its background colour. A GIF may name another
// colour transparent as well; when the entry does not choose, a note says
// which tc= would cut with that one.
bool gif_draw(SOURCE *s, const SOURCE_REQUEST *request, int32_t *transparent, DIAGNOSTICS *diag) {
    uint8_t *work = static_cast<uint8_t *>(std::malloc(RAS_GIF_WORK_SIZE));
    if (!work) {
        return fail(diag, ERR_NO_MEMORY, "cannot allocate the %d-byte work area for %s",
                    RAS_GIF_WORK_SIZE, source_label(s).text);
    }
    const int32_t t = RAS_GIF_draw(&s->picture.pane, s->file, s->length, work);
    std::free(work);
    if (t < 0) {
        return fail_damaged(s, diag,
                            "its image data is damaged (a minimum code size above 8, or a code "
                            "that is neither in the table nor the next to be added) or ends "
                            "before the image is complete");
    }
    *transparent = t;
    const int32_t own = RAS_GIF_transparent(s->file, s->length);
    if (request->transparent_color == -1 && own >= 0 && own != t) {
        note(diag,
             "%s names colour %d transparent (in its Graphic Control Extension), but it is cut "
             "with its background colour %d; write tc=%d to cut with the transparent one",
             source_label(s).text, own, t, own);
    }
    return true;
}

// Shape tables ---------------------------------------------------------------

// Says why entry n of the shape table in hand is refused by the shape check.
bool fail_damaged_table(const SOURCE *s, DIAGNOSTICS *diag, const RAS_SHAPE_FAULT &fault) {
    return fail(diag, ERR_DAMAGED_INPUT, "entry %d of shape table '%s' (%d bytes) is damaged: %s",
                s->shape_number, shown(s->as_written).text, s->length,
                ShapeFaultText(fault, FAULT_WORDS::MESSAGE).c_str());
}

// The picture of a shape is the shape's visible box, so that the box lands
// exactly on the window. An empty shape has no box: its picture takes the
// size that RAS_shape_resolution makes of its header (3 x 3 for the header
// that the encoder writes) and stays wiped, so that the shape cut from it is
// empty again.
bool shape_size(SOURCE *s, const SOURCE_REQUEST *request, DIAGNOSTICS *diag, uint32_t *width,
                uint32_t *height) {
    if (s->length < 8) {
        return fail(
            diag, ERR_DAMAGED_INPUT,
            "shape table '%s' (%d bytes) is too short for the 8 bytes of its version and count",
            shown(s->as_written).text, s->length);
    }
    // Taken unsigned, a negative shape number lies beyond every count.
    const uint32_t count = RAS_shape_count(s->file);
    const int32_t n = request->shape_number;
    if (uint32_t(n) >= count) {
        if (count == 0) {
            return fail(diag, ERR_NO_SUCH_SHAPE, "sn=%d, but shape table '%s' holds no entries", n,
                        shown(s->as_written).text);
        }
        return fail(diag, ERR_NO_SUCH_SHAPE,
                    "sn=%d, but shape table '%s' holds %u entries, sn=0 to sn=%u", n,
                    shown(s->as_written).text, count, count - 1);
    }
    if (RAS_SHAPE_FAULT fault; RAS_shape_fault(s->file, s->length, n, RAS_CHECK_ALL, &fault) != 0) {
        return fail_damaged_table(s, diag, fault);
    }
    const uint8_t *shape = ShapeRecord(s->file, n);
    const int32_t min_x = ShapeField(shape, SHAPE_MIN_X), min_y = ShapeField(shape, SHAPE_MIN_Y);
    const int32_t max_x = ShapeField(shape, SHAPE_MAX_X), max_y = ShapeField(shape, SHAPE_MAX_Y);
    if (max_x < min_x || max_y < min_y) {
        const uint32_t size = RAS_shape_resolution(s->file, n);
        *width = size >> 16;
        *height = size & 0xFFFF;
        if (*width == 0 || *height == 0) {
            return fail(diag, ERR_DAMAGED_INPUT,
                        "%s has no visible pixels, and its header (min_x %d, min_y %d, max_x "
                        "%d, max_y %d) gives a picture size of %u x %u",
                        source_label(s).text, min_x, min_y, max_x, max_y, *width, *height);
        }
        const uint32_t m = RAS_shape_minxy(s->file, n);
        s->draw_x = -int32_t(int16_t(m >> 16));
        s->draw_y = -int32_t(int16_t(m & 0xFFFF));
        return true;
    }
    // A box wider or higher than 65535 pixels cannot be held as a picture.
    // The minimum point is taken whole from the shape's header: its packed
    // 16-bit halves would misplace a shape whose pixels lie 32768 or more
    // pixels from its hot spot, and only a minimum of -2^31 cannot be brought
    // to the window's origin.
    const int64_t w = int64_t(max_x) - min_x + 1, h = int64_t(max_y) - min_y + 1;
    if (w > 0xFFFF || h > 0xFFFF) {
        return fail_too_large(s, diag, w, h);
    }
    if (min_x == INT32_MIN || min_y == INT32_MIN) {
        return fail(diag, ERR_DAMAGED_INPUT,
                    "%s has pixels 2147483648 pixels from its hot spot, too far to be drawn "
                    "into a picture",
                    source_label(s).text);
    }
    *width = uint32_t(w);
    *height = uint32_t(h);
    s->draw_x = -min_x;
    s->draw_y = -min_y;
    return true;
}

// A shape without a colour record leaves the palette as it is.
int32_t shape_palette(SOURCE *s, uint8_t *palette, DIAGNOSTICS *) {
    if (RAS_shape_colors(s->file, s->shape_number, nullptr) <= 0) {
        return 0;
    }
    RAS_shape_palette(s->file, s->shape_number, palette);
    return 1;
}

bool shape_draw(SOURCE *s, const SOURCE_REQUEST *request, int32_t *, DIAGNOSTICS *) {
    RAS_pane_wipe(&s->picture.pane, request->transparent_color);
    RAS_shape_draw(&s->picture.pane, s->file, s->shape_number, s->draw_x, s->draw_y);
    return true;
}

// Animations -----------------------------------------------------------------

// An animation's picture is as large as its frames, from the header; the
// compile loop draws the frames into it per entry.
bool animation_size(SOURCE *s, const SOURCE_REQUEST *, DIAGNOSTICS *diag, uint32_t *width,
                    uint32_t *height) {
    if (s->length < 128) {
        return fail(diag, ERR_DAMAGED_INPUT,
                    "%s (%d bytes) is too short for the 128-byte FLI/FLC header",
                    source_label(s).text, s->length);
    }
    *width = GetLE16(s->file + 8);
    *height = GetLE16(s->file + 10);
    if (*width == 0 || *height == 0) {
        return fail(diag, ERR_DAMAGED_INPUT, "the header of %s gives a frame size of %u x %u",
                    source_label(s).text, *width, *height);
    }
    return true;
}

int32_t no_palette(SOURCE *, uint8_t *, DIAGNOSTICS *) {
    return 0;
}

bool no_drawing(SOURCE *, const SOURCE_REQUEST *, int32_t *, DIAGNOSTICS *) {
    return true;
}

// PNG pictures ---------------------------------------------------------------

// A PNG picture is read as a paletted picture of one byte per pixel; the
// size and the palette come from the chunks in front of its image data.
bool png_facts(SOURCE *s, DIAGNOSTICS *diag, PNG_FACTS *facts, uint8_t *pixels) {
    return png_read(s->file, size_t(s->length), facts, pixels) == 0 ||
           fail_damaged(s, diag, facts->refusal.text);
}

bool png_size(SOURCE *s, const SOURCE_REQUEST *, DIAGNOSTICS *diag, uint32_t *width,
              uint32_t *height) {
    PNG_FACTS facts;
    if (!png_facts(s, diag, &facts, nullptr)) {
        return false;
    }
    if (facts.width > 0xFFFF || facts.height > 0xFFFF) {
        return fail_too_large(s, diag, facts.width, facts.height);
    }
    *width = facts.width;
    *height = facts.height;
    return true;
}

// The palette's 8-bit levels become 6-bit ones; entries beyond the PLTE
// chunk keep their earlier values.
int32_t png_palette(SOURCE *s, uint8_t *palette, DIAGNOSTICS *diag) {
    PNG_FACTS facts;
    if (!png_facts(s, diag, &facts, nullptr)) {
        return -1;
    }
    for (int32_t i = 0; i < 3 * facts.palette_entries; i++) {
        palette[i] = uint8_t(facts.palette[i] >> 2);
    }
    return 1;
}

// A shape keeps no partial transparency, so a tRNS chunk is not taken as
// the transparent colour; when it names another colour than the entry's, a
// note says which tc= would cut with it.
bool png_draw(SOURCE *s, const SOURCE_REQUEST *request, int32_t *, DIAGNOSTICS *diag) {
    PNG_FACTS facts;
    if (!png_facts(s, diag, &facts, s->picture.pixels)) {
        return false;
    }
    const int32_t own = facts.least_opaque, tc = request->transparent_color & 0xFF;
    if (facts.transparency && own >= 0 && own != tc) {
        if (facts.least_alpha == 0) {
            note(diag,
                 "%s names colour %d transparent (in its tRNS chunk), but it is cut with colour "
                 "%d as transparent; write tc=%d to cut with the transparent one",
                 source_label(s).text, own, tc, own);
        } else {
            note(diag,
                 "%s makes colour %d the most transparent (alpha %d of 255, in its tRNS chunk), "
                 "but it is cut with colour %d as transparent; write tc=%d to cut with that one",
                 source_label(s).text, own, facts.least_alpha, tc, own);
        }
    }
    return true;
}

// The table ------------------------------------------------------------------

const SOURCE_KIND kinds[] = {
    {PICTURE_KIND::IFF, false, false, decoder_size<ilbm_decoder>, decoder_palette<ilbm_decoder>,
     nullptr, ilbm_draw},
    {PICTURE_KIND::PCX, false, false, decoder_size<pcx_decoder>, decoder_palette<pcx_decoder>,
     "a PCX picture names no transparent colour of its own", pcx_draw},
    {PICTURE_KIND::GIF, false, false, decoder_size<gif_decoder>, decoder_palette<gif_decoder>,
     nullptr, gif_draw},
    {PICTURE_KIND::SHAPES, false, true, shape_size, shape_palette,
     "the picture of a shape is wiped to it before the shape is drawn", shape_draw},
    {PICTURE_KIND::FLI, true, true, animation_size, no_palette, nullptr, no_drawing},
    {PICTURE_KIND::FLC, true, true, animation_size, no_palette, nullptr, no_drawing},
    {PICTURE_KIND::PNG, false, false, png_size, png_palette,
     "the transparency of a PNG picture is not taken as a transparent colour", png_draw},
};

// A note when the file begins with the signature of another kind than the
// one its name says: it is read as its name says, and will probably be
// refused as damaged.
void note_signature(const SOURCE *s, DIAGNOSTICS *diag) {
    const PICTURE_KIND named = s->kind->kind;
    const size_t n = size_t(s->length);
    const PICTURE_KIND found = PictureKindOfSignature(s->file, n);
    if (found != PICTURE_KIND::UNKNOWN && found != named &&
        !PictureHasSignature(named, s->file, n)) {
        note(diag,
             "'%s' begins with the signature of the kind '%s', while its name says '%s'; it is "
             "read as its name says",
             shown(s->as_written).text, PictureKindWords(found), PictureKindWords(named));
    }
}

// Opens a source for reading, never blocking on a FIFO: by its name, or by
// the entry of its directory that matches it without regard to case.
// Result: a descriptor, or -1 with the error recorded.
int open_source(const char *name, DIAGNOSTICS *diag) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    int fd = open(name, flags);
    if (fd >= 0) {
        return fd;
    }
    if (errno != ENOENT) {
        fail(diag, ERR_OPEN_INPUT, "cannot open '%s': %s", shown(name).text, std::strerror(errno));
        return -1;
    }
    const char *slash = std::strrchr(name, '/');
    const char *base = slash ? slash + 1 : name;
    if (!*base) {
        fail(diag, ERR_OPEN_INPUT, "cannot open '%s': %s", shown(name).text, std::strerror(ENOENT));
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
            fail(diag, ERR_OPEN_INPUT, "cannot open '%s': %s", shown(name).text,
                 std::strerror(ENAMETOOLONG));
            return -1;
        }
        std::memcpy(dir, name, n);
        dir[n] = '\0';
    }
    DIR *d = opendir(dir);
    if (!d) {
        fail(diag, ERR_OPEN_INPUT,
             "cannot open '%s': %s, and the directory '%s' cannot be searched for a name that "
             "matches '%s' without regard to case: %s",
             shown(name).text, std::strerror(ENOENT), shown(dir).text, shown(base).text,
             std::strerror(errno));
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
        fail(diag, ERR_OPEN_INPUT,
             "cannot open '%s': %s, and the directory '%s' holds no name that matches '%s' "
             "without regard to case",
             shown(name).text, std::strerror(ENOENT), shown(dir).text, shown(base).text);
        return -1;
    }
    char path[PATH_MAX];
    if (std::snprintf(path, sizeof path, "%s/%s", dir, best) >= int(sizeof path)) {
        fail(diag, ERR_OPEN_INPUT, "cannot open '%s/%s': %s", shown(dir).text, shown(best).text,
             std::strerror(ENAMETOOLONG));
        return -1;
    }
    fd = open(path, flags);
    if (fd < 0) {
        fail(diag, ERR_OPEN_INPUT, "cannot open '%s', the match of '%s' without regard to case: %s",
             shown(path).text, shown(name).text, std::strerror(errno));
    }
    return fd;
}

// Reads the open file fd of length bytes into image.
bool read_whole(int fd, const char *name, uint8_t *image, size_t length, DIAGNOSTICS *diag) {
    size_t got = 0;
    while (got < length) {
        ssize_t r = read(fd, image + got, length - got);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0) {
            return fail(diag, ERR_OPEN_INPUT, "cannot read '%s': %s", shown(name).text,
                        std::strerror(errno));
        }
        if (r == 0) {
            return fail(diag, ERR_OPEN_INPUT,
                        "'%s' ended after %zu of its %zu bytes while it was read", shown(name).text,
                        got, length);
        }
        got += size_t(r);
    }
    return true;
}

// The bytes of the regular file open as fd, in a new allocation; null with
// the error recorded.
uint8_t *load_file(int fd, const char *name, int32_t *length, DIAGNOSTICS *diag) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        fail(diag, ERR_OPEN_INPUT, "cannot read '%s': %s", shown(name).text, std::strerror(errno));
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        fail(diag, ERR_OPEN_INPUT, "'%s' is a directory, not a file", shown(name).text);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        fail(diag, ERR_OPEN_INPUT, "'%s' is no regular file (a FIFO, device or socket)",
             shown(name).text);
        return nullptr;
    }
    if (st.st_size <= 0) {
        fail(diag, ERR_OPEN_INPUT, "'%s' is empty", shown(name).text);
        return nullptr;
    }
    if (st.st_size > INT32_MAX) {
        fail(diag, ERR_OPEN_INPUT, "'%s' is %lld bytes long; a source can be at most %d bytes long",
             shown(name).text, static_cast<long long>(st.st_size), INT32_MAX);
        return nullptr;
    }
    const size_t n = size_t(st.st_size);
    uint8_t *image = static_cast<uint8_t *>(std::malloc(n));
    if (!image) {
        fail(diag, ERR_OPEN_INPUT, "cannot hold the %zu bytes of '%s' in memory", n,
             shown(name).text);
        return nullptr;
    }
    if (!read_whole(fd, name, image, n, diag)) {
        std::free(image);
        return nullptr;
    }
    *length = int32_t(n);
    return image;
}

} // namespace

const SOURCE_KIND *source_kind(const char *name) {
    const PICTURE_KIND named = PictureKindOfName(name);
    for (const SOURCE_KIND &k : kinds) {
        if (k.kind == named) {
            return &k;
        }
    }
    return nullptr;
}

SOURCE_ENDINGS source_endings() {
    SOURCE_ENDINGS e{};
    size_t o = 0;
    const size_t n = std::size(kinds);
    for (size_t i = 0; i < n; i++) {
        const char *sep = i == 0 ? "" : i + 1 == n ? " or " : ", ";
        o += size_t(std::snprintf(e.text + o, sizeof e.text - o, "%s", sep));
        for (const char *c = PictureKindEnding(kinds[i].kind); *c && o + 1 < sizeof e.text; c++) {
            e.text[o++] = *c >= 'a' && *c <= 'z' ? char(*c - 'a' + 'A') : *c;
        }
        e.text[o] = '\0';
    }
    return e;
}

bool load_source(SOURCE *source, const char *name, DIAGNOSTICS *diag) {
    const int fd = open_source(name, diag);
    if (fd < 0) {
        return false;
    }
    source->file = load_file(fd, name, &source->length, diag);
    close(fd);
    if (!source->file) {
        return false;
    }
    note_signature(source, diag);
    return true;
}

bool allocate_picture(SOURCE *source, uint32_t width, uint32_t height, DIAGNOSTICS *diag) {
    const size_t bytes = size_t(width) * size_t(height);
    PICTURE *p = &source->picture;
    p->pixels = static_cast<uint8_t *>(std::calloc(bytes, 1));
    if (!p->pixels) {
        return fail(diag, ERR_NO_MEMORY, "cannot allocate the %u x %u %s (%zu bytes)", width,
                    height, source_label(source).text, bytes);
    }
    p->window = RAS_WINDOW{p->pixels, int32_t(width) - 1, int32_t(height) - 1, nullptr, nullptr};
    p->pane = RAS_PANE{&p->window, 0, 0, p->window.x_max, p->window.y_max};
    return true;
}

void source_release(SOURCE *source) {
    std::free(source->file);
    source->file = nullptr;
    std::free(source->picture.pixels);
    source->picture.pixels = nullptr;
}

SOURCE_LABEL source_label(const SOURCE *source) {
    SOURCE_LABEL label;
    const SOURCE_KIND *kind = source->kind;
    if (kind && kind->kind == PICTURE_KIND::SHAPES) {
        std::snprintf(label.text, sizeof label.text, "shape %d of shape table '%s'",
                      source->shape_number, shown(source->as_written).text);
    } else {
        std::snprintf(label.text, sizeof label.text, "%s '%s'",
                      PictureKindWords(kind ? kind->kind : PICTURE_KIND::UNKNOWN),
                      shown(source->as_written).text);
    }
    return label;
}
