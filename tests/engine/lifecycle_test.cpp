// The context's life: initializeFAE, opening and closing files,
// terminateFAE and abortFAE, and exports called without a context.
#include "engine_host.h"

#include "platform/win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// True for a directory as well as a file, and std::filesystem::exists throws rather than answering
// false when the path cannot be examined.
bool fileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Holds a file open without sharing it, as another program might.
class ExclusiveHold {
  public:
    // Share mode 0 refuses every other open of the file until this handle is closed, and in turn
    // this open fails if somebody already has the file open. The tests use it both ways: to get in
    // the engine's way, and, as a temporary, to prove that the engine has let go of a file.
    // OPEN_EXISTING keeps the probe from creating the file it asks about.
    explicit ExclusiveHold(const std::string& path)
        : h_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~ExclusiveHold() {
        if (held())
            CloseHandle(h_);
    }
    // CreateFileA signals failure with INVALID_HANDLE_VALUE, not with null, so this is the test
    // the destructor also relies on before closing.
    bool held() const { return h_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE h_;
};

} // namespace

// For reading, initialize looks at the file itself, and a delimiter found there outranks the
// format the host passed. The host's format decides only where the lines hold no delimiter: "  ab"
// reads as "ab" when the host says comma and keeps its blanks when it says tab.
TEST(Lifecycle, ReadingTakesTheSniffedFormat) {
    // Blanks before a field are dropped in comma mode only.
    const struct {
        const char* name;
        std::string bytes;
        // The first two cases pass the opposite of what the bytes show, so a reader that simply
        // believed the host would fail them.
        uint32_t lHostFormat;
        const char* firstRecord;
    } cases[] = {
        {"comma file, host says tab", "  a,b\r\nc,d\r\n", FAE_FORMAT_TSVD, "1=a|2=b"},
        {"tab file, host says comma", "  a\tb\r\nc\td\r\n", FAE_FORMAT_CSVD, "1=  a|2=b"},
        {"plain lines take the host's comma", "  ab\r\ncd\r\n", FAE_FORMAT_CSVD, "1=ab"},
        {"plain lines take the host's tab", "  ab\r\ncd\r\n", FAE_FORMAT_TSVD, "1=  ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile f(c.bytes);
        EngineHost host(f.path(), c.lHostFormat);
        ASSERT_EQ(host.initialize(), 0);
        EXPECT_NE(host.inst.lpContext, nullptr);
        ASSERT_EQ(host.open(), 0);
        EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), c.firstRecord);
        EXPECT_EQ(host.close(), 0);
        EXPECT_EQ(host.terminate(), 0);
        EXPECT_EQ(host.inst.lpContext, nullptr);
    }
}

// Recognition alone answers FAE_FORMAT_TSVD for plain lines, but initialize needs the host to name
// a format for them, and 0 names none. The LF file has no CR to end a line, and "a,b" is shorter
// than the four closing bytes that the scan leaves out, so in those two the host's format does not
// help.
TEST(Lifecycle, UnplaceableFileIsNotRecognizedWithTheContextAttached) {
    const struct {
        const char* name;
        std::string bytes;
        uint32_t lHostFormat;
    } cases[] = {
        {"plain lines, no host format", "alpha\r\nbeta\r\n", 0},
        {"LF lines, host says tab", "a\tb\nc\td\ne\tf\n", FAE_FORMAT_TSVD},
        {"tiny file", "a,b", FAE_FORMAT_CSVD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile f(c.bytes);
        EngineHost host(f.path(), c.lHostFormat);
        clearReports();
        EXPECT_EQ(host.initialize(), NOT_RECOGNIZED);
        // A refused file still leaves a context behind, so the host owes a terminate after this
        // failure just as after a success.
        EXPECT_NE(host.inst.lpContext, nullptr);
        const auto reports = takeReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].report.lStatus, NOT_RECOGNIZED);
        EXPECT_EQ(reports[0].report.lKind, 1);
        // Tells this refusal from the one recognizeFileFAE makes, which has the same status but
        // reports 679.
        EXPECT_EQ(reports[0].report.lSourceLine, 748);
        EXPECT_EQ(std::string(reports[0].szFileName), f.path());
        EXPECT_EQ(host.terminate(), 0);
        EXPECT_EQ(host.inst.lpContext, nullptr);
    }
}

