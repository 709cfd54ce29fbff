// session.h - one instance of the engine as a host holds it, and the rule
// every export's status must follow.
#pragma once

#include "sepatext/faehost.h"

#include <initializer_list>
#include <string>

class Session {
  public:
    // An instance on the file at path; lFormat is the host's choice.
    // bFaults: a platform call has been made to fail somewhere in this run.
    Session(const std::string& path, uint32_t lFormat, bool bFaults);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // True when status is one of ok. False when it is a failure that an
    // armed fault explains; the session is then ended as a host ends a
    // failed instance. Anything else is a finding.
    bool expect(int16_t status, std::initializer_list<int16_t> ok);
    // terminateFAE, which must succeed and free the context.
    void terminate();
    // abortFAE; false when it failed (under an armed fault).
    bool abort();
    bool failed() const { return bFailed_; }
    bool faults() const { return bFaults_; }

    FaeInstance inst{};
    FileSpec fileSpec{};
    MapInfo map{};

  private:
    void endAfterFailure();

    std::string path_;
    bool bFaults_;
    bool bFailed_ = false;
    bool bEnded_ = false;
};
