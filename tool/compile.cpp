// compile.cpp - CELCUT's compile loop: one run from a response file to a
// shape table.
#include "compile.h"
#include "byte_order.h"
#include "colors.h"
#include "cutting.h"
#include "output.h"
#include "rsp_parse.h"
#include "sources.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Largest table that 32-bit file offsets can address behind its header.
constexpr uint64_t entry_count_max = (UINT32_MAX - 8) / 8;

static_assert(RSP_LINE_SIZE <= sizeof DIAGNOSTICS::line_text);

// Everything one run works with.
struct RUN {
    DIAGNOSTICS diag;
    FILE *progress;
    FILE *rsp_file;
    OUTPUT out;
    uint32_t entry_line_count; // entry lines, from the counting pass

    // Every entry line compiled so far, in one block: the records, the first
    // table entry of each, a key of each to tell most apart at once, and an
    // index by key (1 + each line that was cut, 0 where free).
    uint8_t *records;
    RSP_ENTRY *entries;
    uint32_t *entry_table_index;
    uint32_t *entry_keys;
    uint32_t *key_index;
    uint32_t key_index_mask;
    uint32_t entries_used;

    // The distinct source names of those lines; an entry's source is the
    // number of its name here.
    char **names;
    uint32_t name_count;
    uint32_t name_capacity;
    uint32_t last_name; // the name looked up last

    // The line being worked on: its source name and what the parser found.
    RSP_NAME name;
    RSP_DETAIL detail;

    SOURCE source;           // the source in hand and its picture
    uint32_t picture_source; // its number among the names; UINT32_MAX at first

    // The transparent colour in force for cutting; it carries over from
    // entry to entry.
    int32_t bkgnd;

    // The open palette group, and the palette just delivered by a source.
    // The latter is never cleared: entries that a source does not supply
    // keep their earlier values.
    COLOR_GROUP color_group;
    uint8_t new_palette[PALETTE_BYTES];
};

// Diagnostics of lines -------------------------------------------------------

// What the end of error 10's diagnostic adds when a token of white space
// ended the parsing of the line before a transparent colour could be read.
struct REMARK {
    char text[128];
};
REMARK stop_remark(const RUN *run) {
    REMARK remark{};
    if (run->detail.stop >= 0) {
        std::snprintf(remark.text, sizeof remark.text,
                      "; the empty directive at column %d ended the parsing of the line, so "
                      "nothing behind it was read",
                      run->detail.stop + 1);
    }
    return remark;
}

bool fail_no_transparent(RUN *run, const char *why) {
    return fail(&run->diag, ERR_NO_TRANSPARENT, "%s '%s' needs a transparent colour (tc=n): %s%s",
                PictureKindWords(run->source.kind->kind), shown(run->name.as_written).text, why,
                stop_remark(run).text);
}

// Error 0 for the source name of the current line, saying what is wrong
// with it.
bool fail_source_kind(RUN *run) {
    const char *name = run->name.as_written;
    const size_t n = std::strlen(name);
    if (n == 0 && run->detail.stop >= 0) {
        return fail(&run->diag, ERR_BAD_SOURCE_KIND,
                    "no source name was read: the empty directive at column %d ended the "
                    "parsing of the line before its source directive",
                    run->detail.stop + 1);
    }
    if (n == 0) {
        return fail(&run->diag, ERR_BAD_SOURCE_KIND, "the source name is empty");
    }
    const char last = name[n - 1];
    if (last == ' ' || last == '\t' || last == '\v' || last == '\f' || last == '\r') {
        return fail(&run->diag, ERR_BAD_SOURCE_KIND,
                    "the source name '%s' ends in a blank, which is part of the name, so its "
                    "ending is none of %s; write the ';' right behind the name",
                    shown(name).text, source_endings().text);
    }
    return fail(&run->diag, ERR_BAD_SOURCE_KIND, "the source name '%s' ends in none of %s",
                shown(name).text, source_endings().text);
}

