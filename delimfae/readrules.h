// readrules.h - the reading core: how a delimited file is cut into fields,
// rows and the end of the file.
//
// What belongs together, and what must change together:
//
//   tokenizer.cpp    The general path and the definition of every rule
//                    (generalField): blanks before a field in comma mode,
//                    the opening quote, doubled quotes, the closing quote,
//                    the line ends and their pairs (CR LF, LF CR), the end
//                    of the file and the DOS end-of-file mark. Byte by byte
//                    through the stream; the only path for a code page with
//                    lead bytes, for fields that cross a refill, that would
//                    grow the field buffer or that meet the end of the file.
//   blockscan.h      The one block scanner: 16-byte SSE2 blocks (or one
//                    32-byte AVX2 block, cpu.h and rowloop.h) classified into
//                    the bit masks of a 32-byte window: the delimiter, CR and
//                    LF, the quote, the blank. FieldStructure works out from
//                    them where whole rows' fields end and which bytes are
//                    text, the quote state carried from window to window by a
//                    prefix XOR of the quote mask; it flags as odd every byte
//                    where the plain shapes stop (a quote that does not open
//                    a field, text after a closing quote, a blank before a
//                    field in comma mode).
//   rowloop_body.h   The one row loop: field by field from the stop and quote
//                    masks (quickFields: an unquoted field runs to the next
//                    field end; a quoted one to a closing quote right before
//                    one), or row by row from FieldStructure (quickRows), each
//                    handed to a sink chosen at compile time (rowloop.h). It
//                    hands over to generalField at the start of the field
//                    (for whole-row sinks, the row) that does not have one of
//                    those shapes or does not end inside the scanned windows.
//
// A changed rule is written in generalField. The quick path must then
// follow it in both shapes (quickFields, and FieldStructure with
// quickRows), or stop at every byte sequence the change touches (a hand-over
// in quickFields, an odd byte in FieldStructure) so that the general path
// takes it. The proof: tests/engine/tokenizer_test.cpp (the table of cases) and
// reference_reader_test.cpp (a byte-at-a-time reader written from the
// rules, on generated files whose fields fall at every offset of the
// windows and the refill point) run on three builds of the module: the
// module as shipped, one whose reading takes the general rules for every
// field, and one whose scanner is held to SSE2; the fuzz target can switch
// to the general rules with forceGeneralReadingRules. Where the reference
// reader and the rule disagree, change the reference reader too.
#pragma once

#include "delimfae/textstream.h"
#include "sepatext/faehost.h"

#include <cstdint>

namespace reading {

inline constexpr uint8_t TAB = '\t';
inline constexpr uint8_t LF = '\n';
inline constexpr uint8_t CR = '\r';
inline constexpr uint8_t BLANK = ' ';
inline constexpr uint8_t QUOTE = '"';
inline constexpr uint8_t COMMA = ',';
// The DOS end-of-file mark.
inline constexpr uint8_t DOS_EOF = 26;

// The largest field number a FieldValue or FieldInfo can carry.
inline constexpr uint32_t MAX_FIELD_NUM = INT16_MAX;

// What the delimiter mode decides.
struct Rules {
    bool commaMode;    // blanks before a field are dropped
    uint8_t delim;     // TAB or COMMA
    uint8_t plainStop; // CC_* classes that end an unquoted run of bytes
};

inline constexpr Rules kTabRules = {false, TAB, CC_LEAD | CC_LINE | CC_TAB};
inline constexpr Rules kCommaRules = {true, COMMA, CC_LEAD | CC_LINE | CC_COMMA};

// The other half of a CR LF or LF CR pair.
constexpr uint8_t pairOf(uint8_t lineEnd) {
    return lineEnd == CR ? LF : CR;
}

// The tokenizer's memory of its last call, kept in the stream.

// The field just cut ended its line: the next call answers END_OF_RECORD
// without reading.
inline bool lineEndPending(const TextStream& s) {
    return s.lLastTerm == CR && s.wLastStatus == 0;
}
// The last call ended a record: the next field starts a row.
inline bool atRecordStart(const TextStream& s) {
    return s.wLastStatus == END_OF_RECORD;
}
// A field begun now is the first of its line: after a record's end, or
// before the first field since the stream was opened or rewound.
inline bool fieldStartsLine(const TextStream& s) {
    return atRecordStart(s) || s.lLastTerm == 0;
}

inline int16_t endRecord(TextStream& s) {
    s.wLastStatus = END_OF_RECORD;
    return END_OF_RECORD;
}

} // namespace reading

// The reading switches (readswitches.h). Modules built for the tests start
// with one of them set; the fuzz targets set them through these functions.
extern "C" {
// Every field by the general rules, the quick path left unused.
void forceGeneralReadingRules(bool bForce);
// The block scanner held to SSE2 even where the processor offers AVX2.
void forceSse2Scanner(bool bForce);
}
