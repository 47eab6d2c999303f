// shape_demo.cpp - a C++ program using the installed raster kit.
//
//   shape_demo_cpp [MODULE_DIR]
//
// Makes a one-shape table in memory, checks it as a table from outside would
// be checked, draws the shape partly off the edge of a window of its own
// (the library clips it), then shows that window through the RD08 driver
// module on the simulated Cirrus Logic adapter and reads it back from the
// screen. Every step's result is checked; the exit code is 0 only when all of
// them hold. MODULE_DIR defaults to the folder of the installed modules,
// given at build time as QUADREL_MODULE_DIR.
#include <module_loader.h>
#include <ras_sim.h>
#include <raster.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef QUADREL_MODULE_DIR
#define QUADREL_MODULE_DIR "."
#endif

namespace {

int failures = 0;

void Check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "shape_demo_cpp: FAILED: %s\n", what);
        failures++;
    }
}

// Appends a 32-bit value little-endian, as every shape table holds it.
void Put32(std::vector<uint8_t> &out, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        out.push_back(uint8_t(value >> (8 * i)));
    }
}

} // namespace

int main(int argc, char **argv) {
    const std::string module_dir = argc > 1 ? argv[1] : QUADREL_MODULE_DIR;

    // A sprite: horizontal stripes of colours 20 to 27 with a transparent
    // (colour 0) hole in the middle.
    constexpr int32_t kW = 16, kH = 8;
    std::vector<uint8_t> pixels(kW * kH);
    RAS_WINDOW sprite{pixels.data(), kW - 1, kH - 1, nullptr, nullptr};
    const RAS_PANE whole{&sprite, 0, 0, kW - 1, kH - 1};
    for (int32_t y = 0; y < kH; y++) {
        const RAS_PANE row{&sprite, 0, y, kW - 1, y};
        RAS_pane_wipe(&row, 20 + y);
    }
    const RAS_PANE hole{&sprite, 6, 2, 9, 5};
    RAS_pane_wipe(&hole, 0);

    // The table: "1.10", a count of 1, one offset pair (shape at 16, no
    // colour record), then the shape, its hot spot at the sprite's centre.
    // A null buffer asks for the size first.
    const int32_t size = RAS_shape_scan(&whole, 0, kW / 2, kH / 2, nullptr);
    Check(size >= RAS_SHAPE_HEADER, "shape size");
    std::vector<uint8_t> table = {'1', '.', '1', '0'};
    Put32(table, 1);
    Put32(table, 16);
    Put32(table, 0);
    table.resize(16 + size_t(size));
    Check(RAS_shape_scan(&whole, 0, kW / 2, kH / 2, table.data() + 16) == size, "shape scan");
    const auto length = int32_t(table.size());

    // A table read from a file is untrusted: check it before drawing. A
    // table cut short fails the check.
    Check(RAS_shape_check(table.data(), length, 0) == 0, "whole table passes the check");
    Check(RAS_shape_check(table.data(), length - 1, 0) == RAS_BAD_IMAGE, "cut table fails");
    Check(RAS_shape_count(table.data()) == 1, "one entry");

    // Draw it with its hot spot 3 pixels from the canvas's left edge: the
    // 5 columns left of the edge are clipped away.
    constexpr int32_t kCanvasW = 40, kCanvasH = 20;
    std::vector<uint8_t> canvas_pixels(kCanvasW * kCanvasH);
    RAS_WINDOW canvas{canvas_pixels.data(), kCanvasW - 1, kCanvasH - 1, nullptr, nullptr};
    const RAS_PANE all{&canvas, 0, 0, kCanvasW - 1, kCanvasH - 1};
    RAS_pane_wipe(&all, 1);
    Check(RAS_shape_draw(&all, table.data(), 0, 3, 10) == 0, "shape drawn, clipped");
    bool same = true;
    for (int32_t y = 0; y < kCanvasH; y++) {
        for (int32_t x = 0; x < kCanvasW; x++) {
            const int32_t sx = x - 3 + kW / 2, sy = y - 10 + kH / 2;
            const bool inside = sx >= 0 && sx < kW && sy >= 0 && sy < kH;
            const uint8_t s = inside ? pixels[size_t(sy * kW + sx)] : 0;
            same = same && canvas_pixels[size_t(y * kCanvasW + x)] == (s != 0 ? s : 1);
        }
    }
    Check(same, "canvas holds the visible part of the sprite over colour 1");

    // Show the canvas through a driver module: the module is a file of its
    // own, loaded by the application and handed to the library.
    Check(SimReset("cirrus"), "simulated Cirrus Logic adapter");
    const std::string path = module_dir + "/RD08.DLL";
    LOADED_MODULE module;
    char error[256];
    if (module_load(path.c_str(), &module, error, sizeof error) == nullptr) {
        std::fprintf(stderr, "shape_demo_cpp: cannot load %s: %s\n", path.c_str(), error);
        return 1;
    }
    RAS_register_driver(module.base);
    const RAS_DRIVER_INFO *info = RAS_describe_driver();
    Check(info->width == 640 && info->height == 480, "RD08 is 640 x 480");
    RAS_init_driver();
    // At (230, 95) one of the canvas's rows crosses a 64 KB bank boundary.
    const int32_t x0 = 230, y0 = 95, x1 = x0 + kCanvasW - 1, y1 = y0 + kCanvasH - 1;
    RAS_window_refresh(&canvas, x0, y0, x1, y1);
    std::vector<uint8_t> back_pixels(canvas_pixels.size());
    const RAS_WINDOW back{back_pixels.data(), kCanvasW - 1, kCanvasH - 1, nullptr, nullptr};
    RAS_window_read(&back, x0, y0, x1, y1);
    Check(back_pixels == canvas_pixels, "screen shows the canvas");
    RAS_shutdown_driver();
    module_unload(&module);

    if (failures == 0) {
        std::printf("shape_demo_cpp: %d-byte table checked, shape drawn, shown through %s\n",
                    length, path.c_str());
    }
    return failures == 0 ? 0 : 1;
}
