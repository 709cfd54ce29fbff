// check.h - how the fuzz harness reports a broken rule: a message naming
// the rule and an abort, which the fuzzer records with the input.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void fuzzFail(const char* lpszRule, const char* lpszFile, int nLine) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", lpszRule, lpszFile, nLine);
    std::abort();
}

// With SEPATEXT_FUZZ_TRACE set, runs print what they do, so that a saved
// input can be followed step by step.
inline bool fuzzTracing() {
    static const bool bTrace = std::getenv("SEPATEXT_FUZZ_TRACE") != nullptr;
    return bTrace;
}
#define FUZZ_TRACE(...) (fuzzTracing() ? (void)std::fprintf(stderr, __VA_ARGS__) : (void)0)

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : fuzzFail(#cond, __FILE__, __LINE__))

// The same for a status, which the message then shows.
#define FUZZ_CHECK_STATUS(cond, status)                                                            \
    ((cond) ? (void)0                                                                              \
            : (std::fprintf(stderr, "status %d\n", static_cast<int>(status)),                      \
               fuzzFail(#cond, __FILE__, __LINE__)))