// The instance begins on a file that exists and is then pointed at one that does not. Otherwise
// the failure would already come from initialize, which opens the file to sniff it.
TEST(Lifecycle, MissingFileAnswersFnfErrAndKeepsTheContext) {
    TempFile f("a,b\r\nc,d\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    const std::string missing = TempFile::missingPath();
    // The spec holds a bare pointer into the string, so the string has to outlive each open that
    // uses it.
    host.fileSpec.lpszFileName = missing.c_str();
    clearReports();
    const int16_t status = host.open();
    EXPECT_EQ(status, fnfErr);
    // The same status seen as 16 unsigned bits: 0xFFD5 is 65493, and 65493 - 65536 = -43.
    EXPECT_EQ(static_cast<uint16_t>(status), 0xFFD5);
    EXPECT_NE(host.inst.lpContext, nullptr);
    const auto reports = takeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].report.lStatus, fnfErr);
    EXPECT_EQ(reports[0].report.lKind, 1);
    EXPECT_EQ(reports[0].report.lSourceLine, 817);
    EXPECT_EQ(std::string(reports[0].szFileName), missing);
    // Closing what never opened is no failure.
    EXPECT_EQ(host.close(), 0);
    EXPECT_TRUE(takeReports().empty());
    // The same context opens a file that is there.
    host.fileSpec.lpszFileName = f.path().c_str();
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=a|2=b");
    EXPECT_EQ(host.close(), 0);
    EXPECT_EQ(host.terminate(), 0);
    EXPECT_EQ(host.inst.lpContext, nullptr);
}

// A failed open leaves nothing to close, so abort may follow directly. It frees the context, sets
// the instance's pointer to null and adds no report of its own.
TEST(Lifecycle, AbortAfterAFailedOpenFreesTheContext) {
    TempFile f("a,b\r\nc,d\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    const std::string missing = TempFile::missingPath();
    host.fileSpec.lpszFileName = missing.c_str();
    EXPECT_EQ(host.open(), fnfErr);
    clearReports();
    EXPECT_EQ(host.abort(), 0);
    EXPECT_EQ(host.inst.lpContext, nullptr);
    EXPECT_TRUE(takeReports().empty());
}

// The hold is taken after initialize, since reading the sample would already fail on a held file,
// as the next test shows. The report carries both views of the failure: the engine's status and
// the system's own error code.
TEST(Lifecycle, FileHeldByAnotherOpenerIsLocked) {
    TempFile f("a,b\r\nc,d\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ExclusiveHold hold(f.path());
    ASSERT_TRUE(hold.held());
    clearReports();
    EXPECT_EQ(host.open(), fLckdErr);
    const auto reports = takeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].report.lSourceLine, 817);
    EXPECT_EQ(reports[0].report.lSysError, 32u); // ERROR_SHARING_VIOLATION
    EXPECT_EQ(host.abort(), 0);
}

TEST(Lifecycle, HeldFileCannotBeRecognizedEither) {
    TempFile f("a,b\r\nc,d\r\n");
    ExclusiveHold hold(f.path());
    ASSERT_TRUE(hold.held());
    clearReports();
    EXPECT_EQ(recognize(f.path()), fLckdErr);
    EngineHost host(f.path());
    EXPECT_EQ(host.initialize(), fLckdErr);
    EXPECT_NE(host.inst.lpContext, nullptr);
    // One report from recognize and one from initialize; neither call clears what the other left.
    EXPECT_EQ(takeReports().size(), 2u);
}

