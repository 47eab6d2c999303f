// pane_copy.h - the transfer between two panes behind RAS_pane_copy, with
// 64-bit points, so that the scroll can pass tile offsets of a pane's whole
// width or height however large the pane is.
#pragma once

#include "raster.h"

#include <cstdint>

// RAS_pane_copy with points of any 64-bit value up to about 2^40. With
// gaps_rewritten a copy between windows of one row length may also write
// the target bytes between the ends of the rectangle's rows (one move of the
// whole span instead of one per row); the caller writes them afterwards.
int32_t PaneTransfer(const RAS_PANE *source, int64_t sx, int64_t sy, const RAS_PANE *target,
                     int64_t tx, int64_t ty, int32_t fill, bool gaps_rewritten = false);
