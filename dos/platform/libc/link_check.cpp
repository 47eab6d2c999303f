// link_check.cpp - the entry of a program that is never run: the whole
// raster library, the runtime and the compiler's builtins linked together,
// so that any function the library calls and nothing defines fails the
// build. The console output is left to the programs; here it is a weak
// placeholder.
#include <stdint.h>

extern "C" __attribute__((weak)) void dos_console_write(const char *, uint32_t) {}

extern "C" int link_check_entry() {
    return 0;
}
