// core_reader.cpp - the reading core over a file in memory.
#include "core_reader.h"

#include "lib/ktsync/expbuff.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Grows over all readings until clearQuickCuts; a test that wants the cuts of one reading clears
// it first. There is no lock, so readings run one at a time.
std::vector<uint32_t> g_cuts;

struct MemoryFile {
    const std::string* lpBytes;
};

// Copies the next block into the stream's buffer and gives its length. With 10 bytes in the file,
// a call at 4 gives 6 and a call at 10 gives 0.
uint16_t readBlock(TextStream& s, uint32_t* lpReadPos) {
    const auto* f = static_cast<const MemoryFile*>(s.hFsFile);
    const uint32_t lPos = s.lpRefill ? tsBytePos(s) : s.lReadPos;
    const size_t size = f->lpBytes->size();
    const size_t n = lPos >= size ? 0 : std::min<size_t>(TS_BUFSIZE, size - lPos);
    std::memcpy(s.buffer, f->lpBytes->data() + lPos, n);
    *lpReadPos = lPos;
    return static_cast<uint16_t>(n);
}
// Nothing to do here or in seekTo: readBlock works out its place from the stream at each call, so
// the file keeps no position.
void rewind(TextStream&) {}
void seekTo(TextStream&, uint32_t) {}
const StreamIo kMemoryIo = {readBlock, rewind, seekTo};

void checkGrown(GrowBuffer& buf) {
    if (!buf.hBlock)
        throw std::bad_alloc();
}

// The field sink. row grows to a text such as 1=red|3=blue; n counts the row's fields, empty ones
// too, so the number before each text is its column.
struct Collect {
    static constexpr bool kWholeRows = false;
    static constexpr bool kStoresText = true;
    CoreResult& out;
    std::string row;
    uint32_t n = 0;
    void field(const char* lpText, uint32_t lLen) {
        ++n;
        out.nMaxFields = std::max(out.nMaxFields, n);
        // Looks one byte past the text, which must therefore still lie within the store.
        if (lpText[lLen] != 0)
            out.bTextsTerminated = false;
        if (lLen != 0)
            row += (row.empty() ? "" : "|") + std::to_string(n) + "=" + std::string(lpText, lLen);
    }
    // Stops after each record, as the engine's record pass does.
    bool rowEnd(uint32_t lNextPos) {
        out.rows.push_back(row);
        next(lNextPos);
        return false;
    }
    bool rowPassedOver(uint32_t lNextPos) {
        ++out.nPassed;
        next(lNextPos);
        return true;
    }
    void blanksDropped() { ++out.nBlanks; }
    void next(uint32_t lNextPos) {
        out.rowEnds.push_back(lNextPos);
        row.clear();
        n = 0;
    }
};

// The whole-row sink: it gets a field count instead of texts, and pushes empty strings so that
// rows.size() still counts the rows with data.
struct Measure {
    static constexpr bool kWholeRows = true;
    static constexpr bool kStoresText = false;
    CoreResult& out;
    bool rowEnd(uint32_t lFields, uint32_t lNextPos) {
        out.rows.push_back("");
        return next(lFields, lNextPos);
    }
    bool rowPassedOver(uint32_t lFields, uint32_t lNextPos) {
        ++out.nPassed;
        return next(lFields, lNextPos);
    }
    void blanksDropped() { ++out.nBlanks; }
    // At the third, sixth and every further third row end it returns false, and the caller's loop
    // enters readRows again.
    bool next(uint32_t lFields, uint32_t lNextPos) {
        out.nMaxFields = std::max(out.nMaxFields, lFields);
        out.rowEnds.push_back(lNextPos);
        // Now and then the loop is stopped and entered again, as the
        // engine's passes do.
        return out.rowEnds.size() % 3 != 0;
    }
};

} // namespace

const std::vector<uint32_t>& quickCuts() {
    return g_cuts;
}
void clearQuickCuts() {
    g_cuts.clear();
}
void noteQuickCut(uint32_t lPos) {
    g_cuts.push_back(lPos);
}

