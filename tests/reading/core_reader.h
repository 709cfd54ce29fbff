// core_reader.h - the reading core driven directly, as a library: a file
// held in memory as the stream's source, and sinks that collect what the
// row loop hands over. Every quick cut is traced (READING_TRACE_QUICK), so
// that a test can tell which bytes the quick path took.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TextStream;
uint32_t tsPosOf(const TextStream& s, const uint8_t* p);

// The file offsets of the field and line ends the quick path took since
// the last clearQuickCuts.
const std::vector<uint32_t>& quickCuts();
void clearQuickCuts();
void noteQuickCut(uint32_t lPos);

#define READING_TRACE_QUICK(s, p) ::noteQuickCut(tsPosOf(s, p))
#include "delimfae/reading/rowloop.h"

// What the row loop handed over, by either kind of sink.
struct CoreResult {
    std::vector<std::string> rows; // rows with data: "1=red|3=blue"
    std::vector<uint32_t> rowEnds; // where every row ended (lNextPos), with data or without
    uint32_t nPassed = 0;          // rowPassedOver
    uint32_t nBlanks = 0;          // blanksDropped
    uint32_t nMaxFields = 0;
    bool bTextsTerminated = true; // every stored text was followed by a zero
};

// Reads the whole of bytes in comma mode (else tab mode) with a field sink
// (bWholeRows false) or a whole-row sink; the rows text only with the
// field sink.
CoreResult readCore(const std::string& bytes, bool bComma, bool bWholeRows);

// The same with a span sink, whose texts are stored from the spans (and
// the general rules' texts) into a field store of its own after each
// call, as the pipelined record pass stores them.
CoreResult readCoreSpans(const std::string& bytes, bool bComma);

// Every field boundary inside a row, where a reading can be taken over:
// the offset after the field and whether the row's fields so far held
// text. bytes fit one stream buffer.
struct FieldBoundary {
    uint32_t lPos;
    bool bRowHasText;
};
std::vector<FieldBoundary> fieldBoundaries(const std::string& bytes, bool bComma);

// Reads bytes with the field sink up to the boundary b, then takes the
// reading over there in a stream of its own (tsTakeBlock, readRowsOn), as
// a reading taken over by another thread goes on; the rows of both parts.
CoreResult readCoreTakenOver(const std::string& bytes, bool bComma, const FieldBoundary& b);

// Whole rows, the first nLent bytes read where they stand (tsLendBytes)
// and the rest refilled from the file.
CoreResult readCoreLent(const std::string& bytes, bool bComma, uint32_t nLent);
