// Every export under its upper-case name and under the name the calling
// convention gives it (decorated on Windows, plain elsewhere).
#include "engine_host.h"

#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr bool kDecorated = SEPATEXT_DECORATED_EXPORTS != 0;

struct ExportName {
    const char* upper;
    int ordinal;
    const char* plain;
    int argBytes;
    int decoratedOrdinal;
};

constexpr ExportName kExports[] = {
    {"GETFORMATSFAE", 1, "getFormatListFAE", 12, 19},
    {"RECOGNIZEFAE", 2, "recognizeFileFAE", 8, 27},
    {"INITIALIZEFAE", 3, "initializeFAE", 16, 22},
    {"OPENFILEFAE", 4, "openFileFAE", 12, 23},
    {"OPENFILEMAPFAE", 5, "openFileForMapFAE", 8, 24},
    {"GETMAPINFOFAE", 6, "getMapInfoFAE", 12, 20},
    {"PUTMAPINFOFAE", 7, "putMapInfoFAE", 12, 25},
    {"GETRECORDFAE", 8, "getRecordFAE", 8, 21},
    {"PUTRECORDFAE", 9, "putRecordFAE", 8, 26},
    {"CLOSEFILEFAE", 10, "closeFileFAE", 12, 16},
    {"TERMINATEFAE", 11, "terminateFAE", 4, 28},
    {"ABORTFAE", 12, "abortFAE", 4, 15},
    {"GETFORMATDESCFAE", 13, "getFormatDescFAE", 16, 18},
    {"GETDEFAULTFILEFAE", 14, "getDefaultFileFAE", 24, 17},
};

std::string callingName(const ExportName& e) {
    if (!kDecorated)
        return e.plain;
    return std::string("_") + e.plain + "@" + std::to_string(e.argBytes);
}

void* address(HMODULE h, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(h, name));
}

} // namespace

TEST(Exports, EachFunctionUnderBothNames) {
    const HMODULE h = EngineApi::get().hModule;
    ASSERT_NE(h, nullptr);
    for (const ExportName& e : kExports) {
        SCOPED_TRACE(e.upper);
        void* upper = address(h, e.upper);
        ASSERT_NE(upper, nullptr);
        EXPECT_EQ(address(h, callingName(e).c_str()), upper) << callingName(e);
        if (kDecorated) {
            // The ordinals of the table: 1-14 upper-case, 15-28 decorated.
            const auto byOrdinal = [&](int ord) {
                return address(h, reinterpret_cast<const char*>(static_cast<uintptr_t>(ord)));
            };
            EXPECT_EQ(byOrdinal(e.ordinal), upper);
            EXPECT_EQ(byOrdinal(e.decoratedOrdinal), upper);
        }
    }
    // The calls keep their stack balanced under the convention: a call by
    // the decorated name works like one by the upper-case name.
    auto desc =
        reinterpret_cast<PFN_getFormatDescFAE>(address(h, callingName(kExports[12]).c_str()));
    ASSERT_NE(desc, nullptr);
    char buf[8];
    EXPECT_EQ(desc(0, FAE_FORMAT_TSVD, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "DOS-Dat");
}
