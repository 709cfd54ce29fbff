// codepages.cpp - making code pages from what iconv knows.
#include "platform/posix/codepages.h"

#include "platform/posix/faults.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>

namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// Names iconv knows under another name than "CP<n>".
struct NamedPage {
    UINT uNumber;
    const char* lpszName;
};
constexpr NamedPage kNamedPages[] = {
    {10000, "MACINTOSH"},  {20127, "ASCII"},       {20866, "KOI8-R"},      {21866, "KOI8-U"},
    {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}, {65001, "UTF-8"},
};

// Numbers that stand for encodings of more than one byte per unit (UTF-16
// and UTF-32); they are no code pages of the ANSI functions.
constexpr UINT kWidePages[] = {1200, 1201, 12000, 12001};

// The double-byte pages whose lead bytes are fixed by the platform rather
// than read off iconv's tables.
struct LeadRanges {
    UINT uNumber;
    BYTE ab[6];
};
constexpr LeadRanges kLeadRanges[] = {
    {932, {0x81, 0x9F, 0xE0, 0xFC, 0, 0}},
    {936, {0x81, 0xFE, 0, 0, 0, 0}},
    {949, {0x81, 0xFE, 0, 0, 0, 0}},
    {950, {0x81, 0xFE, 0, 0, 0, 0}},
    {1361, {0x84, 0xD3, 0xD8, 0xDE, 0xE0, 0xF9}},
};

enum class ByteKind { Character, Undefined, Lead, Unusable };

// What one byte alone is in the page. Stateful decoders (those that
// answer a byte with no character, or with several) make the page
// unusable.
ByteKind probeByte(iconv_t cd, BYTE b, WCHAR& w) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[1] = {static_cast<char>(b)};
    WCHAR out[4];
    char* lpIn = in;
    size_t inLeft = 1;
    char* lpOut = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    if (iconv(cd, &lpIn, &inLeft, &lpOut, &outLeft) == static_cast<size_t>(-1)) {
        const int err = errno;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (err == EILSEQ)
            return ByteKind::Undefined;
        return err == EINVAL ? ByteKind::Lead : ByteKind::Unusable;
    }
    iconv(cd, nullptr, nullptr, &lpOut, &outLeft); // what a decoder held back
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (sizeof out - outLeft != sizeof(WCHAR))
        return ByteKind::Unusable;
    w = out[0];
    return ByteKind::Character;
}

// Compresses a lead-byte table into at most five ranges (CPINFO's form);
// false when it needs more.
bool leadRangesOf(const bool (&abLead)[256], BYTE (&abRanges)[MAX_LEADBYTES]) {
    unsigned n = 0;
    for (unsigned b = 0; b < 256;) {
        if (!abLead[b]) {
            ++b;
            continue;
        }
        unsigned e = b;
        while (e + 1 < 256 && abLead[e + 1])
            ++e;
        if (n + 2 >= MAX_LEADBYTES)
            return false;
        abRanges[n++] = static_cast<BYTE>(b);
        abRanges[n++] = static_cast<BYTE>(e);
        b = e + 1;
    }
    return true;
}

bool charBefore(const CodePage::Encoding& e, WCHAR w) {
    return e.w < w;
}

// Gives a character the byte it is written as, unless it has one already:
// of several bytes for one character the first added is kept.
void addEncoding(CodePage& cp, WCHAR w, BYTE b) {
    CodePage::Encoding* const begin = cp.aEncode;
    CodePage::Encoding* const end = begin + cp.uEncodeCount;
    CodePage::Encoding* const at = std::lower_bound(begin, end, w, charBefore);
    if (at != end && at->w == w)
        return;
    std::move_backward(at, end, end + 1);
    *at = {w, b};
    ++cp.uEncodeCount;
}

void buildSingleByteTables(CodePage& cp, const ByteKind (&kinds)[256]) {
    // Undefined bytes stand for the character of the same value, so that
    // every byte survives a round trip.
    for (unsigned b = 0; b < 256; ++b) {
        if (kinds[b] == ByteKind::Character)
            addEncoding(cp, cp.awDecode[b], static_cast<BYTE>(b));
    }
    for (unsigned b = 0; b < 256; ++b) {
        if (kinds[b] == ByteKind::Undefined) {
            cp.awDecode[b] = static_cast<WCHAR>(b);
            addEncoding(cp, static_cast<WCHAR>(b), static_cast<BYTE>(b));
        }
    }
}

// The page's own form of '?'.
void setDefaultChar(CodePage& cp) {
    if (cp.bSingleByte) {
        BYTE b;
        if (cp.encodeByte(u'?', b))
            cp.abDefault[0] = b;
        return;
    }
    WCHAR w = u'?';
    char* lpIn = reinterpret_cast<char*>(&w);
    size_t inLeft = sizeof w;
    char out[4];
    char* lpOut = out;
    size_t outLeft = sizeof out;
    iconv(cp.cdFromUtf16, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cp.cdFromUtf16, &lpIn, &inLeft, &lpOut, &outLeft) != static_cast<size_t>(-1) &&
        sizeof out - outLeft <= 2) {
        cp.cbDefault = static_cast<unsigned>(sizeof out - outLeft);
        cp.abDefault[0] = static_cast<BYTE>(out[0]);
        cp.abDefault[1] = cp.cbDefault > 1 ? static_cast<BYTE>(out[1]) : 0;
    }
    iconv(cp.cdFromUtf16, nullptr, nullptr, nullptr, nullptr);
}

