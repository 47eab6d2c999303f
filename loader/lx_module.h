// lx_module.h - places a driver or probe module from its DOS module file
// (a 32-bit LX library module with one object) into memory the caller
// provides, and applies its fix-ups. The reader allocates nothing and calls
// nothing but memcpy and memset, so that the DOS programs use the same
// code as the tests: the caller reads the file and hands over its bytes.
//
// Every offset and count in the file is checked against the file's size,
// the object's pages against the object, each fix-up's target against the
// object and its field against the destination; a file that fails a check
// is refused with a one-line reason (the caller adds the file name). After
// placing, the image head is checked as module_load checks it: a first slot
// that is not empty, zeros up to 0x400, the tag "00.1" and a text record
// ended by 0x1A.
//
// The header compiles as C (C11 and later) and as C++.
#ifndef QUADREL_LX_MODULE_H
#define QUADREL_LX_MODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The object's place in memory starts on a boundary of this many bytes, as
// the module was linked.
#define LX_MODULE_ALIGNMENT 4096u

// The number of bytes the module's object needs (its code, data and bss),
// or -1 with a reason in error (error_size bytes, may be 0) when the file
// is not a module file the loader can place.
int32_t lx_module_size(const uint8_t *file, uint32_t file_size, char *error, size_t error_size);

// Places the module's object at dest (dest_size bytes, at least what
// lx_module_size answers): copies its pages, zero-fills the rest, and sets
// every fix-up for the object running at address - the address dest has
// for the module's code, which on the DOS target is dest itself and must
// be a multiple of LX_MODULE_ALIGNMENT, with the object ending below 4 GB.
// Returns 0, or -1 with a reason in error; dest may then hold a partial
// image and must not be used.
int32_t lx_module_place(const uint8_t *file, uint32_t file_size, uint8_t *dest, uint32_t dest_size,
                        uint32_t address, char *error, size_t error_size);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // QUADREL_LX_MODULE_H