CoreResult readCore(const std::string& bytes, bool bComma, bool bWholeRows) {
    auto stream = std::make_unique<TextStream>();
    MemoryFile file{&bytes};
    tsInit(*stream, &kMemoryIo);
    stream->hFsFile = &file;
    reading::FieldStore store{};
    store.checkGrown = checkGrown;
    gbinit(&store.buf, static_cast<int32_t>(TS_BUFSIZE));
    checkGrown(store.buf);
    std::memset(store.buf.lpData, 0, store.buf.lCapacity);
    reading::Reader r{*stream, store, bComma};
    CoreResult out;
    if (bWholeRows) {
        Measure sink{out};
        // A sink that returns false ends readRows early; r, the stream and the sink keep the
        // place, so the next call goes on from there.
        while (reading::readRows(r, sink) != END_OF_FILE) {
        }
    } else {
        Collect sink{out, {}, 0};
        while (reading::readRows(r, sink) != END_OF_FILE) {
        }
    }
    gbrelease(&store.buf);
    return out;
}

namespace {

// A field store of the test's own, as an owner keeps one.
struct OwnStore {
    reading::FieldStore store{};
    OwnStore() {
        store.checkGrown = checkGrown;
        gbinit(&store.buf, static_cast<int32_t>(TS_BUFSIZE));
        checkGrown(store.buf);
        std::memset(store.buf.lpData, 0, store.buf.lCapacity);
    }
    ~OwnStore() { gbrelease(&store.buf); }
    OwnStore(const OwnStore&) = delete;
    OwnStore& operator=(const OwnStore&) = delete;
};

// A stream over the memory file, standing at its top.
struct MemoryStream {
    std::unique_ptr<TextStream> stream = std::make_unique<TextStream>();
    MemoryFile file;
    explicit MemoryStream(const std::string& bytes) : file{&bytes} {
        tsInit(*stream, &kMemoryIo);
        // hFsFile points at this object's own member, so a MemoryStream has to stay where it was
        // made.
        stream->hFsFile = &file;
    }
};

// The span sink: each quick field's span stored into a store of its own,
// as the pipelined record pass stores it, and handed on to Collect; the
// state of Collect noted at every field end inside a row.
struct SpanCollect {
    static constexpr bool kWholeRows = false;
    static constexpr bool kStoresText = true;
    static constexpr bool kRawSpans = true;
    Collect& inner;
    // Apart from the reader's store, so that storing a span here does not overwrite text held
    // there.
    reading::FieldStore& mine;
    const TextStream& s;
    // Both lists are given or both are null: only lpBoundaries is tested, and the two get their
    // entries together, so one index serves both.
    std::vector<std::pair<FieldBoundary, CoreResult>>* lpBoundaries = nullptr;
    std::vector<std::pair<std::string, uint32_t>>* lpRowStates = nullptr;
    bool bRowText = false;
    // The end of the last field, a boundary unless the row ends there: the
    // reading as it stood then.
    bool bPendingBoundary = false;
    FieldBoundary pending{};
    CoreResult pendingOut{};
    std::pair<std::string, uint32_t> pendingRow{};

    void fieldSpan(const uint8_t* lpRaw, uint32_t lRaw, bool bUndouble, const uint8_t* lpNext) {
        uint32_t lLen = lRaw;
        if (bUndouble) {
            // Undoubling can shorten the text, a""b from 4 bytes to 3, so the length is the one
            // storeUndoubled returns.
            lLen = storeUndoubled(mine.buf, mine.tail, lpRaw, lRaw);
        } else {
            uint32_t dirty = mine.tail.lDirty;
            storeText(mine.buf.lpData, dirty, mine.buf.lCapacity, lpRaw, lRaw,
                      s.buffer + TS_BUFSIZE);
            mine.tail.lDirty = dirty;
        }
        took(mine.buf.lpData, lLen, tsPosOf(s, lpNext));
    }
    void field(const char* lpText, uint32_t lLen) { took(lpText, lLen, tsBytePos(s)); }
    void took(const char* lpText, uint32_t lLen, uint32_t lNext) {
        // A further field proves that the one before did not end its row. This has to come before
        // pending is overwritten below.
        noteBoundary();
        inner.field(lpText, lLen);
        bRowText = bRowText || lLen != 0;
        if (lpBoundaries) {
            bPendingBoundary = true;
            // Taken after inner has the field, so that the snapshot includes it and a reading can
            // go on with the next one.
            pending = {lNext, bRowText};
            pendingOut = inner.out;
            pendingRow = {inner.row, inner.n};
        }
    }
    // The field before was not the row's last: its end is a boundary.
    void noteBoundary() {
        if (bPendingBoundary) {
            lpBoundaries->push_back({pending, pendingOut});
            lpRowStates->push_back(pendingRow);
        }
        bPendingBoundary = false;
    }
    bool rowEnd(uint32_t lNextPos) {
        // The last field's end is the row's end, so its snapshot is dropped: the row a,b,c gives
        // two boundaries, after a and after b.
        bPendingBoundary = false;
        bRowText = false;
        return inner.rowEnd(lNextPos);
    }
    bool rowPassedOver(uint32_t lNextPos) {
        bPendingBoundary = false;
        bRowText = false;
        return inner.rowPassedOver(lNextPos);
    }
    void blanksDropped() { inner.blanksDropped(); }
};

// A span reading of bytes, noting the boundaries and the row's state at
// each when asked.
CoreResult spanReading(const std::string& bytes, bool bComma,
                       std::vector<std::pair<FieldBoundary, CoreResult>>* lpBoundaries,
                       std::vector<std::pair<std::string, uint32_t>>* lpRowStates) {
    MemoryStream m(bytes);
    OwnStore store;
    OwnStore mine;
    reading::Reader r{*m.stream, store.store, bComma};
    CoreResult out;
    Collect collect{out, {}, 0};
    SpanCollect sink{collect, mine.store, *m.stream, lpBoundaries, lpRowStates};
    while (reading::readRows(r, sink) != END_OF_FILE) {
    }
    return out;
}

} // namespace

