// recognition.h - deciding from a file's first 32000 bytes whether it is
// comma-separated, tab-separated or plain-line text.
#pragma once

#include "sepatext/faehost.h"

#include <cstdint>

// Bytes of a file examined at most.
constexpr uint32_t SNIFF_SAMPLE_SIZE = 32000;

// Opens the file through curContext's stream, reads the sample, closes the
// file and answers FAE_FORMAT_CSV, FAE_FORMAT_TSV, FAE_FORMAT_UNTX or 0.
uint32_t sniffFormat(FaeInstance* lpInst, const FileSpec& fileSpec);

// 1 when the first lLen bytes qualify for the delimiter and quote character
// (0 meaning none), else 0. The look-ahead after a quote or a CR may read
// one byte past lLen.
int scanSample(const uint8_t* lpBytes, int32_t lLen, int iDelim, int iQuote);
