// link_check.cpp - the entry of a program that is never run: the whole
// raster library, the runtime and the compiler's builtins linked together,
// so that any function the library calls and nothing defines fails the
// build.
extern "C" int link_check_entry() {
    return 0;
}