CoreResult readCoreSpans(const std::string& bytes, bool bComma) {
    return spanReading(bytes, bComma, nullptr, nullptr);
}

std::vector<FieldBoundary> fieldBoundaries(const std::string& bytes, bool bComma) {
    std::vector<std::pair<FieldBoundary, CoreResult>> all;
    std::vector<std::pair<std::string, uint32_t>> rowStates;
    spanReading(bytes, bComma, &all, &rowStates);
    std::vector<FieldBoundary> out;
    for (const auto& b : all)
        out.push_back(b.first);
    return out;
}

CoreResult readCoreTakenOver(const std::string& bytes, bool bComma, const FieldBoundary& b) {
    std::vector<std::pair<FieldBoundary, CoreResult>> all;
    std::vector<std::pair<std::string, uint32_t>> rowStates;
    spanReading(bytes, bComma, &all, &rowStates);
    size_t i = 0;
    // b is matched by its offset alone, so it has to come from fieldBoundaries over the same bytes
    // and mode; an unknown offset gives an empty result.
    while (i < all.size() && all[i].first.lPos != b.lPos)
        ++i;
    if (i == all.size())
        return {};
    // The reading so far, then a stream of its own that holds the file's
    // one block and stands after the field, as a reading that took over.
    CoreResult out = all[i].second;
    MemoryStream m(bytes);
    OwnStore store;
    reading::TokenState tok;
    tok.reset();
    // Puts the token state where the delimiter after the field leaves it, as the new stream has
    // not read that field itself.
    tok.fieldEnded(bComma ? reading::COMMA : reading::TAB);
    // One block holds all the bytes, so their number must fit in 16 bits; reading starts at b.lPos
    // within it.
    tsTakeBlock(*m.stream, 0, reinterpret_cast<const uint8_t*>(bytes.data()),
                static_cast<uint16_t>(bytes.size()), b.lPos, false, tok);
    reading::Reader r{*m.stream, store.store, bComma};
    // The row goes on with its text and count: after 1=red with n at 1, the next field is number
    // 2.
    Collect sink{out, rowStates[i].first, rowStates[i].second};
    // The rest of the row may hold no text: in a,, taken over after a, bRowHasText carries the
    // fact that the row has data. If this call already meets the end of the file, there is nothing
    // left to read.
    if (reading::readRowsOn(r, sink, b.bRowHasText) != END_OF_FILE) {
        while (reading::readRows(r, sink) != END_OF_FILE) {
        }
    }
    return out;
}

CoreResult readCoreLent(const std::string& bytes, bool bComma, uint32_t nLent) {
    MemoryStream m(bytes);
    OwnStore store;
    reading::TokenState tok;
    tok.reset();
    // The flag is true only when the lent bytes are the whole file; otherwise the rest comes
    // through readBlock.
    tsLendBytes(*m.stream, reinterpret_cast<const uint8_t*>(bytes.data()), nLent, 0, 0,
                nLent == bytes.size(), tok);
    reading::Reader r{*m.stream, store.store, bComma};
    CoreResult out;
    Measure sink{out};
    while (reading::readRows(r, sink) != END_OF_FILE) {
    }
    return out;
}
