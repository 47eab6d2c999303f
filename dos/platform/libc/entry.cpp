// entry.cpp - the program's start and end in the DOS runtime. The start
// file calls dos_runtime_entry with the command tail; it takes all of the
// host's extended memory for the heap, runs the constructors, calls
// int32_t dos_main(const char *command_tail) and cleans up after it: open
// streams are flushed and closed and the timer is put back. exit(status)
// from anywhere in the program goes back to the entry's frame (saved by
// __builtin_setjmp) and ends the same way with that status.
#include "dpmi.h"
#include "runtime_state.h"

#include <stdint.h>
#include <stdlib.h>

extern "C" int32_t dos_main(const char *command_tail);

// The constructors' table, placed by program.ld.
extern "C" void (*const __init_array_start[])(void);
extern "C" void (*const __init_array_end[])(void);

namespace {

void StartHeap(HEAP *heap) {
    const uint32_t largest = dpmi_extended_largest();
    uint32_t address = 0;
    uint32_t handle = 0;
    if (largest == 0 || !dpmi_extended_alloc(largest, &address, &handle)) {
        heap_start(heap, nullptr, 0);
        return;
    }
    heap_start(heap, reinterpret_cast<void *>(static_cast<uintptr_t>(address)), largest);
}

void CleanUp(DOS_RUNTIME *runtime) {
    if (runtime->exit.cleaned) {
        return;
    }
    runtime->exit.cleaned = true;
    dos_streams_close_all();
    dos_clock_stop();
}

// A frame of its own below the entry's, so that exit's jump back never
// returns into a function whose frame it has left.
__attribute__((noinline)) int32_t RunProgram(const char *command_tail) {
    for (auto *constructor = __init_array_start; constructor != __init_array_end; constructor++) {
        (*constructor)();
    }
    return dos_main(command_tail);
}

} // namespace

extern "C" int32_t dos_runtime_entry(const char *command_tail) {
    StartHeap(&g_dos_runtime.heap);
    dos_clock_start(&g_dos_runtime.clock);
    if (__builtin_setjmp(g_dos_runtime.exit.frame) == 0) {
        g_dos_runtime.exit.armed = true;
        g_dos_runtime.exit.status = RunProgram(command_tail);
    }
    g_dos_runtime.exit.armed = false;
    CleanUp(&g_dos_runtime);
    return g_dos_runtime.exit.status;
}

// With no program running there is no frame to go back to; that cannot
// happen from the program's own code, and ends in the host's report of an
// invalid opcode if it does.
extern "C" void exit(int status) {
    g_dos_runtime.exit.status = status;
    if (g_dos_runtime.exit.armed) {
        __builtin_longjmp(g_dos_runtime.exit.frame, 1);
    }
    __builtin_trap();
}
