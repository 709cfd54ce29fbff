// charset.cpp - the code pages Windows converts, by number or name.
//
// The system's conversions keep no state from one call to the next, so
// text is handed to them a line at a time or more: in every encoding a
// system converts, a line feed byte stands for itself (no character of
// several bytes holds it, and the stateful ones return to their first
// state before a line ends).
#include "platform/charset.h"

#include "platform/charset_names.h"
#include "platform/utf16.h"
#include "platform/win32.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

bool isWidePage(unsigned u) {
    return u == 1200 || u == 1201 || u == 12000 || u == 12001;
}

// The first code page of the name that the system converts; 0 when none.
unsigned pageOf(const std::string& name) {
    for (unsigned u : charsetCodePages(name))
        if (!isWidePage(u) && IsValidCodePage(u))
            return u;
    return 0;
}

void appendCodePoints(const std::vector<WCHAR>& wide, std::u32string* lpOut) {
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        lpOut->push_back(c);
    }
}

class CodePageDecoder : public PlatformDecoder {
  public:
    explicit CodePageDecoder(unsigned uCodePage) : uCodePage_(uCodePage) {
        // Some pages take no flags at all; their invalid bytes cannot be told.
        if (MultiByteToWideChar(uCodePage_, dwFlags_, "a", 1, nullptr, 0) == 0 &&
            GetLastError() == ERROR_INVALID_FLAGS)
            dwFlags_ = 0;
    }

    size_t decode(const char* lpData, size_t n, bool bLast, std::u32string* lpOut,
                  bool* lpbInvalid) override {
        *lpbInvalid = false;
        size_t nTake = n;
        if (!bLast) {
            while (nTake > 0 && lpData[nTake - 1] != '\n')
                --nTake;
            if (nTake == 0)
                return 0;
        }
        if (convert(lpData, nTake)) {
            appendCodePoints(wide_, lpOut);
            return nTake;
        }
        // Some line holds bytes that are no character: the lines before it
        // and its characters before them are taken.
        size_t nDone = 0;
        while (nDone < nTake) {
            const void* lpLf = std::memchr(lpData + nDone, '\n', nTake - nDone);
            const size_t nEnd =
                lpLf ? static_cast<size_t>(static_cast<const char*>(lpLf) - lpData) + 1 : nTake;
            if (!convert(lpData + nDone, nEnd - nDone))
                break;
            appendCodePoints(wide_, lpOut);
            nDone = nEnd;
        }
        size_t nGood = 0;
        for (size_t k = 1; nDone + k <= nTake && k <= nGood + 8; ++k)
            if (convert(lpData + nDone, k))
                nGood = k;
        if (nGood > 0 && convert(lpData + nDone, nGood))
            appendCodePoints(wide_, lpOut);
        *lpbInvalid = true;
        return nDone + nGood;
    }

  private:
    bool convert(const char* lpData, size_t n) {
        wide_.clear();
        if (n == 0)
            return true;
        const int nIn = static_cast<int>(n);
        const int nWide = MultiByteToWideChar(uCodePage_, dwFlags_, lpData, nIn, nullptr, 0);
        if (nWide <= 0)
            return false;
        wide_.resize(static_cast<size_t>(nWide));
        return MultiByteToWideChar(uCodePage_, dwFlags_, lpData, nIn, wide_.data(), nWide) == nWide;
    }

    unsigned uCodePage_;
    DWORD dwFlags_ = MB_ERR_INVALID_CHARS;
    std::vector<WCHAR> wide_;
};

class CodePageEncoder : public PlatformEncoder {
  public:
    explicit CodePageEncoder(unsigned uCodePage) : uCodePage_(uCodePage), check_(uCodePage) {
        // The strictest form the page takes: no best fit, a report of each
        // character that has no place; else the result is decoded again and
        // compared.
        const WCHAR a = L'a';
        BOOL bUsed = FALSE;
        if (WideCharToMultiByte(uCodePage_, dwFlags_, &a, 1, nullptr, 0, nullptr, &bUsed) > 0)
            return;
        dwFlags_ = 0;
        if (WideCharToMultiByte(uCodePage_, dwFlags_, &a, 1, nullptr, 0, nullptr, &bUsed) > 0)
            return;
        bReportsDefault_ = false;
    }

    size_t encode(const char32_t* lpText, size_t n, std::string* lpOut) override {
        if (n > 0 && convert(lpText, n, lpOut))
            return n;
        for (size_t i = 0; i < n; ++i)
            if (!convert(lpText + i, 1, lpOut))
                return i;
        return n;
    }

    void finish(std::string*) override {}

  private:
    bool convert(const char32_t* lpText, size_t n, std::string* lpOut) {
        wide_.clear();
        for (size_t i = 0; i < n; ++i) {
            const char32_t c = lpText[i];
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                return false;
            appendUtf16(c, &wide_);
        }
        const int nWide = static_cast<int>(wide_.size());
        BOOL bUsed = FALSE;
        BOOL* lpbUsed = bReportsDefault_ ? &bUsed : nullptr;
        const int nOut = WideCharToMultiByte(uCodePage_, dwFlags_, wide_.data(), nWide, nullptr, 0,
                                             nullptr, lpbUsed);
        if (nOut <= 0 || bUsed)
            return false;
        bytes_.resize(static_cast<size_t>(nOut));
        WideCharToMultiByte(uCodePage_, dwFlags_, wide_.data(), nWide, bytes_.data(), nOut, nullptr,
                            lpbUsed);
        if (!bReportsDefault_) {
            std::u32string back;
            bool bInvalid = false;
            const size_t nUsed =
                check_.decode(bytes_.data(), bytes_.size(), true, &back, &bInvalid);
            if (bInvalid || nUsed != bytes_.size() || back != std::u32string(lpText, n))
                return false;
        }
        lpOut->append(bytes_);
        return true;
    }

    unsigned uCodePage_;
    DWORD dwFlags_ = WC_NO_BEST_FIT_CHARS;
    bool bReportsDefault_ = true;
    CodePageDecoder check_;
    std::vector<WCHAR> wide_;
    std::string bytes_;
};

} // namespace

std::unique_ptr<PlatformDecoder> platformDecoder(const std::string& name) {
    const unsigned u = pageOf(name);
    if (u == 0)
        return nullptr;
    return std::make_unique<CodePageDecoder>(u);
}

std::unique_ptr<PlatformEncoder> platformEncoder(const std::string& name) {
    const unsigned u = pageOf(name);
    if (u == 0)
        return nullptr;
    return std::make_unique<CodePageEncoder>(u);
}

const char* platformEncodingListHint() {
    return "every code page the system converts, by number (cpNNN) or name; 'reg query "
           "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage' lists their numbers";
}
