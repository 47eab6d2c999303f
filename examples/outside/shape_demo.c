/* shape_demo.c - a C program using the installed raster kit.
 *
 *   shape_demo [MODULE_DIR]
 *
 * Makes a one-shape table in memory, checks it as a table from outside would
 * be checked, draws the shape into a window of its own, then shows that
 * window through the RD14 driver module on the simulated Tseng adapter and
 * reads it back from the screen. Every step's result is checked; the exit
 * code is 0 only when all of them hold. MODULE_DIR defaults to the folder of
 * the installed modules, given at build time as QUADREL_MODULE_DIR.
 */
#include <module_loader.h>
#include <ras_sim.h>
#include <raster.h>

#include <stdio.h>
#include <string.h>

#ifndef QUADREL_MODULE_DIR
#define QUADREL_MODULE_DIR "."
#endif

enum { SPRITE_W = 12, SPRITE_H = 10, CANVAS_W = 32, CANVAS_H = 24 };

static int failures = 0;

static void check(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "shape_demo: FAILED: %s\n", what);
        failures++;
    }
}

/* Stores a 32-bit value little-endian, as every shape table holds it. */
static void put32(uint8_t *at, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        at[i] = (uint8_t)(value >> (8 * i));
    }
}

int main(int argc, char **argv) {
    const char *module_dir = argc > 1 ? argv[1] : QUADREL_MODULE_DIR;

    /* A sprite: a filled square of colour 5 with a diagonal of colour 9, on
     * colour 0, which is left out as transparent. */
    uint8_t sprite_pixels[SPRITE_W * SPRITE_H] = {0};
    RAS_WINDOW sprite = {sprite_pixels, SPRITE_W - 1, SPRITE_H - 1, NULL, NULL};
    RAS_PANE sprite_pane = {&sprite, 0, 0, SPRITE_W - 1, SPRITE_H - 1};
    const RAS_PANE square = {&sprite, 2, 2, 9, 7};
    RAS_pane_wipe(&square, 5);
    for (int32_t i = 0; i < 6; i++) {
        RAS_pixel_write(&square, i, i, 9);
    }

    /* The table: "1.10", a count of 1, one offset pair (shape at 16, no
     * colour record), then the shape, scanned with its hot spot at the
     * sprite's top-left corner. A null buffer asks for the size first. */
    static uint8_t table[4096];
    const int32_t header = 16;
    const int32_t size = RAS_shape_scan(&sprite_pane, 0, 0, 0, NULL);
    check(size >= RAS_SHAPE_HEADER && header + size <= (int32_t)sizeof table, "shape size");
    if (failures) {
        return 1;
    }
    memcpy(table, "1.10", 4);
    put32(table + 4, 1);
    put32(table + 8, (uint32_t)header);
    put32(table + 12, 0);
    check(RAS_shape_scan(&sprite_pane, 0, 0, 0, table + header) == size, "shape scan");
    const int32_t table_length = header + size;

    /* A table read from a file is untrusted: check it before drawing. A
     * table cut short fails the check. */
    check(RAS_shape_check(table, table_length, 0) == 0, "whole table passes the check");
    check(RAS_shape_check(table, table_length - 1, 0) == RAS_BAD_IMAGE, "cut table fails");
    check(RAS_shape_resolution(table, 0) == ((8u << 16) | 6u), "visible size 8 x 6");

    /* Draw it into a canvas wiped to colour 1: visible pixels replace the
     * canvas's, transparent ones leave it alone. */
    static uint8_t canvas_pixels[CANVAS_W * CANVAS_H];
    RAS_WINDOW canvas = {canvas_pixels, CANVAS_W - 1, CANVAS_H - 1, NULL, NULL};
    const RAS_PANE canvas_pane = {&canvas, 0, 0, CANVAS_W - 1, CANVAS_H - 1};
    RAS_pane_wipe(&canvas_pane, 1);
    check(RAS_shape_draw(&canvas_pane, table, 0, 10, 7) == 0, "shape drawn");
    int same = 1;
    for (int32_t y = 0; y < CANVAS_H; y++) {
        for (int32_t x = 0; x < CANVAS_W; x++) {
            const int32_t sx = x - 10, sy = y - 7;
            const int inside = sx >= 0 && sx < SPRITE_W && sy >= 0 && sy < SPRITE_H;
            const uint8_t s = inside ? sprite_pixels[sy * SPRITE_W + sx] : 0;
            same &= canvas_pixels[y * CANVAS_W + x] == (s != 0 ? s : 1);
        }
    }
    check(same, "canvas holds the sprite over colour 1");

    /* Show the canvas through a driver module: the module is a file of its
     * own, loaded by the application and handed to the library. */
    check(SimReset("tseng"), "simulated Tseng adapter");
    char path[1024], error[256];
    snprintf(path, sizeof path, "%s/RD14.DLL", module_dir);
    LOADED_MODULE module;
    if (module_load(path, &module, error, sizeof error) == NULL) {
        fprintf(stderr, "shape_demo: cannot load %s: %s\n", path, error);
        return 1;
    }
    RAS_register_driver(module.base);
    const RAS_DRIVER_INFO *info = RAS_describe_driver();
    check(info->width == 640 && info->height == 400, "RD14 is 640 x 400");
    RAS_init_driver();
    /* At (240, 96) one of the canvas's rows crosses a 64 KB bank boundary. */
    RAS_window_refresh(&canvas, 240, 96, 240 + CANVAS_W - 1, 96 + CANVAS_H - 1);
    static uint8_t back_pixels[CANVAS_W * CANVAS_H];
    const RAS_WINDOW back = {back_pixels, CANVAS_W - 1, CANVAS_H - 1, NULL, NULL};
    RAS_window_read(&back, 240, 96, 240 + CANVAS_W - 1, 96 + CANVAS_H - 1);
    check(memcmp(back_pixels, canvas_pixels, sizeof canvas_pixels) == 0, "screen shows the canvas");
    RAS_shutdown_driver();
    module_unload(&module);

    if (failures == 0) {
        printf("shape_demo: %d-byte table checked, shape drawn, shown through %s\n", table_length,
               path);
    }
    return failures == 0 ? 0 : 1;
}
