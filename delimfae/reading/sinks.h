// sinks.h - what the row loop (rowloop.h) hands its results to: a sink,
// chosen at compile time. Every pass of the engine (records, the field map,
// the row of names, skipping rows, the record index) and every reading of
// a host is one sink; the rules that cut fields and rows are the row
// loop's alone. Sinks of both kinds are named in one pattern: the rows
// with data end in rowEnd, the rows without data in rowPassedOver, and
// blanksDropped says where comma mode dropped blanks before a field, so
// that any pass can count what the rules dropped.
//
// A field sink takes every field of every row:
//   static constexpr bool kWholeRows = false;
//   static constexpr bool kStoresText; // the fields' text is wanted
//   void field(const char* lpText, uint32_t lLen);
//       The next field of the row, lLen bytes, empty ones included. With
//       kStoresText its text stands zero-terminated at lpText, the start of
//       the field store, until the next field; otherwise only lLen is true.
//   bool rowEnd(uint32_t lNextPos);
//       A row with data (a field with text) ended; lNextPos is the file
//       offset of the next row's first byte. False stops the loop after it.
//   bool rowPassedOver(uint32_t lNextPos);
//       A row without data (an empty line, a row of empty fields) ended.
//   void blanksDropped();
//       Comma mode dropped blanks before the field that comes next (or
//       before the end of the file, where no field follows them).
//
// A whole-row sink takes each row's measure only, which lets the loop cut
// whole rows from the scanner's masks without looking at their fields:
//   static constexpr bool kWholeRows = true;
//   static constexpr bool kStoresText = false;
//   bool rowEnd(uint32_t lFields, uint32_t lNextPos);
//   bool rowPassedOver(uint32_t lFields, uint32_t lNextPos);
//       A row of lFields fields ended, with data or without.
//   void blanksDropped();
//
// A span sink is a field sink that takes the fields the quick path cuts
// where they stand in the stream's buffer, so that their texts can be
// stored later and elsewhere (by another thread, into another field store);
// the quick path takes the same fields as for a storing sink:
//   static constexpr bool kWholeRows = false;
//   static constexpr bool kStoresText = true;
//   static constexpr bool kRawSpans = true;
//   void fieldSpan(const uint8_t* lpRaw, uint32_t lRaw, bool bUndouble,
//                  const uint8_t* lpNext);
//       The next field of the row, cut by the quick path: its text is the
//       lRaw bytes at lpRaw in the stream's buffer, each doubled quote among
//       them standing for one when bUndouble (storeText, storeUndoubled);
//       lpNext is the byte after its delimiter or line end. The bytes stay
//       until the stream refills.
//   void field(const char* lpText, uint32_t lLen);
//       The next field, cut by the general rules: its text stands in the
//       field store, and the stream stands right after the field (and the
//       line end that ended it).
//   rowEnd, rowPassedOver and blanksDropped as for a field sink.
//
// A sink never touches the stream (a span sink only reads where it stands);
// its calls may fail the running call (an engine's sink unwinds through the
// checks, a host's throws).
#pragma once

#include <concepts>
#include <cstdint>

namespace reading {

template <class S>
concept FieldSink = !S::kWholeRows && requires(S & s, const char* lpText, uint32_t n) {
    { S::kStoresText } -> std::convertible_to<bool>;
    s.field(lpText, n);
    { s.rowEnd(n) } -> std::same_as<bool>;
    { s.rowPassedOver(n) } -> std::same_as<bool>;
    s.blanksDropped();
};

template <class S>
concept WholeRowSink = S::kWholeRows && !S::kStoresText && requires(S & s, uint32_t n) {
    { s.rowEnd(n, n) } -> std::same_as<bool>;
    { s.rowPassedOver(n, n) } -> std::same_as<bool>;
    s.blanksDropped();
};

// True for a span sink (kRawSpans); false for any sink that does not say.
template <class S> inline constexpr bool takesRawSpans = requires {
    requires S::kRawSpans;
};

template <class S>
concept SpanSink = FieldSink<S> && S::kStoresText && takesRawSpans<S> &&
    requires(S& s, const uint8_t* p, uint32_t n, bool b) {
    s.fieldSpan(p, n, b, p);
};

template <class S>
concept RowLoopSink = FieldSink<S> || WholeRowSink<S>;

// A whole-row sink that stops the reading after the next row: whether a
// row was read, whether it held data, and the position after it.
struct OneRow {
    static constexpr bool kStoresText = false;
    static constexpr bool kWholeRows = true;
    bool bSeen = false;
    bool bText = false;
    uint32_t lNextPos = 0;
    bool rowEnd(uint32_t, uint32_t lRowEnd) {
        bText = true;
        return seen(lRowEnd);
    }
    bool rowPassedOver(uint32_t, uint32_t lRowEnd) { return seen(lRowEnd); }
    void blanksDropped() {}
    bool seen(uint32_t lRowEnd) {
        bSeen = true;
        lNextPos = lRowEnd;
        return false;
    }
};
static_assert(WholeRowSink<OneRow>);

} // namespace reading
