// fuzz_input.cpp - decoding the header of a fuzz input.
#include "fuzz_input.h"

namespace {
constexpr size_t kHeader = 11;
}

bool parseRun(const uint8_t* lpData, size_t size, FuzzRun& run) {
    if (size < kHeader)
        return false;
    run.bFlags = lpData[0];
    run.padding = static_cast<Padding>((lpData[0] >> FUZZ_PAD_SHIFT) & 3);
    // Ranges from 31872 to 32127, so the padding can end before, at or past byte 32000.
    run.uPadTo = kStreamBuffer - 128 + lpData[1];
    run.uFaultOp = lpData[2] & 7;
    run.uFaultNth = (lpData[2] >> 3) + 1u;
    for (int i = 0; i < 8; ++i) {
        const uint8_t b = lpData[3 + i];
        run.abSteps[i] = b;
        // For example, 0x2B gives mode 3 and record 5 - 4 = 1.
        run.aSteps[i] = {static_cast<int16_t>(b & 7), static_cast<int16_t>((b >> 3) - 4)};
    }
    // The explicit length keeps zero bytes; an 11-byte input leaves the text empty.
    run.text.assign(reinterpret_cast<const char*>(lpData + kHeader), size - kHeader);
    return true;
}
