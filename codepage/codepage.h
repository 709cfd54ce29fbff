// codepage.h - code-page conversion of short texts (field names).
//
// Code pages are 16-bit values: a Windows code-page number, or one of the
// tokens CPTOKEN_DOS (850), CPTOKEN_WINDOWS (1252), CPTOKEN_LAST (the code
// pages of the previous conversion), CPTOKEN_SAME (the source's, as a
// destination) and CPTOKEN_DEFAULT (1252).
#pragma once

#include "sepatext/faehost.h"

#include <cstdint>

// Converts srcLen bytes; *lpDstLen is the destination's size in, the
// result's length out; *lpDstCodePage the destination code page or token
// in, the resolved one out (1 after a 7-bit copy). Returns 0,
// BUFFER_TOO_SMALL or CONVERSION_FAILED.
int16_t convertCodePage(const char* lpSrc, uint32_t lSrcLen, int16_t wSrcCodePage, char* lpDst,
                        uint32_t* lpDstLen, int16_t* lpDstCodePage);

bool isValidCodePage(int16_t wCodePage);
int16_t convertViaUnicode(const char* lpSrc, uint32_t lSrcLen, int16_t wSrcCodePage, char* lpDst,
                          uint32_t* lpDstLen, int16_t* lpDstCodePage);
void copySevenBit(const char* lpSrc, char* lpDst, uint32_t lCount);