// The token of the current line that the parser found fault with, without
// the blanks behind it.
SHOWN problem_token(const RUN *run) {
    const char *token = run->diag.line_text + run->detail.token;
    int32_t n = run->detail.token_length;
    while (n > 0 && (token[n - 1] == ' ' || token[n - 1] == '\t')) {
        n--;
    }
    return shown(token, size_t(n));
}

// Error 9 or 12 for a line that the parser refused, saying why.
bool fail_parse(RUN *run, int32_t n, const RSP_ENTRY *entry) {
    const int32_t error = n == RSP_BAD_FRAME_RANGE ? ERR_FRAME_RANGE : ERR_DIRECTIVE;
    const int32_t first = entry->first_frame, last = entry->last_frame;
    DIAGNOSTICS *diag = &run->diag;
    switch (run->detail.problem) {
    case RSP_PROBLEM_NO_KEYWORD:
        return fail(diag, error,
                    "'%s' is no directive: it holds none of source_file= (sf=), shape_number= "
                    "(sn=), top_left= (tl=), bottom_right= (br=), hot_spot= (hs=), "
                    "transparent_color= (tc=), save_colors (sc) and frame_number= (fn=)",
                    problem_token(run).text);
    case RSP_PROBLEM_NEEDS_PAIR:
        return fail(diag, error,
                    "'%s' needs two whole numbers x,y, the comma directly behind the first (a "
                    "blank may follow the comma, not precede it)",
                    problem_token(run).text);
    case RSP_PROBLEM_NEEDS_NUMBER:
        return fail(diag, error, "'%s' needs a whole number", problem_token(run).text);
    case RSP_PROBLEM_OUT_OF_RANGE:
        return fail(diag, error, "'%s' holds a number outside -2147483648 to 2147483647",
                    problem_token(run).text);
    case RSP_PROBLEM_NOT_ANIMATION:
        return fail(diag, error,
                    "'%s' asks for %d frames, but '%s' is no .FLI or .FLC animation; other "
                    "sources give one table entry per line",
                    problem_token(run).text, last - first + 1, shown(run->name.as_written).text);
    case RSP_PROBLEM_FRAME_NUMBER:
        return fail(diag, error, "'%s' names frame %d; frame numbers lie between 1 and %d",
                    problem_token(run).text, first < 0 || first > RSP_FRAME_MAX ? first : last,
                    RSP_FRAME_MAX);
    case RSP_PROBLEM_FRAMES_BACKWARD:
        return fail(diag, error,
                    "'%s' runs backwards: its last frame %d lies below its first frame %d; "
                    "write the first frame first",
                    problem_token(run).text, last, first);
    default:
        return fail(diag, error, "the line cannot be parsed");
    }
}

// Reads the next response-file line into line and makes it the line that
// diagnostics name. False at the end of the file, when no line is current
// any more.
bool next_line(RUN *run, RSP_READER *reader, char *line) {
    run->diag.line_number = reader->line_feeds + 1;
    if (!rsp_read_line(reader, line)) {
        run->diag.line_number = 0;
        return false;
    }
    std::memcpy(run->diag.line_text, line, RSP_LINE_SIZE);
    return true;
}

// Parses a line into entry and the run's name; a refused line is an error.
// Result: the number of table entries the line asks for, or -1.
int32_t parse_line(RUN *run, char *line, RSP_ENTRY *entry) {
    run->name.lower[0] = '\0';
    run->name.as_written[0] = '\0';
    const int32_t n = parse_rsp_entry(line, entry, &run->name, &run->detail);
    if (n < 0) {
        fail_parse(run, n, entry);
        return -1;
    }
    return n;
}

bool read_error(RUN *run) {
    return fail(&run->diag, ERR_READ_RESPONSE, "cannot read the response file '%s': %s",
                shown(run->diag.rsp_name).text, std::strerror(errno));
}

// The counting pass ----------------------------------------------------------

