# catalogue.cmake - reads drivers/catalogue.txt (its columns are described
# there) for the builds that make or test one module per row: the modules,
# the DOS build and the tests.

set(RAS_CATALOGUE ${CMAKE_CURRENT_LIST_DIR}/catalogue.txt)

# The catalogue's rows into OUT, one list element each; the caller's
# directory is configured again when the file changes.
function(ras_catalogue_rows OUT)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${RAS_CATALOGUE})
    file(STRINGS ${RAS_CATALOGUE} rows REGEX "^RD")
    set(${OUT} ${rows} PARENT_SCOPE)
endfunction()

# One row's fields into the caller's variables file, name (the file without
# .DLL), source, profile, width, rows, bank_step, layout and bank_register.
macro(ras_catalogue_fields ROW)
    string(REGEX REPLACE "[ \t]+" ";" ras_catalogue_row_fields "${ROW}")
    list(LENGTH ras_catalogue_row_fields ras_catalogue_row_count)
    if(NOT ras_catalogue_row_count EQUAL 8)
        message(FATAL_ERROR "${RAS_CATALOGUE}: a row needs 8 fields: ${ROW}")
    endif()
    list(GET ras_catalogue_row_fields 0 file)
    list(GET ras_catalogue_row_fields 1 source)
    list(GET ras_catalogue_row_fields 2 profile)
    list(GET ras_catalogue_row_fields 3 width)
    list(GET ras_catalogue_row_fields 4 rows)
    list(GET ras_catalogue_row_fields 5 bank_step)
    list(GET ras_catalogue_row_fields 6 layout)
    list(GET ras_catalogue_row_fields 7 bank_register)
    string(REGEX REPLACE "\\.DLL$" "" name ${file})
endmacro()
