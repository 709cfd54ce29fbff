// readrules.h - the reading core: how a delimited file is cut into fields,
// rows and the end of the file. This folder is a library of its own; the
// engine's passes (records, the field map, the row of names, skipping rows
// by number) and the sepatext command link the same objects, and nothing
// outside it decides where a field or a row ends. It reaches its file only
// through the stream's StreamIo and reports a want of memory only through
// the field store's GrowCheck, both supplied by its owner.
//
// What belongs together, and what must change together:
//
//   bytes.h          The bytes the rules look at, their classes, the rules
//                    of each delimiter mode, and the line ends as messages
//                    count them.
//   tokstate.h       The tokenizer's memory of its last call.
//   textstream.h     The byte source: a buffer refilled from the file,
//                    characters handed out one at a time.
//   tokenizer.cpp    The general path and the definition of every rule
//                    (generalField): blanks before a field in comma mode,
//                    the opening quote, doubled quotes, the closing quote,
//                    the line ends and their pairs (CR LF, LF CR), the end
//                    of the file and the DOS end-of-file mark. Byte by byte
//                    through the stream; the only path for a code page with
//                    lead bytes, for fields that cross a refill, that would
//                    grow the field buffer or that meet the end of the file.
//   blockscan.h      The one block scanner, in its SSE2 and AVX2 forms
//   scanner_body.h   (one template): the bit masks of a 32-byte window (the
//                    delimiter, CR and LF, the quote, the blank), and
//                    FieldStructure, which works out from them where whole
//                    rows' fields end and which bytes are text, the quote
//                    state carried from window to window by a prefix XOR of
//                    the quote mask; it flags as odd every byte where the
//                    plain shapes stop (a quote that does not open a field,
//                    text after a closing quote, a blank before a field in
//                    comma mode).
//   rowloop_body.h   The one row loop: field by field from the stop and quote
//                    masks (quickFields: an unquoted field runs to the next
//                    field end; a quoted one to a closing quote right before
//                    one), or row by row from FieldStructure (quickRows), each
//                    handed to a sink (sinks.h). It hands over to
//                    generalField at the start of the field (for whole-row
//                    sinks, the row) that does not have one of those shapes
//                    or does not end inside the scanned windows.
//
// A changed rule is written in generalField. The quick path must then
// follow it in both shapes (quickFields, and FieldStructure with
// quickRows), or stop at every byte sequence the change touches (a hand-over
// in quickFields, an odd byte in FieldStructure) so that the general path
// takes it.
//
// The proof: one table of cases (tests/common/read_cases.h) runs through
// the engine's exports and through this library directly, each case alone
// and behind prefixes that put it at every offset of a window with room
// for the quick path after it; the library's own tests show that the quick
// path cuts every case that has a quick shape and give the scanner's bits
// on SSE2 and AVX2. The reference reader (tests/engine/reference_reader_test
// .cpp, a byte-at-a-time reader written from the rules) runs on generated
// files whose fields fall at every offset of the windows and the refill
// point. The engine's reading tests run on three builds of the module: the
// module as shipped, one whose reading takes the general rules for every
// field, and one whose scanner is held to SSE2; the fuzz targets switch to
// the general rules with forceGeneralReadingRules. Where the reference
// reader and the rule disagree, change the reference reader too.
#pragma once

#include "delimfae/reading/bytes.h"
#include "delimfae/reading/tokstate.h"
