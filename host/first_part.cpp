// first_part.cpp - growing a partial copy to the rows shown.
#include "host/first_part.h"

#include "host/import.h"
#include "host/input.h"

namespace {

// Whether the file holds row with data n (from 1, read without a row of
// names): by number up to the largest the engine takes, then onwards.
bool hasRow(ImportSession& session, long n) {
    RecordBuffer record;
    const long nAt = std::min<long>(n, 0x7FFF);
    if (!session.read(FAE_MODE_AT, &record, nAt, static_cast<int16_t>(nAt)))
        return false;
    for (long k = nAt; k < n; ++k)
        if (!session.read(FAE_MODE_NEXT, &record, k + 1))
            return false;
    return true;
}

} // namespace

void coverFirstRows(const Engine& engine, PreparedInput& input, const ReadFormat& format,
                    long nRows) {
    while (input.partial()) {
        bool bCovered = false;
        {
            ImportSession session(engine, input.path(), input.shown(), format.lFormat,
                                  format.lShown);
            session.open();
            bCovered = hasRow(session, nRows + 1);
            session.finish();
        }
        if (bCovered)
            return;
        input.extend();
    }
}