// Notes what the counting pass sees in a line that the run will probably not
// do the way its writer meant: a line that is ignored for want of a source
// directive, and a transparent colour outside 0 to 255.
void note_line(RUN *run, int32_t n, const RSP_ENTRY *entry) {
    if (run->detail.stray) {
        note(&run->diag, "the line is ignored: it holds no source keyword; the source keyword is "
                         "\"source_file=\" or \"sf=\"");
    }
    if (n <= 0 || run->detail.tc_token < 0) {
        return;
    }
    const SHOWN token =
        shown(run->diag.line_text + run->detail.tc_token, size_t(run->detail.tc_length));
    const int32_t tc = entry->transparent_color;
    if (tc == -1) {
        note(&run->diag,
             "'%s' counts as giving no transparent colour: the line cuts with the one in force",
             token.text);
    } else if (tc < 0 || tc > 255) {
        note(&run->diag,
             "'%s' lies outside 0 to 255: shapes are cut with colour %d (its low 8 bits) as "
             "transparent, but sc compares colours with the whole value %d, so it records colour "
             "%d as well",
             token.text, tc & 0xFF, tc, tc & 0xFF);
    }
}

// Counts the table entries and entry lines of the whole response file.
bool counting_pass(RUN *run) {
    RSP_READER reader{run->rsp_file, nullptr, 0, 0};
    char line[RSP_LINE_SIZE];
    RSP_ENTRY scratch{};
    uint64_t total = 0;
    while (next_line(run, &reader, line)) {
        const int32_t n = parse_line(run, line, &scratch);
        if (n < 0) {
            return false;
        }
        note_line(run, n, &scratch);
        if (n > 0) {
            total += uint64_t(n);
            run->entry_line_count++;
        }
        if (total > entry_count_max) {
            return fail(&run->diag, ERR_NO_MEMORY,
                        "the response file asks for %llu table entries up to here, more than "
                        "the %llu that a table can address",
                        static_cast<unsigned long long>(total),
                        static_cast<unsigned long long>(entry_count_max));
        }
    }
    if (std::ferror(run->rsp_file)) {
        return read_error(run);
    }
    run->out.entry_count = uint32_t(total);
    if (total == 0) {
        note(&run->diag,
             "the response file '%s' holds no entries: '%s' is written as a table of 0 entries",
             shown(run->diag.rsp_name).text, shown(run->out.name).text);
    }
    return true;
}

// The records of all entry lines, in one zero-filled block in the order of
// their alignment. A large block comes straight from the system, so its
// pages only take memory once a line writes them: while the first source is
// decoded the records hold almost nothing.
bool allocate_records(RUN *run) {
    if (run->entry_line_count == 0) {
        return true;
    }
    // At most half full, so that probes stay short.
    uint64_t capacity = 2;
    while (capacity < 2 * uint64_t(run->entry_line_count)) {
        capacity *= 2;
    }
    const uint64_t lines = run->entry_line_count;
    const uint64_t entry_bytes = lines * sizeof(RSP_ENTRY);
    const uint64_t offset_bytes = uint64_t(run->out.entry_count) * 8;
    const uint64_t line_bytes = lines * sizeof(uint32_t);
    const uint64_t total = entry_bytes + offset_bytes + 2 * line_bytes + capacity * 4;
    static_assert(alignof(RSP_ENTRY) == alignof(uint32_t));
    uint8_t *block =
        total <= SIZE_MAX ? static_cast<uint8_t *>(std::calloc(size_t(total), 1)) : nullptr;
    if (!block) {
        return fail(&run->diag, ERR_NO_MEMORY,
                    "cannot allocate the records of %u entry lines and %u table entries",
                    run->entry_line_count, run->out.entry_count);
    }
    run->records = block;
    run->entries = reinterpret_cast<RSP_ENTRY *>(block);
    run->out.offsets = block + entry_bytes;
    run->entry_table_index = reinterpret_cast<uint32_t *>(run->out.offsets + offset_bytes);
    run->entry_keys = run->entry_table_index + lines;
    run->key_index = run->entry_keys + lines;
    run->key_index_mask = uint32_t(capacity - 1);
    return true;
}

// Duplicates -----------------------------------------------------------------

