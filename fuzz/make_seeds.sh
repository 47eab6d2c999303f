#!/usr/bin/env bash
# make_seeds.sh - writes the seed corpora of the picture and animation fuzz
# targets from the pictures in fuzz/pictures/<target>/: each picture followed
# by each geometry block below (the 24-byte block that fuzz_support.h
# describes) becomes fuzz/seeds/<target>/<name>-<geometry>.<extension>, which
# is still a picture file that other programs read. Earlier seeds of those
# targets are removed first. Run it after adding or changing a picture or a
# geometry, and commit the seeds it writes.
#
# The GIF target's wide picture, whose rows are longer than 4,096 pixels, is
# written with ImageMagick when it is missing.
set -euo pipefail
cd "$(dirname "$0")"

# name, then dx dy x0 y0 dw dh: window x_max = w - 1 + dx, y_max = h - 1 +
# dy; pane (x0, y0) to (x0 + w - 1 + dw, y0 + h - 1 + dh), saturated to 32
# bits.
MIN=-2147483648
MAX=2147483647
GEOMETRIES=(
    "fit 0 0 0 0 0 0"              # window of the picture's size, pane covering it
    "narrow -5 0 0 0 0 0"          # window narrower: rows cut at its right edge; wrong FLIC width
    "short 0 -3 0 0 0 0"           # window shorter: rows below it dropped
    "larger 9 6 4 3 0 0"           # pane inside a larger window, away from its corner
    "upleft 0 0 -3 -2 0 0"         # pane reaching past the left and top edges
    "downright 0 0 3 2 0 0"        # pane reaching past the right and bottom edges
    "around 0 0 -2 -2 4 4"         # pane reaching past every edge
    "inverted 0 0 5 5 $MIN $MIN"   # x1 < x0 and y1 < y0: empty clip
    "outside 0 0 $MIN $MIN 0 0"    # pane far left of and above the window
    "farright 0 0 $MAX $MAX 0 0"   # pane far right of and below the window
    "huge 0 0 $MIN $MIN $MAX $MAX" # pane from INT32_MIN: every row cut away on the left
    "nopixels -70000 0 0 0 0 0"    # window with x_max below 0
)

# Writes a 32-bit value as 4 little-endian bytes.
le32() {
    local v=$(($1 & 0xFFFFFFFF))
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) \
        $((v >> 16 & 255)) $((v >> 24 & 255)))"
}

if [ ! -f pictures/gif_fuzz/wide.gif ]; then
    source ../scripts/setup.sh
    need_packages imagemagick
    # A horizontal gradient 5000 x 2 in 16 colours: long rows, many codes.
    convert -size 2x5000 gradient:red-blue -rotate 90 -colors 16 +dither pictures/gif_fuzz/wide.gif
fi

for dir in pictures/*/; do
    target=$(basename "$dir")
    mkdir -p "seeds/$target"
    rm -f "seeds/$target"/*
    for picture in "$dir"*; do
        file=$(basename "$picture")
        stem=${file%.*}
        ext=${file##*.}
        for g in "${GEOMETRIES[@]}"; do
            read -r name dx dy x0 y0 dw dh <<<"$g"
            {
                cat "$picture"
                for v in "$dx" "$dy" "$x0" "$y0" "$dw" "$dh"; do le32 "$v"; done
            } >"seeds/$target/$stem-$name.$ext"
        done
    done
done
