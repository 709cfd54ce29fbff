// codepage.cpp - code-page conversion: a plain copy between equal code
// pages, the platform's conversion through UTF-16 between code pages it
// knows, and otherwise a 7-bit copy.
#include "codepage/codepage.h"

#include "platform/win32.h"

#include <algorithm>
#include <climits>
#include <cstring>

int16_t wWinCodePage = 1252;
int16_t wDosCodePage = 850;
int16_t wLastSrcCodePage = 1252;
int16_t wLastDstCodePage = 1252;
int16_t wDefaultSrcCodePage = 1252;
int16_t wDefaultDstCodePage = 1252;

GrowBuffer convBuf = {};

namespace {

constexpr char SEVEN_BIT_STANDIN = '%';
constexpr int16_t CP_SEVEN_BIT = 1;

int16_t resolveSource(int16_t wCodePage) {
    switch (wCodePage) {
    case CPTOKEN_DOS:
        return wDosCodePage;
    case CPTOKEN_WINDOWS:
        return wWinCodePage;
    case CPTOKEN_LAST:
        return wLastSrcCodePage;
    case CPTOKEN_DEFAULT:
        return wDefaultSrcCodePage;
    default:
        return wCodePage; // CPTOKEN_SAME included: no code page as a source
    }
}

int16_t resolveDestination(int16_t wCodePage, int16_t wResolvedSource) {
    switch (wCodePage) {
    case CPTOKEN_DOS:
        return wDosCodePage;
    case CPTOKEN_WINDOWS:
        return wWinCodePage;
    case CPTOKEN_LAST:
        return wLastDstCodePage;
    case CPTOKEN_SAME:
        return wResolvedSource;
    case CPTOKEN_DEFAULT:
        return wDefaultDstCodePage;
    default:
        return wCodePage;
    }
}

// The platform's code-page number: the 16-bit value widened with its sign.
UINT platformCodePage(int16_t wCodePage) {
    return static_cast<UINT>(int32_t{wCodePage});
}

bool isMemoryError(DWORD dwError) {
    return dwError == ERROR_NOT_ENOUGH_MEMORY || dwError == ERROR_OUTOFMEMORY;
}

// A want of memory is no conversion failure: it answers memFullErr.
int16_t conversionFailed(uint32_t* lpDstLen, DWORD dwError) {
    *lpDstLen = 0;
    if (isMemoryError(dwError))
        return memFullErr;
    return dwError == ERROR_INSUFFICIENT_BUFFER ? BUFFER_TOO_SMALL : CONVERSION_FAILED;
}

// Whether the platform knows the code page; false with the memory error in
// *lpbNoMemory when it could not look for want of memory.
bool knowsCodePage(int16_t wCodePage, bool* lpbNoMemory) {
    if (isValidCodePage(wCodePage))
        return true;
    *lpbNoMemory = *lpbNoMemory || isMemoryError(GetLastError());
    return false;
}

} // namespace

bool isValidCodePage(int16_t wCodePage) {
    CPINFO info;
    return GetCPInfo(platformCodePage(wCodePage), &info) != FALSE;
}

void copySevenBit(const char* lpSrc, char* lpDst, uint32_t lCount) {
    for (uint32_t i = 0; i < lCount; ++i) {
        const auto b = static_cast<unsigned char>(lpSrc[i]);
        lpDst[i] = b < 0x80 ? static_cast<char>(b) : SEVEN_BIT_STANDIN;
    }
}

int16_t convertViaUnicode(const char* lpSrc, uint32_t lSrcLen, int16_t wSrcCodePage, char* lpDst,
                          uint32_t* lpDstLen, int16_t* lpDstCodePage) {
    // Nothing converts to nothing; the platform would take an empty source
    // for an invalid parameter.
    if (lSrcLen == 0) {
        *lpDstLen = 0;
        return 0;
    }
    // The platform counts in int: a longer text does not fit its calls.
    if (lSrcLen > INT_MAX / 2)
        return conversionFailed(lpDstLen, ERROR_INVALID_PARAMETER);
    gbreserve(&convBuf, lSrcLen * 2);
    // Without a work buffer there is nowhere to convert into.
    if (!convBuf.hBlock)
        return conversionFailed(lpDstLen, ERROR_NOT_ENOUGH_MEMORY);
    auto* lpWide = reinterpret_cast<LPWSTR>(convBuf.lpData);
    const int nUnits =
        MultiByteToWideChar(platformCodePage(wSrcCodePage), 0, lpSrc, static_cast<int>(lSrcLen),
                            lpWide, static_cast<int>(convBuf.lCapacity / 2));
    if (nUnits == 0 && GetLastError() != 0)
        return conversionFailed(lpDstLen, GetLastError());
    // A size of 0 would ask the platform for the size needed instead of
    // converting: no room is too small for any text.
    if (*lpDstLen == 0)
        return conversionFailed(lpDstLen, ERROR_INSUFFICIENT_BUFFER);
    const int nDstSize = static_cast<int>(std::min<uint32_t>(*lpDstLen, INT_MAX));
    const int nBytes = WideCharToMultiByte(platformCodePage(*lpDstCodePage), 0, lpWide, nUnits,
                                           lpDst, nDstSize, nullptr, nullptr);
    if (nBytes == 0 && GetLastError() != 0)
        return conversionFailed(lpDstLen, GetLastError());
    *lpDstLen = static_cast<uint32_t>(nBytes);
    return 0;
}

int16_t convertCodePage(const char* lpSrc, uint32_t lSrcLen, int16_t wSrcCodePage, char* lpDst,
                        uint32_t* lpDstLen, int16_t* lpDstCodePage) {
    const int16_t wSrc = resolveSource(wSrcCodePage);
    const int16_t wDst = resolveDestination(*lpDstCodePage, wSrc);
    *lpDstCodePage = wDst;
    wLastSrcCodePage = wSrc;
    wLastDstCodePage = wDst;
    if (wSrc == wDst) {
        const uint32_t n = std::min({lSrcLen, *lpDstLen, CP_COPY_MAX});
        std::memmove(lpDst, lpSrc, n);
        lpDst[n] = 0;
        *lpDstLen = n;
        return 0;
    }
    bool bNoMemory = false;
    const bool bKnown = knowsCodePage(wSrc, &bNoMemory) && knowsCodePage(wDst, &bNoMemory);
    if (bKnown)
        return convertViaUnicode(lpSrc, lSrcLen, wSrc, lpDst, lpDstLen, lpDstCodePage);
    if (bNoMemory)
        return conversionFailed(lpDstLen, ERROR_NOT_ENOUGH_MEMORY);
    const uint32_t n = std::min(lSrcLen, *lpDstLen);
    copySevenBit(lpSrc, lpDst, n);
    *lpDstCodePage = CP_SEVEN_BIT;
    *lpDstLen = n;
    return 0;
}
