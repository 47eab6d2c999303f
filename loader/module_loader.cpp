// module_loader.cpp - module files are shared objects of this platform; the
// dynamic loader places them and applies their relocations (the slot table's
// absolute addresses among them), and the image is the object that the
// module exports under one agreed name.
#include "module_loader.h"

#include "module_image.h"
#include "ras_driver.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>

namespace {

void SetError(char *error, size_t size, const char *what, const char *detail) {
    if (error != nullptr && size > 0) {
        std::snprintf(error, size, "%s%s%s", what, detail ? ": " : "", detail ? detail : "");
    }
}

} // namespace

uint8_t *module_load(const char *path, LOADED_MODULE *module, char *error, size_t error_size) {
    module->handle = nullptr;
    module->base = nullptr;
    // A name without a slash would be looked up on the library path; a
    // module is always opened by the path it was given.
    char local[4096];
    if (std::strchr(path, '/') == nullptr) {
        if (std::snprintf(local, sizeof local, "./%s", path) >= int(sizeof local)) {
            SetError(error, error_size, "module path too long", nullptr);
            return nullptr;
        }
        path = local;
    }
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        SetError(error, error_size, "cannot load module", dlerror());
        return nullptr;
    }
    auto *base = static_cast<uint8_t *>(dlsym(handle, RAS_MODULE_IMAGE_SYMBOL));
    if (base == nullptr) {
        dlclose(handle);
        SetError(error, error_size, "not a module: it exports no image", path);
        return nullptr;
    }
    // The symbol's size bounds the checks.
    Dl_info info;
    void *entry = nullptr;
    const int found = dladdr1(base, &info, &entry, RTLD_DL_SYMENT);
    const auto *symbol = static_cast<const ElfW(Sym) *>(entry);
    if (found == 0 || symbol == nullptr) {
        dlclose(handle);
        SetError(error, error_size, "not a module: its image has no size", path);
        return nullptr;
    }
    if (const char *fault = ModuleHeadCheck(base, symbol->st_size, sizeof(void *))) {
        dlclose(handle);
        SetError(error, error_size, fault, path);
        return nullptr;
    }
    module->handle = handle;
    module->base = base;
    return base;
}

void module_unload(LOADED_MODULE *module) {
    if (module->handle != nullptr) {
        dlclose(module->handle);
    }
    module->handle = nullptr;
    module->base = nullptr;
}
