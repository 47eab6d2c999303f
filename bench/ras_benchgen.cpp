// ras_benchgen - writes the benchmark's input files into one directory.
//
//   ras_benchgen DIR
//
// Writes palette.ppm (palette G, 256 x 1), picture.ppm (P(640, 480) through
// G), sheet.ppm (the 4096 x 4096 sprite sheet through G) for netpbm's
// ppmtopcx to encode, and the CELCUT response files: cut64.rsp (8 x 8 cells
// of 80 x 60 on picture.pcx), sheet.rsp (all 4,096 cells of 64 x 64 of
// sheet.pcx), sheet1.rsp (its first cell only) and empty.rsp (no entries).
#include "workloads.h"

#include <cstdio>
#include <string>

namespace {

bool Put(const std::string &path, const Bytes &data) {
    if (!WriteFile(path, data.data(), data.size())) {
        std::fprintf(stderr, "ras_benchgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool PutText(const std::string &path, const std::string &text) {
    return Put(path, Bytes(text.begin(), text.end()));
}

std::string Cut(const char *source, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    char line[128];
    std::snprintf(line, sizeof line, "sf=%s; tl=%d,%d; br=%d,%d; tc=0\n", source, int(x0), int(y0),
                  int(x1), int(y1));
    return line;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ras_benchgen DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Bytes g = MakePaletteG();

    std::string cut64;
    for (int32_t cy = 0; cy < 8; cy++) {
        for (int32_t cx = 0; cx < 8; cx++) {
            cut64 += Cut("picture.pcx", 80 * cx, 60 * cy, 80 * cx + 79, 60 * cy + 59);
        }
    }
    std::string sheet;
    for (int32_t y = 0; y < SHEET_SIZE; y += SHEET_CELL) {
        for (int32_t x = 0; x < SHEET_SIZE; x += SHEET_CELL) {
            sheet += Cut("sheet.pcx", x, y, x + SHEET_CELL - 1, y + SHEET_CELL - 1);
        }
    }
    Bytes ramp(256);
    for (int v = 0; v < 256; v++) {
        ramp[size_t(v)] = uint8_t(v);
    }
    bool ok =
        Put(dir + "/palette.ppm", MakePpm(ramp, 256, 1, g)) &&
        Put(dir + "/picture.ppm", MakePpm(MakePicture(640, 480, SEED_PICTURE), 640, 480, g)) &&
        Put(dir + "/sheet.ppm", MakePpm(MakeSpriteSheet(), SHEET_SIZE, SHEET_SIZE, g)) &&
        PutText(dir + "/cut64.rsp", cut64) && PutText(dir + "/sheet.rsp", sheet) &&
        PutText(dir + "/sheet1.rsp", Cut("sheet.pcx", 0, 0, SHEET_CELL - 1, SHEET_CELL - 1)) &&
        PutText(dir + "/empty.rsp", "");
    return ok ? 0 : 1;
}
