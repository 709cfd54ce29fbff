// codepage.h - code-page conversion of short texts (field names).
//
// Code pages are 16-bit values: a Windows code-page number, or one of the
// tokens CPTOKEN_DOS (850), CPTOKEN_WINDOWS (1252), CPTOKEN_LAST (the code
// pages of the previous conversion), CPTOKEN_SAME (the source's, as a
// destination) and CPTOKEN_DEFAULT (1252).
#pragma once

#include "lib/ktsync/expbuff.h"
#include "sepatext/faehost.h"

#include <cstdint>

// The code pages the tokens stand for. Only conversions change the two
// "last" values: each sets them to its resolved source and destination.
extern int16_t wWinCodePage;
extern int16_t wDosCodePage;
extern int16_t wLastSrcCodePage;
extern int16_t wLastDstCodePage;
extern int16_t wDefaultSrcCodePage;
extern int16_t wDefaultDstCodePage;

// Holds the UTF-16 form of the text during a conversion; made by the first
// conversion that needs it and kept, only growing, while the module is
// loaded.
extern GrowBuffer convBuf;

// Equal code pages copy at most this many bytes.
constexpr uint32_t CP_COPY_MAX = 0x3FFFE;

// Converts srcLen bytes; *lpDstLen is the destination's size in, the
// result's length out; *lpDstCodePage the destination code page or token
// in, the resolved one out (1 after a 7-bit copy). Returns 0,
// BUFFER_TOO_SMALL, CONVERSION_FAILED, or memFullErr when the memory for
// the work buffer or for looking at a code page cannot be had (a code page
// is then not taken for an unknown one); after a failure *lpDstLen is 0.
int16_t convertCodePage(const char* lpSrc, uint32_t lSrcLen, int16_t wSrcCodePage, char* lpDst,
                        uint32_t* lpDstLen, int16_t* lpDstCodePage);

bool isValidCodePage(int16_t wCodePage);
int16_t convertViaUnicode(const char* lpSrc, uint32_t lSrcLen, int16_t wSrcCodePage, char* lpDst,
                          uint32_t* lpDstLen, int16_t* lpDstCodePage);
void copySevenBit(const char* lpSrc, char* lpDst, uint32_t lCount);
