// celcut.cpp - CELCUT, the shape compiler.
//
//   CELCUT rspfile outfile
//
// Reads a response file whose lines each name a source picture and a
// rectangle in it, cuts every rectangle out as a run-length encoded shape and
// writes all of them into one shape table file (the compile loop). The first
// error ends the run with its numbered message on standard output, what
// happened on standard error, and exit code number + 1.
#include "compile.h"
#include "diagnostics.h"

#include <cstdio>
#include <cstring>

namespace {

const char *const usage_text =
    "Usage: CELCUT rspfile outfile\n"
    "\n"
    "where: rspfile = response file\n"
    "       outfile = Quadrel standard binary shape table file\n"
    "\n"
    "Response file directives (* = optional):\n"
    "   source_file=xxx ........ .PCX|LBM|GIF|FLI|FLC or .SHP file ('sf')\n"
    " * shape_number=n ......... Shape # in .SHP source image      ('sn')\n"
    " * frame_number=f,l ........Frame # range in .FLI or .FLC     ('fn')\n"
    "   top_left=x,y ........... Upper-left corner of image area   ('tl')\n"
    "   bottom_right=x,y ....... Bottom-right corner of image area ('br')\n"
    " * hot_spot=x,y ........... Logical 'handle' for shape        ('hs')\n"
    " * transparent_color=n .... Transparent color for shape       ('tc')\n"
    " * save_colors ............ If present, record shape's colors ('sc')\n"
    " * // ..................... Begins comment\n"
    "\n"
    "Sample response file:\n"
    "       sf=frotz.pcx;  tl=0,0; br=20,20; tc=255;   hs=10,10\n"
    "       sf=ozmoo.gif;  tl=5,5; br=80,80; tc=128;\n"
    "       sf=rezrov.shp; sn=69;  tl=15,35; br=80,80; tc=128;\n";

const char banner[] = "CELCUT V1.20";

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", banner);
        return 0;
    }
    std::printf("%s\n\n", banner);
    const bool help =
        argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (help || argc < 3) {
        std::fputs(usage_text, stdout);
        return help ? 0 : 1;
    }
    const CELCUT_ERROR error = celcut_run(argv[1], argv[2], stdout, stderr);
    if (error.code < 0) {
        return 0;
    }
    std::printf("%s\n", celcut_message(error.code));
    std::fflush(stdout);
    std::fputs(error.text, stderr);
    return error.code + 1;
}
