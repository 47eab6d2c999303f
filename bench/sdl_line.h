// sdl_line.h - SDL2's software renderer drawing lines into an 8-bit surface,
// the baseline for lines.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sdl_peer {

struct Surface;

// A software renderer (SDL_CreateSoftwareRenderer) over the surface. With
// native_lines the renderer is made with SDL_HINT_RENDER_LINE_METHOD "2", so
// that it draws each line as a line instead of SDL's default, a list of
// points. Null when SDL refuses.
struct LineRenderer;
LineRenderer *MakeLineRenderer(Surface *target, bool native_lines);
void FreeLineRenderer(LineRenderer *r);

// One SDL_RenderDrawLine per line, coordinates given as x0, y0, x1, y1 for
// each, all in the palette colour nearest to (red, green, blue), then one
// SDL_RenderFlush. False when SDL reports an error.
bool DrawLines(LineRenderer *r, const int32_t *coordinates, size_t lines, uint8_t red,
               uint8_t green, uint8_t blue);

} // namespace sdl_peer
