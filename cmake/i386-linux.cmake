# i386-linux.cmake - toolchain for building the whole kit as 32-bit x86 code
# on an x86-64 Linux machine with Debian's multiarch i386 packages: the word
# size at which the kit runs on DOS, so that the suite meets 32-bit faults
# here first.
#
#   cmake -S . -B build-i386 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake
#
# Works with GCC (g++-multilib) and with Clang; pick the compiler with
# CMAKE_C_COMPILER and CMAKE_CXX_COMPILER as usual. RAS_I386_MARCH, when
# set, is passed as -march= (i486 gives the DOS build's code generation: no
# SSE, MMX or CMOV).
#
# The word-size flag is part of every compile and every link, the driver
# modules' (MODULE libraries) included. CMAKE_<LANG>_FLAGS given on the
# command line replace the flags set here, -m32 with them: repeat it there,
# or use RAS_I386_MARCH.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(ras_i386_flags "-m32")
if(RAS_I386_MARCH)
    string(APPEND ras_i386_flags " -march=${RAS_I386_MARCH}")
endif()
set(CMAKE_C_FLAGS_INIT "${ras_i386_flags}")
set(CMAKE_CXX_FLAGS_INIT "${ras_i386_flags}")
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-m32")
endforeach()
# Passed on to the compiler checks' own projects.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RAS_I386_MARCH)

# Libraries and pkg-config files of the i386 packages, not the machine's own.
find_program(RAS_I386_PKG_CONFIG NAMES i686-linux-gnu-pkg-config i386-linux-gnu-pkg-config)
if(RAS_I386_PKG_CONFIG)
    set(PKG_CONFIG_EXECUTABLE ${RAS_I386_PKG_CONFIG} CACHE FILEPATH "pkg-config for i386")
endif()
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
