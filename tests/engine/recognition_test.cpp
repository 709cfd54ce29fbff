// File recognition: recognizeFileFAE, and the same sniffing behind
// initializeFAE for reading.
#include "engine_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Stands for a refusal in the table below. It is not a value the reply receives, since a refused
// file leaves the reply's format alone.
constexpr uint32_t NONE = 0;

struct SniffCase {
    const char* name;
    // A std::string, because two cases contain a byte 0. They pass their length, 16 and 13, or the
    // text would end at that byte.
    std::string bytes;
    uint32_t expected; // the reply's format, NONE when not recognized
};

std::string repeat(const std::string& s, size_t n) {
    std::string r;
    for (size_t i = 0; i < n; ++i)
        r += s;
    return r;
}

} // namespace

// The table fixes the order of the rules. The last four bytes are left out of the scan, so "a,b"
// with CR LF offers only "a" and is refused, while the same line twice offers six bytes and is
// accepted. A forbidden byte or the lack of a CR refuses the file. After that commas outside
// quotes win, then tabs, quoted or not, and what is left counts as plain lines and gets
// FAE_FORMAT_TSVD.
TEST(Recognition, Cases) {
    // Byte-wise cases: the ANSI code page must not pair bytes.
    AnsiCodePage cp(1252);
    if (!cp.active())
        GTEST_SKIP() << "needs a single-byte ANSI code page";
    // Nine bytes long, which sets the long cases: 32000 / 9 + 1 = 3556 copies make 32004 bytes,
    // putting the control byte just past the 32000 that are examined. With 100 copies it stands at
    // offset 900 and is found.
    const std::string pad = "padding\r\n";
    const SniffCase cases[] = {
        {"empty", "", NONE},
        {"four bytes", "a,b\r", NONE},
        {"five bytes: only the first is scanned", "a,b\r\n", NONE},
        {"the same line twice", "a,b\r\na,b\r\n", FAE_FORMAT_CSV},
        {"LF line ends only", "a,b\na,b\na,b\n", NONE},
        {"commas", "red,green,blue\r\n1,2,3\r\n", FAE_FORMAT_CSV},
        {"CR alone ends a line", "red,green\rblue,x\r", FAE_FORMAT_CSV},
        {"commas and tabs: comma first", "a,b\tc\r\nd,e\tf\r\n", FAE_FORMAT_CSV},
        {"tabs", "a\tb\r\nc\td\r\n", FAE_FORMAT_TSV},
        {"commas only inside quotes: plain lines", "\"a,b\"\r\n\"c,d\"\r\n", FAE_FORMAT_TSVD},
        {"tabs inside quotes count for the tab scan", "\"a\tb\"\r\n\"c\td\"\r\n", FAE_FORMAT_TSV},
        {"plain lines", "alpha\r\nbeta\r\ngamma\r\n", FAE_FORMAT_TSVD},
        {"doubled quote stays inside", "\"a\"\",b\"\r\nxyz\r\n", FAE_FORMAT_TSVD},
        {"commas after the last CR do not count", "abc\r\nd,e,f,g", FAE_FORMAT_TSVD},
        {"byte 0 anywhere", std::string("a,b\r\nc\0d\r\nef,g\r\n", 16), NONE},
        {"byte 0 inside quotes", std::string("\"a\0\",b\r\nc,d\r\n", 13), NONE},
        {"bytes 7, 8, 11, 12 are accepted", "a\a,b\b\r\nc\v,d\f\r\n", FAE_FORMAT_CSV},
        {"byte 26 among the last four", "a,b\r\nc,d\r\n\x1a", FAE_FORMAT_CSV},
        {"byte 26 earlier", "a,b\r\n\x1a,d\r\nxxxxx", NONE},
        {"byte 27 earlier", "a,b\r\n\x1b\r\nxxxxx", NONE},
        {"unclosed quote hides the rest from the comma scan", "\"abc,def\r\nx,y\r\nz,w\r\n",
         FAE_FORMAT_TSVD},
        {"unclosed quote after a finished line", "a,b\r\n\"abc,def\r\nx,y\r\n", FAE_FORMAT_CSV},
        {"a quote opens wherever it stands", "ab\"c,d\r\ne\"f\r\nxyz\r\n", FAE_FORMAT_TSVD},
        {"control byte beyond 32000 bytes", repeat(pad, 32000 / pad.size() + 1) + "\x01\r\n",
         FAE_FORMAT_TSVD},
        {"control byte within 32000 bytes", repeat(pad, 100) + "\x01\r\n" + pad, NONE},
    };
    for (const SniffCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile f(c.bytes);
        // A marker no format uses here, so that a refusal can be seen to leave the caller's
        // variable unwritten. The zeroed FileSpec serves the same purpose for its own fields.
        uint32_t lFormat = 0xDEADBEEF;
        FileSpec fileSpec{};
        clearReports();
        const int16_t status = recognize(f.path(), &lFormat, &fileSpec);
        if (c.expected == NONE) {
            EXPECT_EQ(status, NOT_RECOGNIZED);
            EXPECT_EQ(lFormat, 0xDEADBEEF) << "reply written";
            EXPECT_EQ(fileSpec.lFormat, 0u);
            EXPECT_EQ(fileSpec.lSignature, 0u);
            const auto reports = takeReports();
            ASSERT_EQ(reports.size(), 1u);
            const ErrorReport& r = reports[0].report;
            EXPECT_EQ(r.lReportTag, 1);
            EXPECT_EQ(r.lStatus, NOT_RECOGNIZED);
            EXPECT_EQ(r.lReportClass, 2);
            EXPECT_EQ(r.lKind, 1);
            // Together with the status this identifies the recognizing export; initialize reports
            // 748 for a file it cannot place.
            EXPECT_EQ(r.lSourceLine, 679);
            EXPECT_STREQ(reports[0].szSourceFile, "delimfae");
            EXPECT_EQ(std::string(reports[0].szFileName), f.path());
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(lFormat, c.expected);
            EXPECT_EQ(fileSpec.lFormat, c.expected);
            EXPECT_EQ(fileSpec.lFaeId, 0x1234);
            EXPECT_EQ(fileSpec.lSignature, FAE_SIGNATURE);
            EXPECT_EQ(fileSpec.lFormatFlags, 63u);
            EXPECT_EQ(fileSpec.lFormatFlagsEx, 65811u);
            EXPECT_TRUE(takeReports().empty());
        }
    }
}

