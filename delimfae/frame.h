// frame.h - the frame every export that works on an instance puts around
// its work: the guard armed (guard.h) and the instance's context made
// current.
#pragma once

#include "delimfae/context.h"
#include "delimfae/guard.h"
#include "sepatext/faehost.h"

#include <cstdint>

// The context of the running export. The exports hand it on by reference;
// the code that runs below a check and has no context of its own (opening
// and closing the stream, setting the delimiter mode) finds it here.
extern FaeContext* curContext;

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
