// module_loader.h - loads a driver or probe module file for an application
// or a test and finds its image. The kit's library never loads anything: it
// is handed the image's base address.
//
// The header compiles as C (C11 and later) and as C++.
#ifndef QUADREL_MODULE_LOADER_H
#define QUADREL_MODULE_LOADER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LOADED_MODULE {
    void *handle;  // the platform's handle of the loaded file
    uint8_t *base; // the module image: slot table at 0, version tag at 0x400
} LOADED_MODULE;

// Loads the module file at path and checks its image (zeros after the slot
// table, the version tag, a text record ended by 0x1A). Returns the image's
// base, or null with a one-line reason in error (error_size bytes, may be 0).
// Loading the same file twice gives the same image.
uint8_t *module_load(const char *path, LOADED_MODULE *module, char *error, size_t error_size);

// Unloads a module loaded by module_load; its image is gone afterwards.
void module_unload(LOADED_MODULE *module);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // QUADREL_MODULE_LOADER_H
