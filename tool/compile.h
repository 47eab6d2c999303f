// compile.h - CELCUT's compile loop: one run from a response file to a
// shape table.
//
// The response file is read twice: a counting pass sizes the table (and
// reports every malformed line before any output exists), the compile pass
// cuts the shapes. Requests equal to an earlier one share its shape. The
// first error ends the run.
#pragma once

#include "diagnostics.h"

#include <cstdio>

// Compiles the response file rsp_name into the shape table out_name.
// Progress lines and the closing line go to progress, notes to
// diagnostics; source names in the response file are opened as written,
// relative to the working directory. Everything the run allocated or opened
// is released when it returns, and a run that fails leaves no output file.
// Result: the error that ended the run, or code -1 when it succeeded.
CELCUT_ERROR celcut_run(const char *rsp_name, const char *out_name, FILE *progress,
                        FILE *diagnostics);
