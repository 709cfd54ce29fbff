// Win32 errors onto result codes.
#include "lib/ktutil/resultcodes.h"
#include "support_fixture.h"

namespace {

// Checks the pure mapping in fsmaperr with a table, then fsgeterr, which applies the same mapping
// to the thread's last error. Several Windows errors share one result code, so the mapping cannot
// be reversed.
TEST(ResultCodes, MappingTable) {
    struct Row {
        DWORD dwError;
        int16_t wCode;
    };
    // In the pass-through rows the upper half is dropped: 0x1234FFD5 keeps 0xFFD5, which is -43 as
    // a signed 16-bit value.
    static const Row rows[] = {
        {0, 0},
        {39, dskFulErr},
        {112, dskFulErr},
        {29, ioErr},
        {30, ioErr},
        {110, ioErr},
        {2, fnfErr},
        {3, fnfErr},
        {19, fLckdErr},
        {32, fLckdErr},
        {33, fLckdErr},
        {108, fLckdErr},
        {87, paramErr},
        {5, permErr},
        {12, permErr},
        {8, memFullErr},
        {14, memFullErr},
        // Everything else passes through as its low 16 bits, signed.
        {80, 80},
        {6, 6},
        {183, 183},
        {206, 206},
        {122, 122},
        {0x1234FFD5u, -43},
        {0x8000u, INT16_MIN},
    };
    for (const Row& r : rows)
        EXPECT_EQ(fsmaperr(r.dwError), r.wCode) << r.dwError;
}

TEST(ResultCodes, CurrentErrorIsReadWithoutChangingIt) {
    for (DWORD dwError : {DWORD{0}, DWORD{32}, DWORD{8}, DWORD{183}}) {
        SetLastError(dwError);
        const int16_t first = fsgeterr();
        EXPECT_EQ(first, fsmaperr(dwError));
        // A second read must give the same code, since callers may ask more than once about one
        // failure.
        EXPECT_EQ(fsgeterr(), first);
        EXPECT_EQ(GetLastError(), dwError);
    }
    SetLastError(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(fsgeterr(), fLckdErr);
}

} // namespace
