#!/usr/bin/env bash
# Installs the kit from a build tree into a temporary prefix and builds the
# example programs of examples/outside against it, as a user would: once
# through the CMake package and once through pkg-config, each program in C
# and in C++, and runs all four; then runs the installed tools and builds
# the example program of docs/library.md.
#
#   install_test.sh BUILD_DIR SOURCE_DIR C_COMPILER CXX_COMPILER GENERATOR MAKE_PROGRAM PKG_CONFIG
#                   [WORD_SIZE_FLAG]
# WORD_SIZE_FLAG (-m32 for a 32-bit kit) goes into every compile and link
# of the outside programs, so that they are built at the kit's word size.
set -euo pipefail
build=$1 source=$2 cc=$3 cxx=$4 generator=$5 make_program=$6 pkg_config=$7 word=${8:-}
examples=$source/examples/outside
work=$(mktemp -d "${TMPDIR:-/tmp}/quadrel-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

echo "== cmake --install into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

echo "== through the CMake package"
cmake -S "$examples" -B "$work/cmake" -G "$generator" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_MAKE_PROGRAM="$make_program" \
    -DCMAKE_C_FLAGS="-Werror $word" -DCMAKE_CXX_FLAGS="-Werror $word" \
    -DCMAKE_EXE_LINKER_FLAGS="$word" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$work/cmake"
"$work/cmake/shape_demo"
"$work/cmake/shape_demo_cpp"

echo "== through pkg-config"
export PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name quadrel-raster.pc)")
cflags=$("$pkg_config" --cflags quadrel-raster)
libs=$("$pkg_config" --libs quadrel-raster)
libdir=$("$pkg_config" --variable=libdir quadrel-raster)
moduledir=$("$pkg_config" --variable=moduledir quadrel-raster)
warn=(-Wall -Wextra -Werror $word)
# shellcheck disable=SC2086 # the flags are a list of words
"$cc" -std=c11 "${warn[@]}" $cflags -DQUADREL_MODULE_DIR="\"$moduledir\"" \
    "$examples/shape_demo.c" -o "$work/shape_demo_pc" $libs -Wl,-rpath,"$libdir"
# shellcheck disable=SC2086
"$cxx" -std=c++17 "${warn[@]}" $cflags -DQUADREL_MODULE_DIR="\"$moduledir\"" \
    "$examples/shape_demo.cpp" -o "$work/shape_demo_cpp_pc" $libs -Wl,-rpath,"$libdir"
"$work/shape_demo_pc"
"$work/shape_demo_cpp_pc"

echo "== the installed tools"
# CELCUT compiles the example sprites, SHPVIEW lists the table and draws
# its sheet.
mkdir "$work/tools"
cp "$source/examples/sprites.rsp" "$source/examples/sprites.pcx" "$work/tools"
(cd "$work/tools" && "$prefix/bin/CELCUT" sprites.rsp sprites.shp >/dev/null)
"$prefix/bin/SHPVIEW" "$work/tools/sprites.shp" "$work/tools/sheet.png" >/dev/null
test -s "$work/tools/sheet.png"

echo "== the program of docs/library.md"
# The C program of docs/library.md's "Using the library in your own program",
# built through pkg-config, draws the first shape of that table.
awk '/^## Using the library in your own program/ { s = 1 } s && /^```c$/ { c = 1; next }
     c && /^```$/ { exit } c' "$source/docs/library.md" >"$work/tools/app.c"
test -s "$work/tools/app.c"
# shellcheck disable=SC2086
"$cc" -std=c11 "${warn[@]}" $cflags -DQUADREL_MODULE_DIR="\"$moduledir\"" \
    "$work/tools/app.c" -o "$work/tools/app" $libs -Wl,-rpath,"$libdir"
(cd "$work/tools" && ./app)
test -s "$work/tools/screen.png"
echo "== all passed"