// The path exists, so the answer is permErr and not fnfErr.
TEST(Lifecycle, DirectoryCannotBeOpened) {
    TempFile f("a,b\r\nc,d\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    const std::string dir = std::filesystem::path(f.path()).parent_path().string();
    host.fileSpec.lpszFileName = dir.c_str();
    EXPECT_EQ(host.open(), permErr);
    EXPECT_EQ(host.abort(), 0);
}

// Close answers 0 in each state: before the first open, after an open, and a second time in a row.
// A host can therefore close without keeping track of whether its open succeeded.
TEST(Lifecycle, CloseIsHarmlessWithoutAFile) {
    TempFile f("a,b\r\nc,d\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    EXPECT_EQ(host.close(), 0);
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.close(), 0);
    EXPECT_EQ(host.close(), 0);
    // The file is free again once closed.
    EXPECT_TRUE(ExclusiveHold(f.path()).held());
}

// terminateFAE closes a file the host left open, so that it is not held.
TEST(Lifecycle, TerminateClosesAFileLeftOpen) {
    TempFile f("a,b\r\nc,d\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=a|2=b");
    clearReports();
    EXPECT_EQ(host.terminate(), 0);
    EXPECT_EQ(host.inst.lpContext, nullptr);
    EXPECT_TRUE(takeReports().empty());
    // The hold shares nothing, so it would fail if the engine's handle had survived terminate.
    EXPECT_TRUE(ExclusiveHold(f.path()).held());
}

// Two rows are still unread at the close, so END_OF_FILE comes from the closed state and not from
// running out of data. Even FAE_MODE_FIRST, which would otherwise rewind, finds nothing, and the
// map succeeds without naming a field. None of it counts as an error: no report and no dialog.
TEST(Lifecycle, AClosedFileReadsAsEnded) {
    TempFile f("a,b\r\nc,d\r\ne,f\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=a|2=b");
    EXPECT_EQ(host.close(), 0);
    clearReports();
    QuietDialogs quiet;
    EXPECT_EQ(host.record(FAE_MODE_NEXT).status, END_OF_FILE);
    EXPECT_EQ(host.record(FAE_MODE_FIRST).status, END_OF_FILE);
    std::vector<FieldInfo> infos;
    EXPECT_EQ(host.mapInfo(false, &infos), 0);
    EXPECT_TRUE(infos.empty());
    EXPECT_TRUE(takeReports().empty());
    EXPECT_EQ(QuietDialogs::count(), 0);
}

// For writing, initialize does not need the file to exist; the file is created or emptied at the
// open. With no record written, both paths end at 0 bytes, which also shows that the old contents
// are gone.
TEST(Lifecycle, WritingReplacesOrCreatesTheFile) {
    TempFile existing("old contents\r\n");
    const std::string fresh = TempFile::missingPath();
    for (const std::string& path : {existing.path(), fresh}) {
        SCOPED_TRACE(path);
        EngineHost host(path, FAE_FORMAT_CSVD);
        ASSERT_EQ(host.initialize(FAE_DIRECTION_WRITE), 0);
        // The check bites only for the fresh path; the existing file is of course there before the
        // open.
        EXPECT_FALSE(fileExists(path) && path == fresh) << "initialize creates nothing";
        ASSERT_EQ(host.open(), 0);
        EXPECT_TRUE(fileExists(path));
        EXPECT_EQ(host.close(), 0);
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
        EXPECT_EQ(host.terminate(), 0);
    }
    // This path is just a string from missingPath, with no TempFile behind it, so the test removes
    // the file itself.
    std::filesystem::remove(fresh);
}

// An open for writing removes the old file first. If that fails, the open stops there with its own
// source line, 843 instead of the 817 of a failed open for reading, and the old contents survive.
TEST(Lifecycle, WritingOverAHeldFileFailsAtTheDelete) {
    TempFile f("keep me\r\n");
    EngineHost host(f.path(), FAE_FORMAT_CSVD);
    ASSERT_EQ(host.initialize(FAE_DIRECTION_WRITE), 0);
    {
        // The inner block ends the hold before contents() reads the file, which could not be
        // opened while held.
        ExclusiveHold hold(f.path());
        ASSERT_TRUE(hold.held());
        clearReports();
        const int16_t status = host.open();
        EXPECT_LT(status, 0);
        const auto reports = takeReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].report.lSourceLine, 843);
        EXPECT_EQ(reports[0].report.lStatus, status);
        EXPECT_EQ(host.abort(), 0);
    }
    EXPECT_EQ(f.contents(), "keep me\r\n");
}

