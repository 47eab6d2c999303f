// probe_chain.h - the chipset probe's decision chain: fourteen adapter
// tests, from the most specific register signatures to the generic VESA
// BIOS, each with the rule that turns its result into an answer. The probe
// module runs the chain; the tests run single steps to see each result.
#pragma once

#include <cstddef>
#include <cstdint>

// The answers, in the order their strings stand in the probe image. The
// three RD03 copies belong to the S3, sequencer register 07h and VESA mode
// 101h steps, in that order.
enum PROBE_ANSWER : uint8_t {
    kAnswerRd03S3,
    kAnswerRd03Sr07,
    kAnswerRd03Vesa101,
    kAnswerRd04,
    kAnswerRd05,
    kAnswerRd06,
    kAnswerRd07,
    kAnswerRd08,
    kAnswerRd10,
    kAnswerRd11,
    kAnswerRd12,
    kAnswerRd13,
    kAnswerRd14,
    kAnswerRd15,
    kAnswerRd16,
    kAnswerRd17,
    kAnswerRd18,
    kAnswerRd00,
    kAnswerCount,
    kGoOn = kAnswerCount, // the rule did not fire: the next step decides
};

// Every answer is an 8.3 file name "RDxx.DLL".
constexpr size_t kAnswerBytes = 9;

// What the tests keep between their port accesses: the CRT controller's
// base port (0x3B0 or 0x3D0) and the block the VESA BIOS fills with a
// mode's information (not examined).
struct PROBE_VARIABLES {
    uint16_t crtc_base;
    uint8_t mode_info[256];
};

// Ahead, Video Seven BIOS, Paradise, S3, Oak, ATI, Cirrus Logic, sequencer
// register 07h, Chips and Technologies, Trident, Tseng Labs, VESA BIOS,
// VESA mode 100h, VESA mode 101h.
constexpr size_t kProbeSteps = 14;

// Runs test step (0 to kProbeSteps - 1) with interrupts disabled and puts
// the caller's interrupt state back; returns the test's result.
uint16_t probe_test(size_t step, PROBE_VARIABLES &vars);

// The rule of step for a result of its test: an answer, or kGoOn.
PROBE_ANSWER probe_rule(size_t step, uint16_t result);

// The whole chain: the first rule that fires, else RD00.
PROBE_ANSWER probe_decide(PROBE_VARIABLES &vars);
