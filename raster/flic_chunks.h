// flic_chunks.h - the steps of the FLIC frame decoder below FLIC_frame_draw.
//
// FLIC_frame_decode walks the chunks of the frame at state->frame, which
// FLIC_frame_draw has checked to lie inside the file; each chunk decoder works
// on state->chunk, which FLIC_frame_decode has checked to lie inside that
// frame. Results: 0 or FLIC_NEW_PALETTE, or -1 for data that runs past its
// chunk or would write outside the window or the palette.
#pragma once

#include "raster.h"

int32_t FLIC_frame_decode(const RAS_PANE *pane, FLIC_STATE *state, uint8_t *palette);
int32_t FLIC_COLOR_256_decode(const FLIC_STATE *state, uint8_t *palette);
int32_t FLIC_COLOR_64_decode(const FLIC_STATE *state, uint8_t *palette);
int32_t FLIC_DELTA_FLC_decode(const RAS_PANE *pane, const FLIC_STATE *state);
int32_t FLIC_DELTA_FLI_decode(const RAS_PANE *pane, const FLIC_STATE *state);
int32_t FLIC_BYTE_RUN_decode(const RAS_PANE *pane, const FLIC_STATE *state);
int32_t FLIC_LITERAL_decode(const RAS_PANE *pane, const FLIC_STATE *state);
