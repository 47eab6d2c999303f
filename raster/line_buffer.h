// line_buffer.h - the decoders' shared line buffer.
//
// One decoded picture line is built here before it is handed to the pane.
// It holds the widest line any decoded format allows (65535 bytes) plus the
// overshoot that the last run of a PCX line may write beyond it. Only one
// decode may run at a time.
#pragma once

#include <cstdint>

constexpr int32_t RAS_LINE_BUFFER_SIZE = 65536 + 64;

extern uint8_t RasLineBuffer[RAS_LINE_BUFFER_SIZE];