void closeIconv(CodePage& cp) {
    if (cp.cdToUtf16 != kNoIconv)
        iconv_close(cp.cdToUtf16);
    if (cp.cdFromUtf16 != kNoIconv)
        iconv_close(cp.cdFromUtf16);
    cp.cdToUtf16 = cp.cdFromUtf16 = kNoIconv;
}

// Thrown when a page cannot be made for want of memory (or of descriptors
// for iconv): that says nothing of whether the page exists.
struct NoRoomForPage {};

// A conversion descriptor; kNoIconv when iconv does not offer the
// conversion. iconv answers EINVAL for a conversion it does not know, but
// the C library also answers EINVAL when an allocation inside it fails
// while it loads the conversion: a page is taken as unknown only when a
// second try answers the same. Any other error is a want of resources.
iconv_t openIconv(const char* lpszTo, const char* lpszFrom) {
    for (int nTry = 0; nTry < 2; ++nTry) {
        if (platformFaultFires(PLATFORM_FAULT_ICONV_OPEN)) {
            errno = EINVAL;
            continue;
        }
        const iconv_t cd = iconv_open(lpszTo, lpszFrom);
        if (cd != kNoIconv)
            return cd;
        if (errno != EINVAL)
            throw NoRoomForPage{};
    }
    return kNoIconv;
}

// The page; null when iconv does not know it or it is not usable.
std::unique_ptr<CodePage> makeCodePage(UINT uNumber) {
    if (std::find(std::begin(kWidePages), std::end(kWidePages), uNumber) != std::end(kWidePages))
        return nullptr;
    char szName[16];
    std::snprintf(szName, sizeof szName, "CP%u", uNumber);
    for (const NamedPage& n : kNamedPages) {
        if (n.uNumber == uNumber)
            std::snprintf(szName, sizeof szName, "%s", n.lpszName);
    }
    if (platformFaultFires(PLATFORM_FAULT_CODEPAGE))
        throw NoRoomForPage{};
    auto cp = std::make_unique<CodePage>();
    cp->uNumber = uNumber;
    cp->cdToUtf16 = openIconv("UTF-16LE", szName);
    cp->cdFromUtf16 = cp->cdToUtf16 == kNoIconv ? kNoIconv : openIconv(szName, "UTF-16LE");
    if (cp->cdToUtf16 == kNoIconv || cp->cdFromUtf16 == kNoIconv) {
        closeIconv(*cp);
        return nullptr;
    }
    if (uNumber == CP_UTF8) {
        cp->bUtf8 = true;
        cp->bSingleByte = false;
        cp->uMaxCharSize = 4;
        return cp;
    }
    ByteKind kinds[256];
    bool bAnyLead = false;
    for (unsigned b = 0; b < 256; ++b) {
        kinds[b] = probeByte(cp->cdToUtf16, static_cast<BYTE>(b), cp->awDecode[b]);
        if (kinds[b] == ByteKind::Unusable) {
            closeIconv(*cp);
            return nullptr;
        }
        bAnyLead = bAnyLead || kinds[b] == ByteKind::Lead;
    }
    if (!bAnyLead) {
        buildSingleByteTables(*cp, kinds);
        closeIconv(*cp);
        setDefaultChar(*cp);
        return cp;
    }
    cp->bSingleByte = false;
    cp->uMaxCharSize = 2;
    for (unsigned b = 0; b < 256; ++b)
        cp->abLead[b] = kinds[b] == ByteKind::Lead;
    for (const LeadRanges& r : kLeadRanges) {
        if (r.uNumber != uNumber)
            continue;
        std::fill(std::begin(cp->abLead), std::end(cp->abLead), false);
        for (unsigned i = 0; i + 1 < 6 && r.ab[i]; i += 2) {
            for (unsigned b = r.ab[i]; b <= r.ab[i + 1]; ++b)
                cp->abLead[b] = true;
        }
    }
    if (!leadRangesOf(cp->abLead, cp->abLeadRanges)) {
        closeIconv(*cp);
        return nullptr;
    }
    setDefaultChar(*cp);
    return cp;
}

std::mutex g_mutex;
std::map<UINT, std::unique_ptr<CodePage>> g_pages; // the pages made so far
std::atomic<const CodePage*> g_lastPage{nullptr};

UINT resolve(UINT uCodePage) {
    switch (uCodePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
        return GetACP();
    case CP_OEMCP:
        return GetOEMCP();
    case CP_MACCP:
        return 10000;
    default:
        return uCodePage;
    }
}

} // namespace

CodePage::~CodePage() {
    closeIconv(*this);
}

bool CodePage::encodeByte(WCHAR w, BYTE& b) const {
    const Encoding* const end = aEncode + uEncodeCount;
    const Encoding* const at = std::lower_bound(aEncode, end, w, charBefore);
    if (at == end || at->w != w)
        return false;
    b = at->b;
    return true;
}

const CodePage* platformCodePage(UINT uCodePage) {
    const UINT n = resolve(uCodePage);
    // Conversions mostly repeat the page of the call before.
    const CodePage* last = g_lastPage.load(std::memory_order_acquire);
    if (last && last->uNumber == n)
        return last;
    std::lock_guard<std::mutex> lock(g_mutex);
    try {
        auto it = g_pages.find(n);
        if (it == g_pages.end()) {
            // A page found unknown is not kept as such: asked again, iconv
            // is asked again, so that no failure of a moment stays.
            std::unique_ptr<CodePage> made = makeCodePage(n);
            if (!made) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            it = g_pages.emplace(n, std::move(made)).first;
        }
        const CodePage* cp = it->second.get();
        g_lastPage.store(cp, std::memory_order_release);
        return cp;
    } catch (...) {
        // No memory to make the page now; nothing is kept, so that a later
        // call tries again.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}