// The earliest entry line before slot that asks for the same shape as
// entry line slot, or slot when none does. Only the lines that were cut are
// indexed: a line that shared an earlier line's entries equals that line, so
// the earliest equal line is always a cut one. Equal lines have equal keys
// and are indexed in line order, so the probe meets the earliest first.
uint32_t find_equal_entry(const RUN *run, uint32_t slot) {
    const uint32_t key = run->entry_keys[slot];
    for (uint32_t i = key & run->key_index_mask; run->key_index[i] != 0;
         i = (i + 1) & run->key_index_mask) {
        const uint32_t other = run->key_index[i] - 1;
        if (run->entry_keys[other] == key && run->entries[slot] == run->entries[other]) {
            return other;
        }
    }
    return slot;
}

// Keeps entry as the record of entry line slot, under its key.
void keep_entry(RUN *run, uint32_t slot, const RSP_ENTRY *entry) {
    run->entries[slot] = *entry;
    run->entry_keys[slot] = rsp_entry_key(entry);
}

// Indexes entry line slot, which was cut, under its final key.
void index_entry(RUN *run, uint32_t slot) {
    uint32_t i = run->entry_keys[slot] & run->key_index_mask;
    while (run->key_index[i] != 0) {
        i = (i + 1) & run->key_index_mask;
    }
    run->key_index[i] = slot + 1;
}

// The number of a lower-case source name, which is stored at its first use.
// The name looked up last is tried first: consecutive lines mostly share
// one. UINT32_MAX when it cannot be stored.
uint32_t intern_name(RUN *run, const char *name) {
    if (run->last_name < run->name_count && std::strcmp(run->names[run->last_name], name) == 0) {
        return run->last_name;
    }
    for (uint32_t i = 0; i < run->name_count; i++) {
        if (std::strcmp(run->names[i], name) == 0) {
            run->last_name = i;
            return i;
        }
    }
    char **grown = run->names;
    if (run->name_count == run->name_capacity) {
        const uint32_t capacity = run->name_capacity ? run->name_capacity * 2 : 16;
        grown = static_cast<char **>(std::realloc(run->names, capacity * sizeof(char *)));
        if (grown) {
            run->names = grown;
            run->name_capacity = capacity;
        }
    }
    char *copy = grown ? strdup(name) : nullptr;
    if (!copy) {
        fail(&run->diag, ERR_NO_MEMORY, "cannot allocate the store of the %u source names",
             run->name_count + 1);
        return UINT32_MAX;
    }
    run->last_name = run->name_count;
    run->names[run->name_count++] = copy;
    return run->last_name;
}

// Pictures -------------------------------------------------------------------

bool check_palette(RUN *run) {
    return check_palette_and_store_colors(&run->color_group, run->new_palette, &run->out,
                                          &run->diag);
}

// Makes the picture of the entry's source: loads the file whole and lets
// the source's kind make a picture of exactly its size. The file is opened
// by the name as the current line wrote it. When only the shape number
// changed, the table in hand is used again instead of being read once more.
bool make_picture(RUN *run, const RSP_ENTRY *entry, bool same_source) {
    SOURCE *s = &run->source;
    s->shape_number = entry->shape_number;
    std::free(s->picture.pixels);
    s->picture.pixels = nullptr;
    if (!same_source) {
        std::free(s->file);
        s->file = nullptr;
        s->kind = source_kind(run->name.lower);
        if (!s->kind) {
            return fail_source_kind(run);
        }
        if (!load_source(s, run->name.as_written, &run->diag)) {
            return false;
        }
    }
    const SOURCE_KIND *kind = s->kind;
    const SOURCE_REQUEST request{entry->transparent_color, entry->shape_number};
    uint32_t width, height;
    if (!kind->size(s, &request, &run->diag, &width, &height)) {
        return false;
    }
    const int32_t palette = kind->palette(s, run->new_palette, &run->diag);
    if (palette < 0 || (palette > 0 && !check_palette(run)) ||
        !allocate_picture(s, width, height, &run->diag)) {
        return false;
    }
    if (kind->needs_transparent && entry->transparent_color == -1) {
        return fail_no_transparent(run, kind->needs_transparent);
    }
    if (!kind->draw(s, &request, &run->bkgnd, &run->diag)) {
        return false;
    }
    // A decoded picture holds all that the cuts need of its file, so the
    // file goes at once instead of staying beside the picture while the
    // records of the cut lines grow.
    if (!kind->keeps_file) {
        std::free(s->file);
        s->file = nullptr;
    }
    return true;
}

