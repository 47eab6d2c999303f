// Tests of the module images, the loader and the library's registration:
// layout from the base address, separate state per module, and the entry
// points calling through the registered table.
#include "hw.h"
#include "module_catalogue.h"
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

// The loader refuses what is not a module, with a reason, and leaves the
// record empty.
TEST(Module, LoaderRefusesWhatIsNotAModule) {
    struct Case {
        std::string path;
        const char *reason;
    };
    const Case cases[] = {
        {ModulePath("RD99.DLL"), "cannot load module"},
        {SIM_LIBRARY_PATH, "exports no image"}, // a shared object, but no module
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        LOADED_MODULE m{reinterpret_cast<void *>(1), reinterpret_cast<uint8_t *>(1)};
        char error[512] = "";
        EXPECT_EQ(module_load(c.path.c_str(), &m, error, sizeof error), nullptr);
        EXPECT_NE(std::strstr(error, c.reason), nullptr) << error;
        EXPECT_EQ(m.handle, nullptr);
        EXPECT_EQ(m.base, nullptr);
    }
}

TEST(Module, ImageLayoutFromItsBase) {
    for (const MODULE_CATALOGUE_ENTRY &entry : kModuleCatalogue) {
        const char *name = entry.file;
        SCOPED_TRACE(name);
        LOADED_MODULE m;
        char error[256];
        uint8_t *base = module_load(ModulePath(name).c_str(), &m, error, sizeof error);
        ASSERT_NE(base, nullptr) << error;
        for (size_t i = 0; i < RAS_DRIVER_SLOTS; i++) {
            void *slot;
            std::memcpy(&slot, base + i * sizeof(void *), sizeof slot);
            EXPECT_NE(slot, nullptr) << "slot " << i;
        }
        for (size_t i = RAS_DRIVER_SLOTS * sizeof(void *); i < 0x400; i++) {
            ASSERT_EQ(base[i], 0) << i;
        }
        EXPECT_EQ(std::memcmp(base + 0x400, "00.1", 4), 0);
        const char *text = reinterpret_cast<const char *>(base + 0x404);
        EXPECT_NE(std::strchr(text, 0x1A), nullptr);
        module_unload(&m);
    }
}

TEST(Module, DescribeDriverBeforeInit) {
    struct Case {
        const char *name;
        RAS_DRIVER_INFO info;
    } cases[] = {
        {"RD08.DLL", {640, 480, 1, 256, 1, 1, 0}},
        {"RD14.DLL", {640, 400, 1, 256, 1, 1, 0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        LOADED_MODULE m;
        char error[256];
        ASSERT_NE(module_load(ModulePath(k.name).c_str(), &m, error, sizeof error), nullptr)
            << error;
        RAS_register_driver(m.base);
        const RAS_DRIVER_INFO *info = RAS_describe_driver();
        EXPECT_EQ(std::memcmp(info, &k.info, sizeof k.info), 0)
            << info->width << " x " << info->height;
        module_unload(&m);
    }
}

// Each module keeps its row tables and its bank cache in its own image: a
// registration replaces the table completely, and initialising one module
// changes nothing in the other.
TEST(Module, TwoModulesLoadedTogetherShareNothing) {
    LOADED_MODULE tseng, cirrus;
    char error[256];
    ASSERT_NE(module_load(ModulePath("RD14.DLL").c_str(), &tseng, error, sizeof error), nullptr)
        << error;
    ASSERT_NE(module_load(ModulePath("RD08.DLL").c_str(), &cirrus, error, sizeof error), nullptr)
        << error;
    uint8_t *address = nullptr;
    int32_t count = 0;

    RAS_register_driver(tseng.base);
    ASSERT_TRUE(SimReset("tseng"));
    RAS_init_driver();
    RAS_line_address(0, 300, nullptr, nullptr); // RD14 now has bank 2 selected

    RAS_register_driver(cirrus.base);
    ASSERT_TRUE(SimReset("cirrus"));
    RAS_init_driver();
    EXPECT_EQ(RAS_describe_driver()->height, 480);
    SimClearTrace();
    RAS_line_address(0, 409, &address, &count);
    EXPECT_EQ(address, hw_window() + 0xFE80);
    EXPECT_EQ(count, 384);
    EXPECT_EQ(SimTrace(), (std::vector<SimAccess>{{0x3CE, 0x3009, SimDir::Out, 16}}));

    RAS_register_driver(tseng.base);
    EXPECT_EQ(RAS_describe_driver()->height, 400);
    SimClearTrace();
    RAS_line_address(0, 300, nullptr, nullptr); // still selected in RD14's cache
    EXPECT_TRUE(SimTrace().empty());
    RAS_line_address(0, 409, &address, &count); // below RD14's 400 rows
    EXPECT_EQ(address, nullptr);
    EXPECT_EQ(count, 0);
    RAS_line_address(0, 102, &address, &count);
    EXPECT_EQ(address, hw_window() + 0xFF00);
    EXPECT_EQ(count, 256);
    EXPECT_EQ(SimTrace(), (std::vector<SimAccess>{{0x3CD, 0x00, SimDir::Out, 8}}));

    module_unload(&cirrus);
    module_unload(&tseng);
}

} // namespace

namespace {

const char *AnswerRd14() {
    return "RD14.DLL";
}
const char *AnswerRd08() {
    return "RD08.DLL";
}
const char *AnswerTooLong() {
    return "RD14-AND-SOME-MORE.DLL";
}

// A probe image as far as the library reads it: the detect routine's
// address in its first slot.
struct FakeProbe {
    uint8_t image[sizeof(RAS_DETECT_FN)];
    explicit FakeProbe(RAS_DETECT_FN detect) { std::memcpy(image, &detect, sizeof detect); }
};

TEST(Module, DriverNameCopiesEachAnswerIntoOneBuffer) {
    const FakeProbe first(AnswerRd14), second(AnswerRd08), long_one(AnswerTooLong);
    char *name = RAS_driver_name(first.image);
    EXPECT_STREQ(name, "RD14.DLL");
    EXPECT_EQ(RAS_driver_name(second.image), name);
    EXPECT_STREQ(name, "RD08.DLL");
    // An answer longer than an 8.3 name is cut to 12 characters, so that
    // it cannot run past the buffer.
    EXPECT_EQ(RAS_driver_name(long_one.image), name);
    EXPECT_STREQ(name, "RD14-AND-SOM");
}

} // namespace
