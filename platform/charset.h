// charset.h - text in the encodings the system converts beyond the code
// pages the Win32 subset offers: on Linux every encoding iconv knows, by
// its names (gb18030, euc-jp, utf-7, iso-2022-jp, ...); on Windows every
// code page the system converts, by number (cp54936, 20932) or by one of
// its names. Text moves as Unicode code points.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class PlatformDecoder {
  public:
    virtual ~PlatformDecoder() = default;
    // Appends to *lpOut the code points of the characters at the start of
    // [lpData, lpData + n) and returns the bytes taken. It stops before a
    // character cut off at the end, unless bLast, when that is invalid too,
    // and at bytes that are no character, setting *lpbInvalid. It may take
    // no bytes at all until more follow (a stateful encoding is converted a
    // line at a time where the system keeps no state between calls).
    virtual size_t decode(const char* lpData, size_t n, bool bLast, std::u32string* lpOut,
                          bool* lpbInvalid) = 0;
};

class PlatformEncoder {
  public:
    virtual ~PlatformEncoder() = default;
    // Appends the bytes of [lpText, lpText + n) to *lpOut; returns how many
    // code points it took, fewer when lpText[result] has no place in the
    // encoding.
    virtual size_t encode(const char32_t* lpText, size_t n, std::string* lpOut) = 0;
    // Appends what brings a stateful encoding back to its first state.
    virtual void finish(std::string* lpOut) = 0;
};

// Null when the system converts no encoding of that name.
std::unique_ptr<PlatformDecoder> platformDecoder(const std::string& name);
std::unique_ptr<PlatformEncoder> platformEncoder(const std::string& name);

// The text that tells a person where the names of the encodings the
// system converts are listed.
const char* platformEncodingListHint();
