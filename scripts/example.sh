#!/usr/bin/env bash
# Builds CELCUT and compiles the bundled example sprite sheet into a shape
# table, then lists what it wrote with SHPVIEW and draws it as a PNG sheet.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
need_packages "${BUILD_PACKAGES[@]}"

cmake -S . -B build-example -G Ninja -DRAS_TESTS=OFF >/dev/null
ninja -C build-example CELCUT SHPVIEW >/dev/null
mkdir -p out
(cd examples && ../build-example/tool/CELCUT sprites.rsp ../out/sprites.shp)
echo
echo "Wrote out/sprites.shp ($(stat -c %s out/sprites.shp) bytes):"
build-example/tool/SHPVIEW out/sprites.shp out/sprites.png
