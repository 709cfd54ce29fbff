// row_ends.cpp - the rows of a file one at a time, from a whole-row sink
// that stops the reading after each.
#include "host/row_ends.h"

namespace {

struct OneRow {
    static constexpr bool kStoresText = false;
    static constexpr bool kWholeRows = true;
    uint32_t lEnd = 0;
    bool bSeen = false;
    bool rowEnd(uint32_t, uint32_t lNextPos) { return seen(lNextPos); }
    bool rowPassedOver(uint32_t, uint32_t lNextPos) { return seen(lNextPos); }
    void blanksDropped() {}
    bool seen(uint32_t lNextPos) {
        lEnd = lNextPos;
        bSeen = true;
        return false;
    }
};

} // namespace

RowEnds::RowEnds(const std::string& path, const std::string& shown, bool bCommaMode)
    : file_(path, shown, bCommaMode) {}

uint64_t RowEnds::next() {
    if (bDone_)
        return kNone;
    OneRow row;
    if (file_.read(row) == END_OF_FILE && !row.bSeen) {
        bDone_ = true;
        return kNone;
    }
    return row.lEnd;
}