// With this option close answers 0 yet keeps the handle, so the success of close does not mean
// that the file is free. Deleting is the probe: Windows refuses it while a handle is open that
// does not share deletion. The second DeleteFileA both proves that abort let go and clears the
// file away.
TEST(Lifecycle, OptionNinetyNineKeepsAWrittenFileOpenUntilAbort) {
    const std::string path = TempFile::missingPath();
    EngineHost host(path, FAE_FORMAT_CSVD);
    ASSERT_EQ(host.initialize(FAE_DIRECTION_WRITE, FAE_OPTION_WRAP), 0);
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.close(), 0);
    // Still open: not shared for deletion.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(host.abort(), 0);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// There is no file to take names from, so the map open succeeds without creating one and no field
// is reported. The MapInfo is still filled in, as wHostWord6 shows, and a record request answers 0
// where a closed reading context would answer END_OF_FILE.
TEST(Lifecycle, MapOpenOnAWritingContextOpensNothing) {
    const std::string path = TempFile::missingPath();
    EngineHost host(path, FAE_FORMAT_CSVD);
    ASSERT_EQ(host.initialize(FAE_DIRECTION_WRITE), 0);
    EXPECT_EQ(host.openForMap(), 0);
    EXPECT_FALSE(fileExists(path));
    std::vector<FieldInfo> infos;
    EXPECT_EQ(host.mapInfo(true, &infos), 0);
    EXPECT_TRUE(infos.empty());
    EXPECT_EQ(host.map.wHostWord6, 64);
    EXPECT_EQ(host.record(FAE_MODE_FIRST).status, 0);
    EXPECT_EQ(host.terminate(), 0);
}

// Terminate is the lenient one: it answers 0 for an empty instance and even for a null one, while
// abort and the other exports answer paramErr. The values 55 and -7 are markers that show the
// refused calls wrote nothing into the host's structures.
TEST(Lifecycle, ExportsWithoutAContext) {
    const EngineApi& api = EngineApi::get();
    FaeInstance inst{};
    FileSpec fileSpec{};
    fileSpec.lpszFileName = "x.csv";
    MapInfo map{};
    map.wHostWord2 = 55;
    RecordRequest req{};
    req.wMode = FAE_MODE_FIRST;
    req.wPercent = -7;
    EXPECT_EQ(api.openFile(&inst, &fileSpec, 0), paramErr);
    EXPECT_EQ(api.openFileForMap(&inst, &fileSpec), paramErr);
    EXPECT_EQ(api.getMapInfo(&inst, nullptr, &map), paramErr);
    EXPECT_EQ(map.wHostWord2, 55) << "the map was touched";
    EXPECT_EQ(api.getRecord(&inst, &req), paramErr);
    EXPECT_EQ(req.wPercent, -7);
    EXPECT_EQ(api.closeFile(&inst, 0, 0), paramErr);
    EXPECT_EQ(api.abort(&inst), paramErr);
    EXPECT_EQ(api.terminate(&inst), 0);
    EXPECT_EQ(inst.lpContext, nullptr);
    EXPECT_EQ(api.terminate(nullptr), 0);
    EXPECT_EQ(api.initialize(nullptr, &fileSpec, 0, FAE_DIRECTION_READ), paramErr);
    EXPECT_EQ(api.initialize(&inst, nullptr, 0, FAE_DIRECTION_READ), paramErr);
    // Arguments refused by initialize attach no context, so there is nothing to terminate, unlike
    // a failure on the file itself.
    EXPECT_EQ(inst.lpContext, nullptr);
}

