#!/usr/bin/env bash
# Builds CELCUT and compiles the bundled example sprite sheet into a shape
# table, then lists what it wrote with SHPVIEW and draws it as a PNG sheet.
# Does the same with frames of the example animations, which the build
# writes with the kit's own FLI/FLC writer.
# Then shows the same picture through the driver modules RD14 and RD08 on
# their simulated adapters and saves each screen as a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
need_packages "${BUILD_PACKAGES[@]}"

cmake -S . -B build-example -G Ninja -DRAS_TESTS=OFF >/dev/null
ninja -C build-example CELCUT SHPVIEW show_window ras_modules example_animations >/dev/null
mkdir -p out
(cd examples && ../build-example/tool/CELCUT sprites.rsp ../out/sprites.shp)
echo
echo "Wrote out/sprites.shp ($(stat -c %s out/sprites.shp) bytes):"
build-example/tool/SHPVIEW out/sprites.shp out/sprites.png

echo
(cd build-example/examples && ../tool/CELCUT animation.rsp ../../out/animation.shp)
echo
echo "Wrote out/animation.shp ($(stat -c %s out/animation.shp) bytes) from frames of ball.fli and ball.flc:"
build-example/tool/SHPVIEW out/animation.shp out/animation.png

echo
for run in "RD14.DLL tseng" "RD08.DLL cirrus"; do
    set -- $run
    build-example/examples/show_window "build-example/modules/$1" "$2" examples/sprites.pcx \
        "out/${1%.DLL}-screen.png"
done
