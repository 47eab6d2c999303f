// gif_writer - writes the benchmark's picture.gif with giflib: the 640 x 480
// picture with the 256-colour palette as the global table, GIF87a, no
// extension block, not interlaced.
//
//   gif_writer OUT.gif
#include "workloads.h"

#include <gif_lib.h>

#include <cstdio>
#include <vector>

// Turns the generated indices and palette into a file in giflib's required order: screen
// descriptor, image descriptor, then pixel rows; a wrong argument count exits with 2, a giflib
// failure with 1.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gif_writer OUT.gif\n");
        return 2;
    }
    const int w = 640, h = 480;
    Bytes pixels = MakePicture(w, h, SEED_PICTURE);
    Bytes palette = MakePaletteG();
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; i++) {
        // Palette entries are packed triples, so colour 2 comes from bytes 6, 7 and 8.
        colours[size_t(i)] = GifColorType{palette[size_t(3 * i)], palette[size_t(3 * i + 1)],
                                          palette[size_t(3 * i + 2)]};
    }
    int error = 0;
    GifFileType *gif = EGifOpenFileName(argv[1], false, &error);
    if (!gif) {
        std::fprintf(stderr, "gif_writer: cannot create %s (%d)\n", argv[1], error);
        return 1;
    }
    EGifSetGifVersion(gif, false);
    ColorMapObject *map = GifMakeMapObject(256, colours.data());
    // The first failure skips the later calls; the null local map makes the image use the global
    // table.
    bool ok = map && EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    // Row y starts at index y * 640, so row 2 at 1280.
    for (int y = 0; ok && y < h; y++) {
        ok = EGifPutLine(gif, pixels.data() + size_t(y) * w, w) == GIF_OK;
    }
    GifFreeMapObject(map);
    // The close comes first in the test so that it runs even after an earlier failure.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) {
        std::fprintf(stderr, "gif_writer: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
