// codepages.h - the code pages the layer knows, taken from iconv.
//
// A code page is known when iconv converts between "CP<n>" (or its
// standard name) and UTF-16, and every single byte is a character, an
// undefined byte or the lead byte of a longer character (stateful
// encodings are not offered). A single-byte page is turned into two tables
// once and converted without iconv; a multi-byte page keeps its pair of
// iconv descriptors, used under the page's own lock.
#pragma once

#include "platform/posix/win32_api.h"

#include <cstddef>
#include <cstdint>
#include <iconv.h>
#include <mutex>

// Where a conversion puts its output: into a buffer of a given capacity, or
// nowhere when only the length is wanted. Once the buffer is full nothing
// more is stored and full() stays true.
template <class U> class Sink {
  public:
    Sink(U* lpOut, size_t cap) : p_(lpOut), cap_(cap), bCount_(cap == 0) {}
    void put(U u) {
        if (!bCount_) {
            if (n_ >= cap_) {
                bFull_ = true;
                return;
            }
            p_[n_] = u;
        }
        ++n_;
    }
    // Puts a character of several units entirely or not at all.
    void put(const U* lpUnits, size_t count) {
        if (!bCount_ && cap_ - n_ < count) {
            bFull_ = true;
            return;
        }
        for (size_t i = 0; i < count; ++i)
            put(lpUnits[i]);
    }
    bool full() const { return bFull_; }
    size_t count() const { return n_; }

  private:
    U* p_;
    size_t cap_;
    bool bCount_;
    size_t n_ = 0;
    bool bFull_ = false;
};

struct CodePage {
    UINT uNumber = 0;
    UINT uMaxCharSize = 1;
    bool bUtf8 = false;
    BYTE abDefault[2] = {'?', 0}; // the default character in this page
    unsigned cbDefault = 1;
    BYTE abLeadRanges[MAX_LEADBYTES] = {}; // as CPINFO gives them
    bool abLead[256] = {};

    // Single-byte pages: each byte's character, and back: the page's
    // characters in ascending order, each with the byte it is written as
    // (one entry per byte at most).
    bool bSingleByte = true;
    WCHAR awDecode[256] = {};
    struct Encoding {
        WCHAR w;
        BYTE b;
    };
    Encoding aEncode[256] = {};
    unsigned uEncodeCount = 0;

    // Multi-byte pages.
    iconv_t cdToUtf16 = reinterpret_cast<iconv_t>(-1);
    iconv_t cdFromUtf16 = reinterpret_cast<iconv_t>(-1);
    mutable std::mutex mutex; // iconv descriptors carry state between calls

    CodePage() = default;
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;
    ~CodePage();

    // The byte for a character of a single-byte page; false when the page
    // has none.
    bool encodeByte(WCHAR w, BYTE& b) const;
};

// The code page a number names, CP_ACP, CP_OEMCP, CP_MACCP and
// CP_THREAD_ACP resolved. Null with the last error set when there is none:
// ERROR_INVALID_PARAMETER when iconv does not know it,
// ERROR_NOT_ENOUGH_MEMORY when it cannot be made now for want of memory.
// Pages are made on first use and kept for the life of the process.
const CodePage* platformCodePage(UINT uCodePage);

// The ANSI and OEM code pages the process locale names.
UINT platformLocaleAnsiCodePage();
UINT platformLocaleOemCodePage();
