// runtime_state.h - the DOS C runtime's one record: the heap behind malloc,
// the streams behind stdio, the clock's start and the way back to the
// program entry for exit. Private to the runtime's own files.
#pragma once

#include "block_heap.h"

#include <stdint.h>
#include <stdio.h>

// A stdio stream. The first three of the runtime's streams are stdin,
// stdout and stderr (the console); the others are files, free while
// `flags` is 0.
struct DOS_STREAM {
    int32_t handle;  // the DOS handle of a file
    uint8_t flags;   // DOS_STREAM_READ, _WRITE, _APPEND
    uint8_t state;   // DOS_STREAM_IDLE, _READING, _WRITING
    bool end;        // a read met the end of the file
    bool error;      // a DOS call failed
    char last;       // console: the last character written (CR LF pairs)
    uint8_t *buffer; // from malloc, `capacity` bytes
    uint32_t capacity;
    uint32_t position; // the next byte in the buffer
    uint32_t filled;   // reading: the bytes read into the buffer
    uint32_t offset;   // the file position of buffer[0]
};

#define DOS_STREAM_READ 1
#define DOS_STREAM_WRITE 2
#define DOS_STREAM_APPEND 4

#define DOS_STREAM_IDLE 0
#define DOS_STREAM_READING 1
#define DOS_STREAM_WRITING 2

#define DOS_CONSOLE_STREAMS 3

struct DOS_CLOCK {
    uint64_t start;     // timer counts at the program's start
    uint32_t last_tick; // the BIOS tick count at the last reading
    uint32_t days;      // midnights seen since the start
    uint32_t last_ms;   // the last value handed out, which never goes back
};

// The entry's saved frame for __builtin_setjmp/__builtin_longjmp.
struct DOS_EXIT {
    void *frame[5];
    int32_t status;
    bool armed;   // the entry is running the program: exit may jump back
    bool cleaned; // the streams are closed and the timer is restored
};

struct DOS_RUNTIME {
    HEAP heap;
    DOS_STREAM streams[DOS_CONSOLE_STREAMS + FOPEN_MAX];
    DOS_CLOCK clock;
    DOS_EXIT exit;
};

extern DOS_RUNTIME g_dos_runtime;

// The runtime's start and end steps, called by the entry.
extern "C" void dos_clock_start(DOS_CLOCK *clock);
extern "C" void dos_clock_stop(void);
extern "C" void dos_streams_close_all(void);
