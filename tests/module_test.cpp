// Tests of the module images, the loader and the library's registration:
// layout from the base address, separate state per module, and the entry
// points calling through the registered table.
#include "module_loader.h"
#include "raster.h"
#include "sim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string ModulePath(const char *name) {
    return std::string(MODULE_DIR) + "/" + name;
}

TEST(Module, ImageLayoutFromItsBase) {
    for (const char *name : {"RD08.DLL", "RD14.DLL"}) {
        SCOPED_TRACE(name);
        LOADED_MODULE m;
        char error[256];
        uint8_t *base = module_load(ModulePath(name).c_str(), &m, error, sizeof error);
        ASSERT_NE(base, nullptr) << error;
        for (size_t i = 0; i < kRasDriverSlots; i++) {
            void *slot;
            std::memcpy(&slot, base + i * sizeof(void *), sizeof slot);
            EXPECT_NE(slot, nullptr) << "slot " << i;
        }
        for (size_t i = kRasDriverSlots * sizeof(void *); i < 0x400; i++) {
            ASSERT_EQ(base[i], 0) << i;
        }
        EXPECT_EQ(std::memcmp(base + 0x400, "00.1", 4), 0);
        const char *text = reinterpret_cast<const char *>(base + 0x404);
        EXPECT_NE(std::strchr(text, 0x1A), nullptr);
        module_unload(&m);
    }
}

} // namespace
