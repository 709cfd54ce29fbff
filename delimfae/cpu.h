// cpu.h - which block scanner the processor and the system allow.
#pragma once

namespace reading {

// True when the row loop classifies its windows with AVX2: the processor
// has AVX2 (with POPCNT and BMI1), the system saves the AVX registers, and
// the scanner is not held to SSE2. Worked out once per process.
bool scannerUsesAvx2();

} // namespace reading
