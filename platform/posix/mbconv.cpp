// mbconv.cpp - conversions between code pages and UTF-16.
//
// Bytes that are no character: in a single-byte page each undefined byte
// stands for the character of the same value (as 1252's 0x81 is U+0081);
// in a double-byte page an undefined byte, or a lead byte with a trail byte
// that does not fit it, becomes one '?' (a lead byte takes its trail byte
// along when that lies in the trail range, 0x40 and up); in UTF-8 each
// maximal invalid sequence becomes U+FFFD. With MB_ERR_INVALID_CHARS they
// fail the conversion instead (ERROR_NO_UNICODE_TRANSLATION).
//
// Characters the destination page lacks become its default character (or
// the caller's), one for each UTF-16 unit, and *lpUsedDefaultChar tells;
// there is no best-fit mapping onto similar-looking characters. Unpaired
// surrogates become U+FFFD in UTF-8.
#include "platform/posix/codepages.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr WCHAR kReplacement = 0xFFFD;
constexpr BYTE kUtf8Replacement[] = {0xEF, 0xBF, 0xBD};

void resetIconv(iconv_t cd) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
}

// The bytes of an invalid UTF-8 sequence at s that are replaced together:
// the lead byte and as many following bytes as still fit the character it
// begins.
size_t invalidUtf8Span(const BYTE* s, size_t n) {
    const BYTE b = s[0];
    size_t want;
    BYTE lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        want = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        want = 3;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        want = 4;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    } else {
        return 1;
    }
    size_t k = 1;
    while (k < want && k < n && s[k] >= lo && s[k] <= hi) {
        lo = 0x80;
        hi = 0xBF;
        ++k;
    }
    return k;
}

// False when bStrict and the text holds a byte that is no character.
bool decode(const CodePage& cp, const BYTE* s, size_t n, Sink<WCHAR>& out, bool bStrict) {
    if (cp.bSingleByte) {
        for (size_t i = 0; i < n && !out.full(); ++i)
            out.put(cp.awDecode[s[i]]);
        return true;
    }
    std::lock_guard<std::mutex> lock(cp.mutex);
    const iconv_t cd = cp.cdToUtf16;
    resetIconv(cd);
    auto* in = reinterpret_cast<char*>(const_cast<BYTE*>(s));
    size_t left = n;
    WCHAR buf[256];
    bool bValid = true;
    auto emit = [&](size_t outLeft) {
        for (size_t i = 0; i < (sizeof buf - outLeft) / sizeof(WCHAR); ++i)
            out.put(buf[i]);
    };
    while (left > 0 && !out.full()) {
        char* o = reinterpret_cast<char*>(buf);
        size_t outLeft = sizeof buf;
        const size_t r = iconv(cd, &in, &left, &o, &outLeft);
        const int err = errno;
        emit(outLeft);
        if (r != static_cast<size_t>(-1) || err == E2BIG)
            continue;
        // A byte that is no character (EILSEQ), or a character cut off at
        // the end (EINVAL).
        if (bStrict) {
            bValid = false;
            break;
        }
        const auto* p = reinterpret_cast<const BYTE*>(in);
        size_t span;
        if (cp.bUtf8)
            span = invalidUtf8Span(p, left);
        else
            span = cp.abLead[p[0]] && left >= 2 && p[1] >= 0x40 ? 2 : 1;
        out.put(cp.bUtf8 ? kReplacement : WCHAR{u'?'});
        in += span;
        left -= span;
        resetIconv(cd);
    }
    char* o = reinterpret_cast<char*>(buf);
    size_t outLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &outLeft);
    if (bValid)
        emit(outLeft);
    resetIconv(cd);
    return bValid;
}

struct DefaultChar {
    BYTE ab[2];
    unsigned cb;
};

