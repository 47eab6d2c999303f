// runtime_state.cpp - the DOS C runtime's one record (runtime_state.h).
// Zero-initialised: the entry starts each part before the program runs.
#include "runtime_state.h"

DOS_RUNTIME g_dos_runtime;
