/*
 * Provides the decoders' line storage.
 */
#include "line_buffer.h"

// A 65535-pixel planar ILBM row writes 65536 bytes, whole eights.
uint8_t RasLineBuffer[RAS_LINE_BUFFER_SIZE];
