// cpu.cpp - the processor's and the system's support for the AVX2 scanner.
#include "delimfae/reading/cpu.h"

#include "delimfae/reading/switches.h"

#include <cpuid.h>

#include <cstdint>

namespace reading {

namespace {

// The XMM and YMM state bits of XCR0: both saved by the system.
constexpr uint32_t XCR0_SSE_AVX = 0x6;

uint32_t readXcr0() {
    uint32_t lo = 0;
    uint32_t hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return lo;
}

} // namespace

bool detectAvx2() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    const bool osSaves = (c & bit_OSXSAVE) != 0;
    if (!osSaves || !(c & bit_AVX) || !(c & bit_POPCNT) || !(c & bit_PCLMUL))
        return false;
    if ((readXcr0() & XCR0_SSE_AVX) != XCR0_SSE_AVX)
        return false;
    unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
    if (!__get_cpuid_count(7, 0, &a7, &b7, &c7, &d7))
        return false;
    return (b7 & bit_AVX2) != 0 && (b7 & bit_BMI) != 0;
}

// Decided when the module is loaded.
const bool g_bAvx2Available = detectAvx2();

} // namespace reading
