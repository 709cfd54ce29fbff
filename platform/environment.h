// environment.h - settings read from the process's environment.
#pragma once

#include <cstdint>

// The value of the environment variable lpszName when it is written as a
// decimal number of 1 to 9 digits and nothing else ("0" and "007" are
// numbers; " 4", "4x", "-1" and "" are not): true with the number in
// *lpuValue. False when the variable is missing or holds anything else.
// Leaves the last-error value as it was.
bool platformEnvironmentNumber(const char* lpszName, uint32_t* lpuValue);
