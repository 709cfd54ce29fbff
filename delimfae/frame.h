// frame.h - the frame every export puts around its work.
//
// The export arms the module-wide guard, makes its instance's context
// current and runs its work. A failing check reports to the host and throws
// KtUnwind with the status; the frame catches it and returns the status.
// Nothing else escapes an export: any other exception is answered as
// memFullErr (in practice std::bad_alloc).
#pragma once

#include "delimfae/context.h"
#include "lib/ktsync/jumperrs.h"
#include "sepatext/faehost.h"

#include <cstdint>

// The source module named in every report the engine makes.
inline constexpr const char* kEngineModule = "delimfae";

// The error guard; every check of this call receives its address.
extern KtJumpBuf jumpGuard;
// The context of the running export. Code below the exports reaches the
// context only through this pointer.
extern FaeContext* curContext;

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

// Runs work(FaeContext&) under the guard for an export that needs the
// instance's context. Without an instance or a context the call answers
// paramErr and touches nothing.
template <class Work> int16_t contextCall(FaeInstance* lpInst, Work&& work) noexcept {
    if (!lpInst || !lpInst->lpContext)
        return paramErr;
    return guardedCall([&] {
        curContext = static_cast<FaeContext*>(lpInst->lpContext);
        return work(*curContext);
    });
}
