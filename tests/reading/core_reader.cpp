// core_reader.cpp - the reading core over a file in memory.
#include "core_reader.h"

#include "lib/ktsync/expbuff.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

std::vector<uint32_t> g_cuts;

struct MemoryFile {
    const std::string* lpBytes;
};

uint16_t readBlock(TextStream& s, uint32_t* lpReadPos) {
    const auto* f = static_cast<const MemoryFile*>(s.hFsFile);
    const uint32_t lPos = s.lpRefill ? tsBytePos(s) : s.lReadPos;
    const size_t size = f->lpBytes->size();
    const size_t n = lPos >= size ? 0 : std::min<size_t>(TS_BUFSIZE, size - lPos);
    std::memcpy(s.buffer, f->lpBytes->data() + lPos, n);
    *lpReadPos = lPos;
    return static_cast<uint16_t>(n);
}
void rewind(TextStream&) {}
void seekTo(TextStream&, uint32_t) {}
const StreamIo kMemoryIo = {readBlock, rewind, seekTo};

void checkGrown(GrowBuffer& buf) {
    if (!buf.hBlock)
        throw std::bad_alloc();
}

struct Collect {
    static constexpr bool kWholeRows = false;
    static constexpr bool kStoresText = true;
    CoreResult& out;
    std::string row;
    uint32_t n = 0;
    void field(const char* lpText, uint32_t lLen) {
        ++n;
        out.nMaxFields = std::max(out.nMaxFields, n);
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
