# ras_header_check(TARGET HEADER...): the object library TARGET, which
# compiles each header on its own, as C11 (pedantic) and as C++: one unit
# per header and language that includes nothing else. The headers are
# found through the include folders that TARGET is given.
function(ras_header_check target)
    set(checks)
    foreach(header ${ARGN})
        get_filename_component(name ${header} NAME)
        foreach(ext c cpp)
            set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}/${name}.${ext})
            file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${name}\"\n")
            list(APPEND checks ${unit})
        endforeach()
    endforeach()
    add_library(${target} OBJECT ${checks})
    set_target_properties(${target} PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON
        C_EXTENSIONS OFF)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C>:-pedantic>)
endfunction()
