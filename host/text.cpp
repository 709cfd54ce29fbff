// text.cpp - conversions through UTF-16 with the platform's code pages.
#include "host/text.h"

#include "platform/win32.h"

#include <vector>

namespace {

bool isAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// The first call, without a buffer, only returns the length needed; the second fills a buffer of
// that size. The input length is passed explicitly, so text needs no terminating zero and none is
// added.
std::vector<WCHAR> widen(std::string_view text, unsigned uCodePage) {
    const int nIn = static_cast<int>(text.size());
    const int nWide = MultiByteToWideChar(uCodePage, 0, text.data(), nIn, nullptr, 0);
    if (nWide <= 0)
        return {};
    std::vector<WCHAR> wide(static_cast<size_t>(nWide));
    MultiByteToWideChar(uCodePage, 0, text.data(), nIn, wide.data(), nWide);
    return wide;
}

// Measures and then fills, as widen does. The size can grow on the way: the code page 850 byte
// 0x82 is one UTF-16 unit but two bytes in UTF-8, 0xC3 0xA9.
std::string narrow(const std::vector<WCHAR>& wide, unsigned uCodePage) {
    const int nWide = static_cast<int>(wide.size());
    const int nOut =
        WideCharToMultiByte(uCodePage, 0, wide.data(), nWide, nullptr, 0, nullptr, nullptr);
    if (nOut <= 0)
        return {};
    std::string out(static_cast<size_t>(nOut), '\0');
    WideCharToMultiByte(uCodePage, 0, wide.data(), nWide, out.data(), nOut, nullptr, nullptr);
    return out;
}

} // namespace

std::string toUtf8(std::string_view text, unsigned uCodePage) {
    // ASCII is the same in every code page the engine meets.
    if (isAscii(text))
        return std::string(text);
    return narrow(widen(text, uCodePage), CP_UTF8);
}
