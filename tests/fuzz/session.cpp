// session.cpp - an engine instance and the statuses its exports may give.
#include "session.h"

#include "check.h"

Session::Session(const std::string& path, uint32_t lFormat, const Explained& why)
    : path_(path), why_(why) {
    inst.lFaeId = 0x4655;
    fileSpec.lFormat = lFormat;
    fileSpec.lpszFileName = path_.c_str();
}

Session::~Session() {
    // Every run ends its instance before this.
    FUZZ_CHECK(bEnded_ && inst.lpContext == nullptr);
}

bool Session::expect(int16_t status, std::initializer_list<int16_t> ok) {
    FUZZ_TRACE("status %d\n", status);
    for (int16_t s : ok) {
        if (status == s)
            return true;
    }
    FUZZ_CHECK_STATUS(why_.allows(status), status);
    bFailed_ = true;
    endAfterFailure();
    return false;
}

void Session::endAfterFailure() {
    // A failed abort (its flush failed) leaves the context to terminateFAE.
    if (inst.lpContext && abortFAE(&inst) != 0) {
        FUZZ_CHECK(why_.bFault);
        terminate();
    }
    FUZZ_CHECK(inst.lpContext == nullptr);
    bEnded_ = true;
}

void Session::terminate() {
    // terminateFAE closes a file still open; a failure there is returned,
    // and the instance ends all the same.
    const int16_t status = terminateFAE(&inst);
    FUZZ_CHECK_STATUS(status == 0 || why_.allows(status), status);
    FUZZ_CHECK(inst.lpContext == nullptr);
    bEnded_ = true;
}

bool Session::abort() {
    if (!expect(abortFAE(&inst), {0}))
        return false;
    FUZZ_CHECK(inst.lpContext == nullptr);
    bEnded_ = true;
    return true;
}
