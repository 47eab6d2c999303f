// output.cpp - CELCUT's output file: the shape table being built.
#include "output.h"
#include "byte_order.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the shape table in three stages that share one OUTPUT. create_output writes the header
// and reserves the offset table; append_shape and write_output add data behind it while the
// offsets are collected in memory; finish_output writes the collected offsets into the reserved
// space and renames the temporary file over the output. position follows the end of the data and
// supplies the offsets, so it must advance with each write. When a step fails, abandon_output
// closes and removes what exists, relying on file and temp_name being null once they are released.
const char shape_version[4] = {'1', '.', '1', '0'};

// Position of the offset table in the output file.
constexpr long offset_fptr = 8;

} // namespace

// Returned by value, so output_label(out).text stays valid until the end of the full expression
// that calls it, long enough for use as a message argument.
OUTPUT_LABEL output_label(const OUTPUT *out) {
    OUTPUT_LABEL label;
    std::snprintf(label.text, sizeof label.text, "'%s' (the table being built for '%s')",
                  shown(out->temp_name).text, shown(out->name).text);
    return label;
}

bool create_output(OUTPUT *out, DIAGNOSTICS *diag) {
    struct stat st;
    // Checked up front because the rename in finish_output could not replace a directory, and that
    // would show only after all the work. A stat that fails, as for an output that does not exist
    // yet, is no obstacle.
    if (stat(out->name, &st) == 0 && S_ISDIR(st.st_mode)) {
        return fail(diag, ERR_OPEN_OUTPUT, "the output '%s' is a directory", shown(out->name).text);
    }
    const size_t n = std::strlen(out->name);
    // The 8 extra bytes hold ".XXXXXX" and its terminator: 7 + 1.
    char *name = static_cast<char *>(std::malloc(n + 8));
    if (!name) {
        return fail(diag, ERR_NO_MEMORY, "cannot allocate the name of the output's temporary file");
    }
    std::memcpy(name, out->name, n);
    std::memcpy(name + n, ".XXXXXX", 8);
    const int fd = mkstemp(name);
    if (fd < 0) {
        // errno is saved first, since free or close may change it before the message is made.
        const int e = errno;
        std::free(name);
        return fail(diag, ERR_OPEN_OUTPUT,
                    "cannot create a temporary file '%s.XXXXXX' beside the output: %s",
                    shown(out->name).text, std::strerror(e));
    }
    // From here on out owns the name, so abandon_output can remove the file whichever later step
    // fails.
    out->temp_name = name;
    // umask can only be read by setting it, so it is set to 0 and put back at once. mkstemp
    // creates the file with mode 0600; with a mask of 022 the file gets 0644 instead.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) {
        const int e = errno;
        close(fd);
        return fail(diag, ERR_OPEN_OUTPUT, "cannot set the permissions of %s: %s",
                    output_label(out).text, std::strerror(e));
    }
    out->file = fdopen(fd, "w+b");
    if (!out->file) {
        const int e = errno;
        // No FILE owns the descriptor yet and abandon_output knows only out->file, so it is closed
        // here.
        close(fd);
        return fail(diag, ERR_OPEN_OUTPUT, "cannot open %s for writing: %s", output_label(out).text,
                    std::strerror(e));
    }

    uint8_t header[8];
    std::memcpy(header, shape_version, 4);
    PutLE32(header + 4, out->entry_count);
    // Each entry takes 8 bytes: the shape's offset, then its colour-record offset. The current
    // content of offsets serves as the placeholder.
    const size_t table_size = size_t(out->entry_count) * 8;
    if (std::fwrite(header, 1, sizeof header, out->file) != sizeof header ||
        (table_size > 0 && std::fwrite(out->offsets, 1, table_size, out->file) != table_size)) {
        return fail(diag, ERR_WRITE_OUTPUT, "cannot write the header of %s: %s",
                    output_label(out).text, std::strerror(errno));
    }
    // With 3 entries the first shape lands at 8 + 24 = 32.
    out->position = sizeof header + table_size;
    return true;
}

bool output_offset(OUTPUT *out, DIAGNOSTICS *diag, uint32_t *offset) {
    // Only the start of the next data has to fit in 32 bits; its end is not considered here.
    if (out->position > UINT32_MAX) {
        return fail(diag, ERR_WRITE_OUTPUT,
                    "%s would grow beyond 4 GB, more than the table's 32-bit offsets can address",
                    output_label(out).text);
    }
    *offset = uint32_t(out->position);
    return true;
}

bool write_output(OUTPUT *out, DIAGNOSTICS *diag, const uint8_t *data, size_t n) {
    if (std::fwrite(data, 1, n, out->file) != n || std::fflush(out->file) != 0) {
        return fail(diag, ERR_WRITE_OUTPUT, "cannot write to %s: %s", output_label(out).text,
                    std::strerror(errno));
    }
    // Reached only after a complete write and flush, so a failed write leaves position unchanged.
    out->position += n;
    return true;
}

// The offset is taken before the write, because write_output moves position past the shape.
// Requires next_entry below entry_count; both counters move only when the shape has been written.
bool append_shape(OUTPUT *out, DIAGNOSTICS *diag, const uint8_t *shape, size_t n) {
    uint32_t at = 0;
    if (!output_offset(out, diag, &at)) {
        return false;
    }
    PutLE32(out->offsets + size_t(out->next_entry) * 8, at);
    if (!write_output(out, diag, shape, n)) {
        return false;
    }
    out->shape_count++;
    out->next_entry++;
    return true;
}

void set_color_record_offset(OUTPUT *out, uint32_t index, uint32_t offset) {
    // The second half of the entry: for index 2, bytes 20 to 23 of offsets.
    PutLE32(out->offsets + size_t(index) * 8 + 4, offset);
}

bool finish_output(OUTPUT *out, DIAGNOSTICS *diag) {
    const size_t table_size = size_t(out->entry_count) * 8;
    // Moves the stream back over the placeholder without adjusting position, so nothing can be
    // appended after this.
    if (fseeko(out->file, offset_fptr, SEEK_SET) != 0 ||
        (table_size > 0 && std::fwrite(out->offsets, 1, table_size, out->file) != table_size) ||
        std::fflush(out->file) != 0) {
        return fail(diag, ERR_WRITE_OUTPUT, "cannot write the offset table into %s: %s",
                    output_label(out).text, std::strerror(errno));
    }
    FILE *f = out->file;
    // Cleared before fclose, which ends the stream even when it fails; abandon_output then does
    // not close it a second time.
    out->file = nullptr;
    if (std::fclose(f) != 0) {
        return fail(diag, ERR_WRITE_OUTPUT, "cannot finish writing %s: %s", output_label(out).text,
                    std::strerror(errno));
    }
    // Both names lie in the same directory, so the rename replaces an earlier output in one step.
    // temp_name is kept if it fails, for abandon_output to remove the file.
    if (std::rename(out->temp_name, out->name) != 0) {
        return fail(diag, ERR_OPEN_OUTPUT, "cannot rename the finished table '%s' to '%s': %s",
                    shown(out->temp_name).text, shown(out->name).text, std::strerror(errno));
    }
    std::free(out->temp_name);
    out->temp_name = nullptr;
    return true;
}

void abandon_output(OUTPUT *out) {
    if (out->file) {
        std::fclose(out->file);
        out->file = nullptr;
    }
    if (out->temp_name) {
        unlink(out->temp_name);
        std::free(out->temp_name);
        out->temp_name = nullptr;
    }
}