// The calls are interleaved so that a shared position, buffer or delimiter would show: one file is
// read by commas, the other by tabs, and b reaches its end while a still has a row. After a is
// terminated, b must still be able to rewind.
TEST(Lifecycle, TwoInstancesKeepTheirOwnFiles) {
    TempFile fa("a1,a2\r\nb1,b2\r\nc1,c2\r\n");
    TempFile fb("x\ty\r\nz\tw\r\n");
    EngineHost a(fa.path());
    EngineHost b(fb.path(), FAE_FORMAT_TSVD);
    ASSERT_EQ(a.initialize(), 0);
    ASSERT_EQ(b.initialize(), 0);
    ASSERT_EQ(a.open(), 0);
    ASSERT_EQ(b.open(), 0);
    EXPECT_EQ(a.record(FAE_MODE_NEXT).str(), "1=a1|2=a2");
    EXPECT_EQ(b.record(FAE_MODE_NEXT).str(), "1=x|2=y");
    EXPECT_EQ(a.record(FAE_MODE_NEXT).str(), "1=b1|2=b2");
    EXPECT_EQ(b.record(FAE_MODE_NEXT).str(), "1=z|2=w");
    EXPECT_EQ(b.record(FAE_MODE_NEXT).status, END_OF_FILE);
    EXPECT_EQ(a.record(FAE_MODE_NEXT).str(), "1=c1|2=c2");
    EXPECT_EQ(a.close(), 0);
    EXPECT_EQ(a.terminate(), 0);
    EXPECT_EQ(b.record(FAE_MODE_FIRST).str(), "1=x|2=y");
    EXPECT_EQ(b.close(), 0);
    EXPECT_EQ(b.terminate(), 0);
}

// Only 1 (reading) and 2 (writing) are directions. Another would have the
// open replace the file like writing and never write it out: it is refused
// and no file is touched.
TEST(Lifecycle, OtherDirectionsAreRefused) {
    const std::string bytes = "id,name\r\n1,Anna\r\n2,Bert\r\n";
    // -1 and 0xFFFF agree in their low 16 bits, so both are tried in case the direction is
    // narrowed.
    for (const int32_t lDirection : {0, 3, -1, 0xFFFF, 99}) {
        SCOPED_TRACE(lDirection);
        TempFile f(bytes);
        EngineHost host(f.path(), FAE_FORMAT_CSVD);
        clearReports();
        EXPECT_EQ(host.initialize(lDirection), paramErr);
        // With no context attached, the open and close that follow are refused for want of one and
        // cannot reach the file.
        EXPECT_EQ(host.inst.lpContext, nullptr);
        EXPECT_EQ(host.open(), paramErr);
        EXPECT_EQ(host.close(), paramErr);
        EXPECT_EQ(f.contents(), bytes);
        EXPECT_TRUE(takeReports().empty());
    }
}

// A name too long for the file record is refused without being cut to
// another file's name; the report still names it, as far as the report
// holds it, marked as cut.
TEST(Lifecycle, ANameTooLongIsNamedInTheReport) {
    const std::string name = TempFile::missingPath() + std::string(300, 'n') + ".csv";
    // The report keeps 256 characters of the name and adds three dots, 259 in all; the missing
    // path plus 304 more characters is longer than that.
    const std::string shown = name.substr(0, 256) + "...";
    const struct {
        int32_t lDirection;
        // Reading fails inside initialize, where the file is opened for sniffing; writing gets
        // through initialize and fails only at the open.
        int32_t lLine;
    } cases[] = {{FAE_DIRECTION_READ, 817}, {FAE_DIRECTION_WRITE, 843}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lDirection);
        EngineHost host(name, FAE_FORMAT_CSVD);
        clearReports();
        const int16_t status =
            c.lDirection == FAE_DIRECTION_READ ? host.initialize() : host.initialize(c.lDirection);
        if (c.lDirection == FAE_DIRECTION_WRITE) {
            ASSERT_EQ(status, 0);
            // This status is the positive system code passed through, so a caller that checks only
            // for negative values would take it for success.
            EXPECT_EQ(host.open(), 206); // ERROR_FILENAME_EXCED_RANGE
        } else {
            EXPECT_EQ(status, 206);
        }
        const auto reports = takeReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].report.lKind, 1);
        EXPECT_EQ(reports[0].report.lStatus, 206);
        EXPECT_EQ(reports[0].report.lSourceLine, c.lLine);
        EXPECT_EQ(std::string(reports[0].szFileName), shown);
        EXPECT_EQ(host.terminate(), 0);
    }
}