// Calls the export directly to see the reply itself. The id in the FileSpec comes from the
// instance, 77 in and 77 out, and recognition attaches no context, so no terminate is due
// afterwards.
TEST(Recognition, ReplyCarriesTheFlags) {
    TempFile f("a,b\r\nc,d\r\n");
    FaeInstance inst{};
    inst.lFaeId = 77;
    FileSpec fileSpec{};
    fileSpec.lpszFileName = f.path().c_str();
    RecognizeReply reply{};
    reply.lpFileSpec = &fileSpec;
    ASSERT_EQ(EngineApi::get().recognizeFile(&inst, &reply), 0);
    EXPECT_EQ(reply.lFormat, FAE_FORMAT_CSV);
    EXPECT_EQ(reply.lFormatFlagsEx, 65811u);
    EXPECT_EQ(fileSpec.lFaeId, 77);
    EXPECT_EQ(inst.lpContext, nullptr);
}

TEST(Recognition, MissingFileAnswersFnfErrAndCleansUp) {
    const std::string missing = TempFile::missingPath();
    clearReports();
    uint32_t lFormat = 0;
    const int16_t status = recognize(missing, &lFormat);
    EXPECT_EQ(status, fnfErr);
    EXPECT_EQ(static_cast<uint16_t>(status), 0xFFD5);
    // A failed open, like a refusal, leaves the format as the caller set it.
    EXPECT_EQ(lFormat, 0u);
    const auto reports = takeReports();
    ASSERT_EQ(reports.size(), 1u) << "one report, nothing more from the clean-up";
    EXPECT_EQ(reports[0].report.lStatus, fnfErr);
    EXPECT_EQ(reports[0].report.lKind, 1);
    EXPECT_EQ(reports[0].report.lSourceLine, 817);
    EXPECT_EQ(std::string(reports[0].szFileName), missing);
    // The file can be recognized again once it is there: nothing was left
    // open or locked.
    TempFile f("a,b\r\nc,d\r\n");
    EXPECT_EQ(recognize(f.path()), 0);
    EXPECT_EQ(recognize(f.path()), 0);
}

// Each call supplies one more piece: no reply, a reply without a FileSpec, then a FileSpec whose
// file name is still null. All are refused with paramErr before a file is looked for, and so is a
// null instance.
TEST(Recognition, NullArgumentsAreRefused) {
    const EngineApi& api = EngineApi::get();
    FaeInstance inst{};
    RecognizeReply reply{};
    EXPECT_EQ(api.recognizeFile(&inst, nullptr), paramErr);
    EXPECT_EQ(api.recognizeFile(&inst, &reply), paramErr);
    FileSpec fileSpec{};
    reply.lpFileSpec = &fileSpec;
    EXPECT_EQ(api.recognizeFile(&inst, &reply), paramErr);
    EXPECT_EQ(api.recognizeFile(nullptr, &reply), paramErr);
}