// False when the destination had no room for a character: what fits before
// it is put, never part of one.
bool encode(const CodePage& cp, const WCHAR* s, size_t n, Sink<BYTE>& out, size_t cap,
            const DefaultChar& def, bool& bUsedDefault) {
    if (cp.bSingleByte) {
        for (size_t i = 0; i < n && !out.full(); ++i) {
            const WCHAR w = s[i];
            BYTE b;
            if (w < 0x80 && cp.awDecode[w] == w) {
                out.put(static_cast<BYTE>(w));
            } else if (cp.encodeByte(w, b)) {
                out.put(b);
            } else {
                out.put(def.ab, def.cb);
                bUsedDefault = true;
            }
        }
        return !out.full();
    }
    std::lock_guard<std::mutex> lock(cp.mutex);
    const iconv_t cd = cp.cdFromUtf16;
    resetIconv(cd);
    auto* in = reinterpret_cast<char*>(const_cast<WCHAR*>(s));
    size_t left = n * sizeof(WCHAR);
    BYTE buf[512];
    bool bFits = true;
    while (left > 0 && !out.full()) {
        // iconv writes whole characters only: given no more room than the
        // destination has left, it stops before a character that does not
        // fit.
        const size_t room = cap == 0 ? SIZE_MAX : cap - out.count();
        const size_t window = room < sizeof buf ? room : sizeof buf;
        char* o = reinterpret_cast<char*>(buf);
        size_t outLeft = window;
        const size_t r = iconv(cd, &in, &left, &o, &outLeft);
        const int err = errno;
        for (size_t i = 0; i < window - outLeft; ++i)
            out.put(buf[i]);
        if (r != static_cast<size_t>(-1))
            continue;
        if (err == E2BIG) {
            if (window == room) {
                bFits = false;
                break;
            }
            continue;
        }
        // A character the page lacks, or an unpaired surrogate: one
        // replacement per unit (a character beyond the BMP gets two).
        if (cp.bUtf8) {
            out.put(kUtf8Replacement, sizeof kUtf8Replacement);
        } else {
            out.put(def.ab, def.cb);
            bUsedDefault = true;
        }
        in += sizeof(WCHAR);
        left -= sizeof(WCHAR);
        resetIconv(cd);
    }
    resetIconv(cd);
    return bFits && !out.full();
}

int fail(DWORD dwError) {
    SetLastError(dwError);
    return 0;
}

size_t wideLength(const WCHAR* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace

extern "C" {

int WINAPI MultiByteToWideChar(UINT uCodePage, DWORD dwFlags, LPCSTR lpMultiByteStr,
                               int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar) {
    if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 || (cchWideChar && !lpWideCharStr) ||
        static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))
        return fail(ERROR_INVALID_PARAMETER);
    const CodePage* cp = platformCodePage(uCodePage);
    if (!cp)
        return 0; // the last error says why
    const DWORD allowed = cp->bUtf8 ? MB_ERR_INVALID_CHARS : MB_PRECOMPOSED | MB_ERR_INVALID_CHARS;
    if (dwFlags & ~allowed)
        return fail(ERROR_INVALID_FLAGS);
    // A negative length takes the text up to and with its zero.
    const size_t n =
        cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    Sink<WCHAR> out(lpWideCharStr, static_cast<size_t>(cchWideChar));
    if (!decode(*cp, reinterpret_cast<const BYTE*>(lpMultiByteStr), n, out,
                (dwFlags & MB_ERR_INVALID_CHARS) != 0))
        return fail(ERROR_NO_UNICODE_TRANSLATION);
    if (out.full() || out.count() > INT_MAX)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<int>(out.count());
}

int WINAPI WideCharToMultiByte(UINT uCodePage, DWORD dwFlags, LPCWSTR lpWideCharStr,
                               int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                               LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
    if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 || (cbMultiByte && !lpMultiByteStr) ||
        static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))
        return fail(ERROR_INVALID_PARAMETER);
    const CodePage* cp = platformCodePage(uCodePage);
    if (!cp)
        return 0; // the last error says why
    if (cp->bUtf8) {
        // UTF-8 has every character: no default to give or report.
        if (dwFlags)
            return fail(ERROR_INVALID_FLAGS);
        if (lpDefaultChar || lpUsedDefaultChar)
            return fail(ERROR_INVALID_PARAMETER);
    } else if (dwFlags & ~WC_NO_BEST_FIT_CHARS) {
        return fail(ERROR_INVALID_FLAGS);
    }
    DefaultChar def{{cp->abDefault[0], cp->abDefault[1]}, cp->cbDefault};
    if (lpDefaultChar) {
        const auto* d = reinterpret_cast<const BYTE*>(lpDefaultChar);
        def.ab[0] = d[0];
        def.cb = 1;
        if (!cp->bSingleByte && cp->abLead[d[0]] && d[1]) {
            def.ab[1] = d[1];
            def.cb = 2;
        }
    }
    const size_t n =
        cchWideChar < 0 ? wideLength(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
    Sink<BYTE> out(reinterpret_cast<BYTE*>(lpMultiByteStr), static_cast<size_t>(cbMultiByte));
    bool bUsedDefault = false;
    const bool bFits =
        encode(*cp, lpWideCharStr, n, out, static_cast<size_t>(cbMultiByte), def, bUsedDefault);
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = bUsedDefault ? TRUE : FALSE;
    if (!bFits || out.count() > INT_MAX)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<int>(out.count());
}
}
