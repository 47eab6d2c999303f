// show_window - shows a picture through a driver module on the simulated
// adapter and saves the screen as a PNG.
//
//   show_window MODULE PROFILE PICTURE.PCX SCREEN.PNG
//
// MODULE is a driver module file (RD14.DLL, RD08.DLL, ...), PROFILE the
// simulated adapter it runs on (tseng, cirrus, ...). The program loads the
// module with the module loader, registers it with the raster library and
// initialises it, decodes the picture into a window in memory, sets the DAC
// to the picture's colours, and then shows the window four ways: unscaled,
// scaled up four times, a pane of it (the picture's lower half) scaled up
// four times, and stretched over the rest of the screen; a white frame is
// wiped around the screen, and a caption naming the module and the adapter
// is drawn with the default 8 x 16 font, underlined with a line and marked
// with a ring, and shown at the top right. The screen is saved as a PNG
// before the module returns the adapter to text mode.
#include "module_loader.h"
#include "raster.h"
#include "sim.h"
#include "whole_file.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int Fail(const char *what, const char *detail) {
    std::fprintf(stderr, "show_window: %s: %s\n", what, detail);
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: show_window MODULE PROFILE PICTURE.PCX SCREEN.PNG\n");
        return 2;
    }
    const char *module_path = argv[1], *profile = argv[2], *picture = argv[3], *png = argv[4];

    // The picture, decoded into a window of its own size.
    std::vector<uint8_t> file;
    if (!ReadFileForLibrary(picture, file)) {
        return Fail("cannot read", picture);
    }
    const int32_t length = int32_t(file.size());
    const uint32_t size = RAS_PCX_resolution(file.data(), length);
    const int32_t w = int32_t(size >> 16), h = int32_t(size & 0xFFFF);
    uint8_t palette[768];
    if (w == 0 || h == 0 || RAS_PCX_palette(file.data(), length, palette) < 0) {
        return Fail("not an 8-bit PCX picture", picture);
    }
    std::vector<uint8_t> pixels(size_t(w) * h);
    RAS_WINDOW window{pixels.data(), w - 1, h - 1, nullptr, nullptr};
    RAS_PANE whole{&window, 0, 0, w - 1, h - 1};
    if (RAS_PCX_draw(&whole, file.data(), length) < 0) {
        return Fail("damaged PCX picture", picture);
    }

    // The adapter and the driver.
    if (!SimReset(profile)) {
        return Fail("no such simulated adapter", profile);
    }
    LOADED_MODULE module;
    char error[512];
    if (module_load(module_path, &module, error, sizeof error) == nullptr) {
        return Fail("cannot load the module", error);
    }
    RAS_register_driver(module.base);
    const RAS_DRIVER_INFO *info = RAS_describe_driver();
    const int32_t sw = info->width, sh = info->height;
    RAS_init_driver();

    for (int32_t i = 0; i < 256; i++) {
        RAS_DAC_write(i, palette + 3 * i);
    }
    // White is the brightest colour of the picture.
    int32_t white = 0, best = -1;
    for (int32_t i = 0; i < 256; i++) {
        const int32_t sum = palette[3 * i] + palette[3 * i + 1] + palette[3 * i + 2];
        if (sum > best) {
            best = sum;
            white = i;
        }
    }
    RAS_area_wipe(0, 0, sw - 1, 3, white);
    RAS_area_wipe(0, sh - 4, sw - 1, sh - 1, white);
    RAS_area_wipe(0, 4, 3, sh - 5, white);
    RAS_area_wipe(sw - 4, 4, sw - 1, sh - 5, white);

    // Unscaled at the top left, four times its size below it, the lower
    // half as a pane four times its size beside that, and stretched over
    // the rest of the screen.
    RAS_window_refresh(&window, 16, 16, 16 + w - 1, 16 + h - 1);
    const int32_t y4 = 32 + h;
    RAS_window_refresh(&window, 16, y4, 16 + 4 * w - 1, y4 + 4 * h - 1);
    const RAS_PANE lower{&window, 0, h / 2, w - 1, h - 1};
    const int32_t px = 32 + 4 * w;
    RAS_pane_refresh(&lower, px, y4, px + 4 * w - 1, y4 + 4 * (h - h / 2) - 1);
    RAS_window_refresh(&window, 16, y4 + 4 * h + 16, sw - 17, sh - 17);

    // The caption: the font's set pixels (1) in white, clear ones (0) left
    // transparent (255) over a window wiped to the picture's colour 0.
    std::vector<uint8_t> font;
    if (!ReadFileForLibrary(RAS_FONT_8X16_PATH, font) ||
        RAS_font_check(font.data(), int32_t(font.size()))) {
        return Fail("cannot read the default font", RAS_FONT_8X16_PATH);
    }
    const std::string caption =
        std::string(module_path).substr(std::string(module_path).find_last_of('/') + 1) + " on " +
        profile;
    const int32_t cw = 8 * int32_t(caption.size()) + 40, ch = 24;
    std::vector<uint8_t> caption_pixels(size_t(cw) * ch);
    RAS_WINDOW caption_window{caption_pixels.data(), cw - 1, ch - 1, nullptr, nullptr};
    const RAS_PANE caption_pane{&caption_window, 0, 0, cw - 1, ch - 1};
    uint8_t text_colors[256];
    for (uint8_t &c : text_colors) {
        c = 255;
    }
    text_colors[1] = uint8_t(white);
    RAS_pane_wipe(&caption_pane, 0);
    RAS_ellipse_draw(&caption_pane, 10, 10, 6, 6, white);
    RAS_string_draw(&caption_pane, 24, 2, font.data(), caption.c_str(), text_colors);
    RAS_line_draw(&caption_pane, 24, 20, cw - 9, 20, RAS_LINE_SOLID, white);
    if (cw <= sw - 32) {
        RAS_window_refresh(&caption_window, sw - 16 - cw, 16, sw - 17, 16 + ch - 1);
    }

    const SimScreen screen = SimScreenGeometry();
    const bool saved = SimSaveScreen(png);
    RAS_shutdown_driver();
    module_unload(&module);
    if (!saved) {
        return Fail("cannot write", png);
    }
    std::printf("%s on the %s adapter: %dx%d screen, %dx%d picture shown unscaled, scaled and "
                "as a pane; screen saved to %s\n",
                module_path, profile, screen.width, screen.height, w, h, png);
    return 0;
}
