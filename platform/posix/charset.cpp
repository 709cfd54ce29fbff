// charset.cpp - the encodings iconv knows, by name.
#include "platform/charset.h"

#include "platform/charset_names.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <string>
#include <vector>

namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// A name is handed to iconv as it is, or as the name of the Windows code
// page it stands for ("cp54936"). A name with a '/' would carry iconv's
// options (//IGNORE drops what it cannot convert): no encoding has one.
iconv_t openIconv(const std::string& name, const char* lpszTo, const char* lpszFrom, bool bToName) {
    if (name.empty() || name.find('/') != std::string::npos || name.find(',') != std::string::npos)
        return kNoIconv;
    std::vector<std::string> tries{name};
    for (unsigned u : charsetCodePages(name)) {
        tries.push_back("CP" + std::to_string(u));
        if (const std::string n = charsetIconvName(u); !n.empty())
            tries.push_back(n);
    }
    for (const std::string& t : tries) {
        const iconv_t cd =
            bToName ? iconv_open(t.c_str(), lpszFrom) : iconv_open(lpszTo, t.c_str());
        if (cd != kNoIconv)
            return cd;
    }
    return kNoIconv;
}

constexpr const char* kUnits = "UTF-32LE";

char32_t unitAt(const unsigned char* p) {
    return static_cast<char32_t>(p[0]) | static_cast<char32_t>(p[1]) << 8 |
           static_cast<char32_t>(p[2]) << 16 | static_cast<char32_t>(p[3]) << 24;
}

class IconvDecoder : public PlatformDecoder {
  public:
    explicit IconvDecoder(iconv_t cd) : cd_(cd) {}
    ~IconvDecoder() override { iconv_close(cd_); }

    size_t decode(const char* lpData, size_t n, bool bLast, std::u32string* lpOut,
                  bool* lpbInvalid) override {
        *lpbInvalid = false;
        char* lpIn = const_cast<char*>(lpData);
        size_t nLeft = n;
        while (nLeft > 0) {
            char* lpUnits = reinterpret_cast<char*>(units_);
            size_t nRoom = sizeof units_;
            const size_t r = iconv(cd_, &lpIn, &nLeft, &lpUnits, &nRoom);
            const int nErr = errno;
            append(sizeof units_ - nRoom, lpOut);
            if (r != static_cast<size_t>(-1))
                continue;
            if (nErr == E2BIG)
                continue;
            // EINVAL: a character cut off at the end; EILSEQ: no character.
            *lpbInvalid = nErr != EINVAL || bLast;
            break;
        }
        return n - nLeft;
    }

  private:
    void append(size_t nBytes, std::u32string* lpOut) const {
        const auto* p = reinterpret_cast<const unsigned char*>(units_);
        for (size_t i = 0; i + 4 <= nBytes; i += 4)
            lpOut->push_back(unitAt(p + i));
    }

    iconv_t cd_;
    char32_t units_[4096];
};

class IconvEncoder : public PlatformEncoder {
  public:
    explicit IconvEncoder(iconv_t cd) : cd_(cd) {}
    ~IconvEncoder() override { iconv_close(cd_); }

    size_t encode(const char32_t* lpText, size_t n, std::string* lpOut) override {
        size_t nDone = 0;
        while (nDone < n) {
            const size_t nTake = std::min<size_t>(n - nDone, kChunk);
            unsigned char in[4 * kChunk];
            for (size_t i = 0; i < nTake; ++i)
                for (size_t k = 0; k < 4; ++k)
                    in[4 * i + k] = static_cast<unsigned char>(lpText[nDone + i] >> (8 * k));
            char* lpIn = reinterpret_cast<char*>(in);
            size_t nLeft = 4 * nTake;
            bool bStopped = false;
            while (nLeft > 0 && !bStopped) {
                char* lpBytes = bytes_;
                size_t nRoom = sizeof bytes_;
                const size_t r = iconv(cd_, &lpIn, &nLeft, &lpBytes, &nRoom);
                const int nErr = errno;
                lpOut->append(bytes_, sizeof bytes_ - nRoom);
                bStopped = r == static_cast<size_t>(-1) && nErr != E2BIG;
            }
            nDone += nTake - nLeft / 4;
            if (bStopped)
                return nDone;
        }
        return n;
    }

    void finish(std::string* lpOut) override {
        char* lpBytes = bytes_;
        size_t nRoom = sizeof bytes_;
        iconv(cd_, nullptr, nullptr, &lpBytes, &nRoom);
        lpOut->append(bytes_, sizeof bytes_ - nRoom);
    }

  private:
    static constexpr size_t kChunk = 1024;
    iconv_t cd_;
    char bytes_[16384];
};

} // namespace

std::unique_ptr<PlatformDecoder> platformDecoder(const std::string& name) {
    const iconv_t cd = openIconv(name, kUnits, nullptr, false);
    if (cd == kNoIconv)
        return nullptr;
    return std::make_unique<IconvDecoder>(cd);
}

std::unique_ptr<PlatformEncoder> platformEncoder(const std::string& name) {
    const iconv_t cd = openIconv(name, nullptr, kUnits, true);
    if (cd == kNoIconv)
        return nullptr;
    return std::make_unique<IconvEncoder>(cd);
}

const char* platformEncodingListHint() {
    return "every name 'iconv -l' lists";
}
