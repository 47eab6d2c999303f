# i386-dos.cmake - toolchain of the DOS build: clang for 32-bit x86 with no
# operating system, ld.lld and the LLVM binary tools. The code runs in flat
# 32-bit protected mode on a 486 or later: -march=i486 keeps every SSE, MMX
# and CMOV instruction out (DOSBox emulates none of them).
#
# The C++ library is used for its headers alone (templates such as
# std::min, std::sort, <bit>), from GCC 12's 32-bit configuration
# (libstdc++-12-dev and lib32stdc++-12-dev). The kit's C headers
# (dos/platform/libc/include) come after them on the search path, because
# the C++ headers reach the C ones with #include_next. They declare the C
# library; dos/platform/libc/runtime.cpp defines only the part the kit
# calls.
#
# The kit's sources are compiled as hosted C++ so that the compiler treats
# memcpy and memset as its own and expands small fixed-size copies in place
# (a freestanding compile would leave every 4-byte memcpy a call); the
# runtime itself is compiled freestanding (see dos/CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(RAS_DOS_TRIPLE i386-pc-none-elf)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_ASM_COMPILER clang-14)
set(CMAKE_C_COMPILER_TARGET ${RAS_DOS_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${RAS_DOS_TRIPLE})
set(CMAKE_ASM_COMPILER_TARGET ${RAS_DOS_TRIPLE})
set(CMAKE_AR llvm-ar-14 CACHE FILEPATH "archiver")
set(CMAKE_RANLIB llvm-ranlib-14 CACHE FILEPATH "archive indexer")
set(CMAKE_LINKER ld.lld-14 CACHE FILEPATH "linker")
set(CMAKE_OBJCOPY llvm-objcopy-14 CACHE FILEPATH "object copier")

# The compiler checks build an archive member, not a program: there is no
# start file or C library to link one against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The code generation every DOS compile needs. Flags given as
# CMAKE_C_FLAGS or CMAKE_CXX_FLAGS replace these (ras_dos_program refuses
# such a build); add_compile_options adds to them.
set(RAS_DOS_CODE_FLAGS "-march=i486 -fno-exceptions -fno-rtti -fno-threadsafe-statics \
-fno-stack-protector -fno-pic -fdata-sections -ffunction-sections -nostdlibinc")
set(CMAKE_C_FLAGS_INIT "${RAS_DOS_CODE_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${RAS_DOS_CODE_FLAGS}")

# In the source tree the C headers are under platform/libc/include. The
# kit's install puts this file into its CMake package folder with
# i386-dos-paths.cmake beside it, which names the installed C headers
# (ras_dos_libc) and the package folder (QuadrelRasterDos_DIR), so that
# find_package(QuadrelRasterDos) needs no search path. The header folders
# come last on every compile, whatever the flags.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/i386-dos-paths.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/i386-dos-paths.cmake)
else()
    set(ras_dos_libc ${CMAKE_CURRENT_LIST_DIR}/platform/libc/include)
endif()
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${ras_dos_libc})
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    /usr/include/c++/12 /usr/include/x86_64-linux-gnu/c++/12/32 ${ras_dos_libc})
set(CMAKE_ASM_FLAGS_INIT "-march=i486")

# Programs and modules are linked by ld.lld itself, with no start files and
# no libraries but the ones named; it fails on any undefined symbol.
set(CMAKE_C_LINK_EXECUTABLE "<CMAKE_LINKER> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_CXX_LINK_EXECUTABLE "<CMAKE_LINKER> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
