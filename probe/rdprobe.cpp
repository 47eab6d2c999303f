// rdprobe.cpp - the chipset probe module RDPROBE: identifies the Super VGA
// chip or BIOS of the machine and answers with the file name of the driver
// module to load. Its image holds the detect routine's address at the base,
// the version tag and the maker's text, the answer strings and the chain's
// variables.
#include "module_image.h"
#include "probe_chain.h"

#include <cstddef>

namespace {

const char *Detect();

} // namespace

struct PROBE_SLOTS {
    RAS_DETECT_FN detect;
};

// The text array holds the maker's text, its 0x1A end mark and the
// literal's terminating zero; the answers follow it at once, which holds
// while the header's size stays a multiple of its alignment (the text's
// length is chosen for that).
#define RDPROBE_TEXT "RDPROBE SVGA chipset probe"

constexpr size_t kTextBytes = sizeof(RDPROBE_TEXT) + 1;

using PROBE_HEADER = MODULE_HEADER<PROBE_SLOTS, kTextBytes>;

struct PROBE_IMAGE {
    PROBE_HEADER header;
    char answers[kAnswerCount][kAnswerBytes];
    PROBE_VARIABLES vars;
};
MODULE_HEADER_CHECK(PROBE_IMAGE);
static_assert(offsetof(PROBE_IMAGE, answers) == offsetof(PROBE_HEADER, text) + kTextBytes,
              "the answers follow the text record with no gap");

extern "C" {
extern __attribute__((visibility("default"))) PROBE_IMAGE module_image;
}

PROBE_IMAGE module_image = {
    MODULE_HEADER_INIT(PROBE_SLOTS{Detect}, RDPROBE_TEXT),
    {"RD03.DLL", "RD03.DLL", "RD03.DLL", "RD04.DLL", "RD05.DLL", "RD06.DLL", "RD07.DLL", "RD08.DLL",
     "RD10.DLL", "RD11.DLL", "RD12.DLL", "RD13.DLL", "RD14.DLL", "RD15.DLL", "RD16.DLL", "RD17.DLL",
     "RD18.DLL", "RD00.DLL"},
    {},
};

namespace {

const char *Detect() {
    return module_image.answers[probe_decide(module_image.vars)];
}

} // namespace
