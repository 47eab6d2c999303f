// driver.cpp - the library side of the driver interface: the registered
// slot table, the name buffer, and the 13 entry points that call through
// the table.
#include "raster.h"

#include <cstring>

namespace {

RAS_DRIVER_TABLE driver_table;

// An 8.3 file name and its terminating zero.
char driver_name[13] = "RD00.DLL";

} // namespace

void RAS_register_driver(const uint8_t *module) {
    std::memcpy(&driver_table, module, sizeof driver_table);
}

char *RAS_driver_name(const uint8_t *probe) {
    RAS_DETECT_FN detect;
    std::memcpy(&detect, probe, sizeof detect);
    const char *answer = detect();
    // An answer longer than an 8.3 name is cut to fit the buffer.
    size_t i = 0;
    for (; i + 1 < sizeof driver_name && answer[i] != 0; i++) {
        driver_name[i] = answer[i];
    }
    driver_name[i] = 0;
    return driver_name;
}

RAS_DRIVER_INFO *RAS_describe_driver() {
    return driver_table.describe_driver();
}

void RAS_init_driver() {
    driver_table.init_driver();
}

void RAS_shutdown_driver() {
    driver_table.shutdown_driver();
}

void RAS_area_wipe(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t color) {
    driver_table.area_wipe(x0, y0, x1, y1, color);
}

void RAS_wait_vblank() {
    driver_table.wait_vblank();
}

void RAS_wait_vblank_leading() {
    driver_table.wait_vblank_leading();
}

void RAS_window_refresh(const RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    driver_table.window_refresh(window, x0, y0, x1, y1);
}

void RAS_window_read(const RAS_WINDOW *window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    driver_table.window_read(window, x0, y0, x1, y1);
}

void RAS_DAC_read(int32_t index, uint8_t *rgb) {
    driver_table.DAC_read(index, rgb);
}

void RAS_DAC_write(int32_t index, const uint8_t *rgb) {
    driver_table.DAC_write(index, rgb);
}

void RAS_bank_reset() {
    driver_table.bank_reset();
}

void RAS_pane_refresh(const RAS_PANE *pane, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    driver_table.pane_refresh(pane, x0, y0, x1, y1);
}

void RAS_line_address(int32_t x, int32_t y, uint8_t **address_out, int32_t *count_out) {
    driver_table.line_address(x, y, address_out, count_out);
}
