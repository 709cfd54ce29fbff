// guard.h - the module-wide error guard: the jump buffer every check of a
// call receives, the source module named in every report, and the frame
// that turns a failing check into the export's result.
//
// A failing check reports to the host and throws KtUnwind with the status;
// the frame catches it and returns the status. Nothing else escapes an
// export: any other exception is answered as memFullErr (in practice
// std::bad_alloc).
#pragma once

#include "lib/ktsync/jumperrs.h"
#include "sepatext/faehost.h"

#include <cstdint>

// The source module named in every report the engine makes.
inline constexpr const char* kEngineModule = "delimfae";

// The error guard; every check of this call receives its address.
extern KtJumpBuf jumpGuard;

// Runs work() (returning a status) under the guard.
template <class Work> int16_t guardedCall(Work&& work) noexcept {
    try {
        return static_cast<int16_t>(work());
    } catch (const KtUnwind& unwind) {
        return static_cast<int16_t>(unwind.lStatus);
    } catch (...) {
        return memFullErr;
    }
}
