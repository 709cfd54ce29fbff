// syserror.h - why the last system call of the thread failed, in words.
#pragma once

#include <string>

// "No space left on device", "Access is denied", ...: the reason the
// system gives for the failure of the last call that failed; "" when it
// gives none.
std::string platformLastErrorText();
