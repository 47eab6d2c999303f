# ras_dos_program.cmake - ras_dos_program(NAME source...): a DOS program,
# NAME.EXE, from C and C++ sources whose entry is
#
#   int32_t dos_main(const char *command_tail)
#
# The sources are compiled with the DOS toolchain (i386-dos.cmake) and
# linked at 0x110000 by program.ld with the start file and the DOS calls,
# the LX module loader, the raster library, the hardware layer, the runtime
# and the compiler's i386 builtins; every function the program calls must
# be among them, or the link fails. The linked program is checked for
# instructions a 486 lacks, copied out as a flat binary and assembled by
# nasm into the MZ stub that hosts it. NAME.EXE goes to RAS_DOS_OUT when
# that is set, else into the current binary folder; NAME_elf is the linked
# program's target, for more sources, definitions or include folders.
#
# The DOS cross build includes this file, and the installed package
# (QuadrelRasterDosConfig.cmake) includes its installed copy. Both are
# configured with the DOS toolchain (i386-dos.cmake) and first define the
# targets QuadrelDos::program, QuadrelDos::loader,
# QuadrelDos::raster, QuadrelDos::hw and QuadrelDos::runtime, and set
#   RAS_DOS_PROGRAM_LINK_SCRIPT  program.ld
#   RAS_DOS_STUB                 stub.asm
#   RAS_DOS_CHECK_I486           check_i486.sh
# which the function reads when it is called.
include_guard(GLOBAL)

# Flags given on the command line as CMAKE_C_FLAGS or CMAKE_CXX_FLAGS
# replace the toolchain's code generation (a program would then hold
# instructions a 486 lacks, or need exception tables).
get_property(ras_dos_languages GLOBAL PROPERTY ENABLED_LANGUAGES)
foreach(lang C CXX)
    if(lang IN_LIST ras_dos_languages)
        string(FIND " ${CMAKE_${lang}_FLAGS} " " ${RAS_DOS_CODE_FLAGS} " at)
        if(at LESS 0)
            message(FATAL_ERROR "CMAKE_${lang}_FLAGS ('${CMAKE_${lang}_FLAGS}') lacks the DOS "
                "toolchain's flags '${RAS_DOS_CODE_FLAGS}': give your own with "
                "add_compile_options(), or repeat them in CMAKE_${lang}_FLAGS")
        endif()
    endif()
endforeach()

# The compiler's 64-bit division and the like for i386 (libclang-rt-dev).
if(NOT RAS_DOS_BUILTINS)
    set(ras_dos_compiler ${CMAKE_CXX_COMPILER})
    if(NOT CXX IN_LIST ras_dos_languages)
        set(ras_dos_compiler ${CMAKE_C_COMPILER})
    endif()
    execute_process(
        COMMAND ${ras_dos_compiler} --target=i386-pc-linux-gnu --rtlib=compiler-rt
            -print-libgcc-file-name
        OUTPUT_VARIABLE ras_dos_builtins OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${ras_dos_builtins}")
        message(FATAL_ERROR "no i386 compiler builtins at '${ras_dos_builtins}': "
            "install libclang-rt-dev")
    endif()
    set(RAS_DOS_BUILTINS ${ras_dos_builtins} CACHE FILEPATH "the compiler's i386 builtins")
endif()
find_program(RAS_NASM nasm REQUIRED)

function(ras_dos_program NAME)
    foreach(file RAS_DOS_PROGRAM_LINK_SCRIPT RAS_DOS_STUB RAS_DOS_CHECK_I486)
        if(NOT EXISTS "${${file}}")
            message(FATAL_ERROR "ras_dos_program(${NAME}): ${file} ('${${file}}') is no file")
        endif()
    endforeach()
    set(out ${CMAKE_CURRENT_BINARY_DIR})
    if(RAS_DOS_OUT)
        set(out ${RAS_DOS_OUT})
    endif()

    add_executable(${NAME}_elf ${ARGN})
    set_target_properties(${NAME}_elf PROPERTIES OUTPUT_NAME ${NAME} SUFFIX ".elf"
        LINK_DEPENDS ${RAS_DOS_PROGRAM_LINK_SCRIPT})
    # The start file is an archive member that nothing refers to: it is
    # pulled in by its entry symbol.
    target_link_options(${NAME}_elf PRIVATE
        -T ${RAS_DOS_PROGRAM_LINK_SCRIPT} -u qpm_entry --gc-sections)
    target_link_libraries(${NAME}_elf PRIVATE QuadrelDos::program QuadrelDos::loader
        QuadrelDos::raster QuadrelDos::hw QuadrelDos::runtime ${RAS_DOS_BUILTINS})

    set(bin ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.bin)
    set(exe ${out}/${NAME}.EXE)
    add_custom_command(OUTPUT ${exe}
        COMMAND sh ${RAS_DOS_CHECK_I486} $<TARGET_FILE:${NAME}_elf>
        COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${NAME}_elf> ${bin}
        COMMAND ${RAS_NASM} -f bin "-DPROGRAM=\"${bin}\"" -o ${exe} ${RAS_DOS_STUB}
        DEPENDS ${NAME}_elf ${RAS_DOS_STUB}
        COMMENT "Writing ${NAME}.EXE" VERBATIM)
    add_custom_target(${NAME} ALL DEPENDS ${exe})
endfunction()
