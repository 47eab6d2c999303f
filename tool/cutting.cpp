// cutting.cpp - cutting an entry's rectangle out of the picture in hand.
#include "cutting.h"

#include <cstdlib>

// The tests leave 0 <= tl <= br <= max on both axes when the result is true; cut_entry passes the
// corners on without checking them again. x_max and y_max are inclusive, so the messages add 1 for
// the size.
bool check_rectangle(RSP_ENTRY *entry, const SOURCE *source, DIAGNOSTICS *diag) {
    const int32_t x_max = source->picture.window.x_max, y_max = source->picture.window.y_max;
    const int32_t tl_x = entry->top_left_x, tl_y = entry->top_left_y;
    const int32_t br_x = entry->bottom_right_x, br_y = entry->bottom_right_y;
    const bool tl_outside = tl_x < 0 || tl_y < 0;
    if (tl_outside || br_x > x_max || br_y > y_max) {
        // The top-left corner is named when it alone lies outside, or when
        // the rectangle also runs backwards from it.
        const bool name_tl = tl_outside || tl_x > x_max || tl_y > y_max;
        return fail(diag, ERR_COORDINATE,
                    "corner %s=%d,%d lies outside the %d x %d %s (x 0 to %d, y 0 to %d)",
                    name_tl ? "tl" : "br", name_tl ? tl_x : br_x, name_tl ? tl_y : br_y, x_max + 1,
                    y_max + 1, source_label(source).text, x_max, y_max);
    }
    // A request for the single pixel at 0,0 has the same corners and also yields the whole
    // picture: at 320 x 200 the entry becomes tl=0,0 br=319,199.
    if (tl_x == 0 && tl_y == 0 && br_x == 0 && br_y == 0) {
        entry->bottom_right_x = x_max;
        entry->bottom_right_y = y_max;
    } else if (tl_x > x_max || tl_y > y_max) {
        // Here the bottom-right corner is within its upper limits. With x_max 319, tl_x 400 and
        // br_x 10 end here, before the next test could call them swapped.
        return fail(diag, ERR_COORDINATE,
                    "corner tl=%d,%d lies outside the %d x %d %s (x 0 to %d, y 0 to %d)", tl_x,
                    tl_y, x_max + 1, y_max + 1, source_label(source).text, x_max, y_max);
    } else if (br_x < tl_x || br_y < tl_y) {
        return fail(diag, ERR_COORDINATE,
                    "the rectangle tl=%d,%d br=%d,%d holds no pixels: its bottom-right corner "
                    "lies %s its top-left corner (picture %d x %d of %s)",
                    tl_x, tl_y, br_x, br_y, br_x < tl_x ? "left of" : "above", x_max + 1, y_max + 1,
                    source_label(source).text);
    }
    return true;
}

bool cut_entry(RSP_ENTRY *entry, SOURCE *source, int32_t *transparent, COLOR_GROUP *group,
               OUTPUT *out, DIAGNOSTICS *diag) {
    // -1 marks an entry without its own colour. The store goes through the caller's pointer, so
    // the colour outlasts this call, even when the rectangle is refused.
    if (entry->transparent_color != -1) {
        *transparent = entry->transparent_color;
    }
    if (!check_rectangle(entry, source, diag)) {
        return false;
    }
    const int32_t bkgnd = *transparent;
    const RAS_PANE cut{&source->picture.window, entry->top_left_x, entry->top_left_y,
                       entry->bottom_right_x, entry->bottom_right_y};
    if (entry->save_colors) {
        gather_colors(group, &cut, bkgnd);
    }
    // The null destination makes this the measuring scan. The second scan must repeat its
    // arguments, because the buffer is exactly the size reported here.
    const int32_t size = RAS_shape_scan(&cut, bkgnd, entry->hot_spot_x, entry->hot_spot_y, nullptr);
    if (size < 0) {
        return fail(diag, ERR_NO_MEMORY,
                    "the shape encoder refuses the rectangle of %s (result %d)",
                    source_label(source).text, size);
    }
    uint8_t *shape = static_cast<uint8_t *>(std::malloc(size_t(size)));
    if (!shape) {
        return fail(diag, ERR_NO_MEMORY, "cannot allocate %d bytes for a shape of %s", size,
                    source_label(source).text);
    }
    RAS_shape_scan(&cut, bkgnd, entry->hot_spot_x, entry->hot_spot_y, shape);
    // The result is kept so that the buffer is freed after a failed append too.
    const bool ok = append_shape(out, diag, shape, size_t(size));
    std::free(shape);
    return ok;
}
