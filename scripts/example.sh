#!/usr/bin/env bash
# Builds CELCUT and compiles the bundled example sprite sheet into a shape
# table, then lists what it wrote with SHPVIEW and draws it as a PNG sheet.
# Does the same with frames of the example animations, which the build
# writes with the kit's own FLI/FLC writer.
# Then shows the same picture through every driver module of
# drivers/catalogue.txt on its simulated adapter and saves each screen as
# out/RDxx-screen.png. Last, runs the demo on the simulated Tseng adapter:
# the probe picks its module, and the two scenes, their fades and the
# dissolve land in out/demo/ as screenshots and demo.gif.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
need_packages "${BUILD_PACKAGES[@]}"

cmake -S . -B build-example -G Ninja -DRAS_TESTS=OFF >/dev/null
ninja -C build-example CELCUT SHPVIEW show_window demo ras_modules example_animations >/dev/null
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
# Catalogue rows: file source profile width rows ...; # starts a comment.
while read -r file _ profile _; do
    case $file in '' | '#'*) continue ;; esac
    build-example/examples/show_window "build-example/modules/$file" "$profile" \
        examples/sprites.pcx "out/${file%.DLL}-screen.png" </dev/null
done <drivers/catalogue.txt

echo
build-example/examples/demo out/demo </dev/null
