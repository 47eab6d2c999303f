// output.h - CELCUT's output file: the shape table being built.
//
// The table is built in a temporary file beside the output and renamed over
// it only when the run succeeds, so a failed run leaves no partial file and
// an earlier output file stays as it was.
#pragma once

#include "diagnostics.h"

#include <cstdint>
#include <cstdio>

struct OUTPUT {
    const char *name;  // the output as the command line names it
    char *temp_name;   // the file being built; removed unless the run succeeds
    FILE *file;        // open on temp_name
    uint64_t position; // where the next byte lands in it
    uint8_t *offsets;  // entry_count pairs as stored in the file
    uint32_t entry_count;
    uint32_t next_entry;  // the next table entry to fill
    uint32_t shape_count; // shapes encoded and written
};

// Creates the temporary file beside the output name, with the mode that a
// newly created file would get, and writes the header and a placeholder for
// the offset table.
bool create_output(OUTPUT *out, DIAGNOSTICS *diag);

// Appends n bytes and flushes, so that a write that fails is noticed at once.
bool write_output(OUTPUT *out, DIAGNOSTICS *diag, const uint8_t *data, size_t n);

// The position of the next byte written, as a table offset. Offsets are 32
// bits wide, so a table cannot grow beyond 4 GB.
bool output_offset(OUTPUT *out, DIAGNOSTICS *diag, uint32_t *offset);

// Appends a shape as the next table entry.
bool append_shape(OUTPUT *out, DIAGNOSTICS *diag, const uint8_t *shape, size_t n);

// Sets the colour-record offset of table entry index.
void set_color_record_offset(OUTPUT *out, uint32_t index, uint32_t offset);

// Writes the offset table over the placeholder and puts the finished file in
// place under the output name.
bool finish_output(OUTPUT *out, DIAGNOSTICS *diag);

// Closes and removes the temporary file of a run that did not finish.
void abandon_output(OUTPUT *out);

// The file being written, for diagnostics: the temporary file and the output
// it becomes.
struct OUTPUT_LABEL {
    char text[3 * 4100];
};
OUTPUT_LABEL output_label(const OUTPUT *out);
