// fuzz_input.h - how the fuzzer's bytes become one run of the engine.
//
// The first bytes of an input choose what the run does, the rest is the
// text: the file's bytes for the reading targets, the source of the fields
// for the writing target (write_target.cpp). Every target reads the same
// header, so that an input keeps its meaning when it moves between them:
//
//   byte 0   flags, below
//   byte 1   where the padding ends, around the stream buffer's end
//   byte 2   the injected fault: operation (low 3 bits), which call of
//            it fails (high 5 bits, from 1)
//   3 to 10  eight steps: mode (low 3 bits), record number (high 5 bits,
//            -4 to 27). The reading target retrieves in modes 1 to 5; 0, 6
//            and 7 are other modes the engine must leave alone, or with
//            FUZZ_MISUSE the misuse of mode 0, 6 or 7 (read_target.cpp).
//            The writing target takes byte 3 as the bytes a failing write
//            puts out first (times 128).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum FuzzFlags : uint8_t {
    FUZZ_NAMES = 1 << 0,  // the first row holds the field names
    FUZZ_WRAP = 1 << 1,   // option 99
    FUZZ_TAB = 1 << 2,    // the host's format is 'TSVD' (else 'CSVD')
    FUZZ_DBCS = 1 << 3,   // ANSI code page 932 (else 1252)
    FUZZ_PAD_SHIFT = 4,   // bits 4-5: the padding before the text
    FUZZ_MISUSE = 1 << 6, // the host also misuses the exports (each target says how)
    FUZZ_FAULT = 1 << 7,  // one platform call fails
};

// What goes before the fuzzed text, so that short inputs reach the
// stream's refill point and the field buffer's growth.
enum class Padding { None, Lines, LongField, LongQuoted };

constexpr size_t kStreamBuffer = 32000; // the engine's stream buffer

struct FuzzStep {
    int16_t wMode;
    int16_t wRecord;
};

struct FuzzRun {
    uint8_t bFlags = 0;
    Padding padding = Padding::None;
    size_t uPadTo = 0; // the padding's length: 128 bytes around the buffer end
    unsigned uFaultOp = 0;
    unsigned uFaultNth = 1;
    uint8_t abSteps[8] = {};
    FuzzStep aSteps[8] = {};
    std::string text; // the fuzzed bytes after the header

    bool has(FuzzFlags f) const { return (bFlags & f) != 0; }
};

// False when the input is too short to hold the header.
bool parseRun(const uint8_t* lpData, size_t size, FuzzRun& run);
