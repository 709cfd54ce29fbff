// session.h - one instance of the engine as a host holds it, and the rule
// every export's status must follow.
#pragma once

#include "fuzz_host.h"

#include "sepatext/faehost.h"

#include <initializer_list>
#include <string>

class Session {
  public:
    // An instance on the file at path; lFormat is the host's choice. why
    // says which failures the run explains.
    Session(const std::string& path, uint32_t lFormat, const Explained& why);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // True when status is one of ok. False when it is a failure the run
    // explains; the session is then ended as a host ends a failed
    // instance. Anything else is a finding.
    bool expect(int16_t status, std::initializer_list<int16_t> ok);
    // terminateFAE, which must succeed and free the context.
    void terminate();
    // abortFAE; false when it failed (under an explained failure).
    bool abort();
    bool failed() const { return bFailed_; }
    const Explained& why() const { return why_; }

    FaeInstance inst{};
    FileSpec fileSpec{};
    MapInfo map{};

  private:
    void endAfterFailure();

    std::string path_;
    const Explained& why_;
    bool bFailed_ = false;
    bool bEnded_ = false;
};
