// cutting.h - cutting an entry's rectangle out of the picture in hand.
#pragma once

#include "colors.h"
#include "diagnostics.h"
#include "output.h"
#include "rsp_parse.h"
#include "sources.h"

#include <cstdint>

// Checks that the entry's rectangle lies within the picture and completes
// it: all four corners 0 stand for the whole picture, and the corners so
// completed are stored back into the entry, where later entries are compared
// with them. A rectangle whose corners are swapped holds no pixels and is
// refused like one that reaches outside.
bool check_rectangle(RSP_ENTRY *entry, const SOURCE *source, DIAGNOSTICS *diag);

// Cuts the entry's rectangle out of the source's picture and appends it to
// the output as the next table entry, with transparent as the transparent
// colour in force (an entry's own transparent colour replaces it first).
// With save_colors, the distinct colours of the rectangle first go into the
// open palette group, leaving out the transparent colour. That colour is
// compared whole there while the cut uses its low 8 bits, so a value above
// 255 leaves no colour out of the record.
bool cut_entry(RSP_ENTRY *entry, SOURCE *source, int32_t *transparent, COLOR_GROUP *group,
               OUTPUT *out, DIAGNOSTICS *diag);
