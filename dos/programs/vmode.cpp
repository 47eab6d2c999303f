// vmode.cpp - VMODE.EXE, prints the BIOS video mode byte (0040:0049) and
// returns it as the errorlevel: a check, run after another program in the
// same session, that the program left the screen in text mode 3.
#include "dos_file.h"
#include "hw.h"
#include "text_line.h"

#include <stdint.h>

extern "C" int32_t dos_main(const char *) {
    const uint32_t mode = hw_phys_read(0x449, 1) & 0xFF;
    TEXT_LINE line = {};
    LineAdd(line, "BIOS video mode ");
    LineAddHex(line, mode, 2);
    LineAdd(line, "h");
    const uint32_t length = LineEnd(line);
    dos_console_write(line.text, length);
    return int32_t(mode);
}
