#!/bin/sh
# Makes sprites.pcx, the example sprite sheet: a 64 x 32 picture on colour 0
# (dark blue) with four 16 x 16 sprites on the top row (ball, diamond, cross,
# striped box) and a 32 x 16 ship below them. The picture is drawn as a PPM
# and converted by netpbm's ppmtopcx with a fixed palette, so the colour
# indices (0 is the background) do not depend on the encoder's colour order.
#
# Run from anywhere: sh examples/make_sprites.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Palette, index order: background, red, white, green, dark green, yellow,
# orange, purple, grey, cyan.
cat >"$work/palette.ppm" <<'PAL'
P3
10 1
255
0 0 64  255 0 0  255 255 255  0 200 0  0 100 0
255 255 0  255 128 0  128 0 160  150 150 150  0 220 220
PAL

awk 'BEGIN {
    split("0 0 64|255 0 0|255 255 255|0 200 0|0 100 0|255 255 0|255 128 0|128 0 160|150 150 150|0 220 220", rgb, "|")
    w = 64; h = 32
    print "P3"; print w, h; print 255
    for (y = 0; y < h; y++) {
        line = ""
        for (x = 0; x < w; x++) {
            c = 0
            if (y < 16) {
                sx = x % 16; sy = y; dx = sx - 7.5; dy = sy - 7.5
                if (x < 16) {                          # ball with a highlight
                    if (dx * dx + dy * dy <= 49) c = 1
                    if ((sx - 5) * (sx - 5) + (sy - 5) * (sy - 5) <= 2) c = 2
                } else if (x < 32) {                   # diamond with a rim
                    d = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy)
                    if (d <= 7) c = (d > 5.5 ? 4 : 3)
                } else if (x < 48) {                   # cross
                    if ((sx >= 6 && sx <= 9) || (sy >= 6 && sy <= 9)) c = 5
                } else {                               # striped box
                    if (sx >= 1 && sx <= 14 && sy >= 1 && sy <= 14) c = (sy % 2 ? 6 : 7)
                }
            } else if (x < 32) {                       # ship: hull and cockpit
                sy = y - 16
                if (sy >= 8 && x >= sy - 6 && x <= 37 - sy) c = 8
                if (sy >= 3 && sy < 8 && x >= 13 && x <= 18) c = 9
            }
            line = line " " rgb[c + 1]
        }
        print line
    }
}' >"$work/sheet.ppm"

ppmtopcx -8bit -palette="$work/palette.ppm" "$work/sheet.ppm" >"$here/sprites.pcx"
