// row_ends.cpp - the rows of a file one at a time, through the reading
// core's sink that stops the reading after each.
#include "host/row_ends.h"

#include "delimfae/reading/sinks.h"

RowEnds::RowEnds(const std::string& path, const std::string& shown, bool bCommaMode)
    : file_(path, shown, bCommaMode) {}

uint64_t RowEnds::next() {
    if (bDone_)
        return kNone;
    reading::OneRow row;
    if (file_.read(row) == END_OF_FILE && !row.bSeen) {
        bDone_ = true;
        return kNone;
    }
    return row.lNextPos;
}