bool cut(RUN *run, RSP_ENTRY *entry) {
    return cut_entry(entry, &run->source, &run->bkgnd, &run->color_group, &run->out, &run->diag);
}

// Replays an animation from its first frame over the picture in hand and
// cuts the entry's rectangle out of every frame of its range, into
// consecutive table entries. The window is not cleared first: the first
// frame of an FLC file is a full frame anyway.
bool replay_animation(RUN *run, RSP_ENTRY *entry) {
    SOURCE *s = &run->source;
    const uint32_t frames = GetLE16(s->file + 6);
    const int32_t first = entry->first_frame, last = entry->last_frame;
    if (first < 1 || last < 1 || uint32_t(first) > frames || uint32_t(last) > frames) {
        if (first == 0 && last == 0) {
            return fail(&run->diag, ERR_FRAME_RANGE,
                        "%s holds %u frames, and the line gives no frame range (fn=first,last)",
                        source_label(s).text, frames);
        }
        return fail(&run->diag, ERR_FRAME_RANGE,
                    "fn=%d,%d lies outside the %u frames of %s (frames 1 to %u)", first, last,
                    frames, source_label(s).text, frames);
    }
    if (entry->transparent_color == -1) {
        return fail_no_transparent(run, "its frames name no transparent colour of their own");
    }
    s->flic = FLIC_STATE{s->file, nullptr, nullptr, s->length};
    for (int32_t i = 1; i <= last; i++) {
        const int32_t r = FLIC_frame_draw(&s->picture.pane, &s->flic, run->new_palette);
        if (r == -1) {
            return fail(&run->diag, ERR_BAD_FRAME,
                        "frame %d of the %u frames of %s is damaged: it is not there, or a frame "
                        "or chunk leads outside the file, is too short for its kind, or would "
                        "write outside the %d x %d picture or the palette",
                        i, frames, source_label(s).text, s->picture.window.x_max + 1,
                        s->picture.window.y_max + 1);
        }
        if (r == FLIC_NEW_PALETTE && !check_palette(run)) {
            return false;
        }
        if (i >= first && !cut(run, entry)) {
            return false;
        }
    }
    return true;
}

// The compile pass -----------------------------------------------------------

bool changed_error(RUN *run) {
    return fail(&run->diag, ERR_READ_RESPONSE,
                "the response file '%s' changed since it was first read: the table entries "
                "that the first reading counted (%u) are used up",
                shown(run->diag.rsp_name).text, run->out.entry_count);
}

// Compiles one entry line that asks for n table entries.
bool compile_entry(RUN *run, RSP_ENTRY *fresh, int32_t n) {
    OUTPUT *out = &run->out;
    // A file that changed since the counting pass could overrun the table.
    if (run->entries_used == run->entry_line_count ||
        uint32_t(n) > out->entry_count - out->next_entry) {
        return changed_error(run);
    }
    fresh->source = intern_name(run, run->name.lower);
    if (fresh->source == UINT32_MAX) {
        return false;
    }
    const uint32_t slot = run->entries_used++;
    keep_entry(run, slot, fresh);
    run->entry_table_index[slot] = out->next_entry;

    // A request equal to an earlier one shares its table entries.
    const uint32_t match = find_equal_entry(run, slot);
    if (match < slot) {
        std::memmove(out->offsets + size_t(out->next_entry) * 8,
                     out->offsets + size_t(run->entry_table_index[match]) * 8, size_t(n) * 8);
        out->next_entry += uint32_t(n);
        return true;
    }

    const bool same_source = fresh->source == run->picture_source;
    if (!same_source || (run->source.kind->kind == PICTURE_KIND::SHAPES &&
                         fresh->shape_number != run->source.shape_number)) {
        run->picture_source = fresh->source;
        if (!make_picture(run, fresh, same_source)) {
            return false;
        }
    }
    if (!(run->source.kind->animation ? replay_animation(run, fresh) : cut(run, fresh))) {
        return false;
    }
    // The cut may have completed the corners; later lines compare with the
    // completed ones.
    keep_entry(run, slot, fresh);
    index_entry(run, slot);
    return true;
}

