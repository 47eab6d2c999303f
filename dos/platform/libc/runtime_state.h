// runtime_state.h - the DOS C runtime's one record: the heap behind malloc,
// the streams behind stdio, the clock's start and the way back to the
// program entry for exit. Private to the runtime's own files.
#pragma once

#include "block_heap.h"

#include <stdint.h>

// The entry's saved frame for __builtin_setjmp/__builtin_longjmp.
struct DOS_EXIT {
    void *frame[5];
    int32_t status;
    bool armed;   // the entry is running the program: exit may jump back
    bool cleaned; // the streams are closed and the timer is restored
};

struct DOS_RUNTIME {
    HEAP heap;
    DOS_EXIT exit;
};

extern DOS_RUNTIME g_dos_runtime;
