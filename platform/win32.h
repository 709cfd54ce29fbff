// win32.h - the Win32 subset the system is built on.
//
// On Windows this is the real platform; elsewhere it is our own
// implementation of the same calls (platform/posix/). Code outside
// platform/ includes only this header for platform services and never
// tests the target itself.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "posix/win32_api.h"
#endif