bool compile_pass(RUN *run) {
    RSP_READER reader{run->rsp_file, nullptr, 0, 0};
    char line[RSP_LINE_SIZE];
    RSP_ENTRY fresh{};
    while (next_line(run, &reader, line)) {
        std::fprintf(run->progress, "Compiling shape %u of %u shape(s) referenced in '%s'       \r",
                     run->out.next_entry + 1, run->out.entry_count, run->diag.rsp_name);
        const int32_t n = parse_line(run, line, &fresh);
        if (n < 0 || (n > 0 && !compile_entry(run, &fresh, n))) {
            return false;
        }
    }
    if (std::ferror(run->rsp_file)) {
        return read_error(run);
    }
    if (run->out.next_entry != run->out.entry_count) {
        return fail(&run->diag, ERR_READ_RESPONSE,
                    "the response file '%s' changed since it was first read: it now asks for %u "
                    "table entries, the first reading counted %u",
                    shown(run->diag.rsp_name).text, run->out.next_entry, run->out.entry_count);
    }
    return true;
}

// The run --------------------------------------------------------------------

bool open_response_file(RUN *run) {
    const char *name = run->diag.rsp_name;
    run->rsp_file = std::fopen(name, "r");
    if (!run->rsp_file) {
        return fail(&run->diag, ERR_READ_RESPONSE, "cannot open the response file '%s': %s",
                    shown(name).text, std::strerror(errno));
    }
    struct stat st;
    if (fstat(fileno(run->rsp_file), &st) != 0) {
        return read_error(run);
    }
    if (S_ISDIR(st.st_mode)) {
        return fail(&run->diag, ERR_READ_RESPONSE, "the response file '%s' is a directory",
                    shown(name).text);
    }
    return true;
}

bool compile(RUN *run) {
    if (!open_response_file(run) || !counting_pass(run) || !allocate_records(run)) {
        return false;
    }
    if (std::fseek(run->rsp_file, 0, SEEK_SET) != 0) {
        return fail(&run->diag, ERR_READ_RESPONSE,
                    "cannot go back to the start of the response file '%s': %s",
                    shown(run->diag.rsp_name).text, std::strerror(errno));
    }
    return create_output(&run->out, &run->diag) && compile_pass(run) &&
           flush_colors(&run->color_group, &run->out, &run->diag) &&
           finish_output(&run->out, &run->diag);
}

void release(RUN *run) {
    if (run->rsp_file) {
        std::fclose(run->rsp_file);
    }
    abandon_output(&run->out);
    std::free(run->records);
    for (uint32_t i = 0; i < run->name_count; i++) {
        std::free(run->names[i]);
    }
    std::free(run->names);
    source_release(&run->source);
}

} // namespace

CELCUT_ERROR celcut_run(const char *rsp_name, const char *out_name, FILE *progress,
                        FILE *diagnostics) {
    RUN *run = static_cast<RUN *>(std::calloc(1, sizeof(RUN)));
    if (!run) {
        CELCUT_ERROR error{ERR_NO_MEMORY, ""};
        std::snprintf(error.text, sizeof error.text,
                      "CELCUT: error: cannot allocate the record of the run\n");
        return error;
    }
    run->diag.stream = diagnostics;
    run->diag.rsp_name = rsp_name;
    run->diag.error.code = -1;
    run->progress = progress;
    run->out.name = out_name;
    run->source.as_written = run->name.as_written;
    run->picture_source = UINT32_MAX;
    const bool ok = compile(run);
    release(run);
    if (ok) {
        std::fprintf(progress, "Finished: %u shape(s) written to %u entry(s) in '%s'          \n",
                     run->out.shape_count, run->out.entry_count, out_name);
    }
    const CELCUT_ERROR error = run->diag.error;
    std::free(run);
    return error;
}
