// Writing through the whole life of an instance: the file replaced or
// created, output held in the stream until the close, option 99, abortFAE,
// and write failures (arranged on the POSIX platform only).
#include "tests/engine/writer_host.h"

#include <cstdio>
#include <string>

namespace {

using WriterLifecycle = WriterTest;

void writeFile(const std::string& path, const std::string& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// A comma-mode line of exactly 32000 bytes: the stream's whole buffer.
const std::string kFullLineText(31996, 'a');
const std::string kFullLine = "\"" + kFullLineText + "\"\r\n";

TEST_F(WriterLifecycle, OpeningReplacesAnExistingFile) {
    writeFile(path, "an older and longer content\r\n");
    begin(FAE_FORMAT_CSVD);
    EXPECT_EQ("", contents());
    record({{1, "new"}});
    finish();
    EXPECT_EQ("\"new\"\r\n", contents());
}

TEST_F(WriterLifecycle, OpeningCreatesAMissingFile) {
    begin(FAE_FORMAT_TSVD);
    finish();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(nullptr, f);
    if (f)
        std::fclose(f);
}

TEST_F(WriterLifecycle, OutputWaitsInTheBufferUntilTheClose) {
    begin(FAE_FORMAT_CSVD);
    record({{1, kFullLineText}});
    EXPECT_EQ("", contents()); // the buffer is full, not yet written
    record({{1, "b"}});
    EXPECT_EQ(kFullLine, contents()); // the next byte wrote it out
    EXPECT_EQ(0, api.closeFile(&inst, 0, 0));
    EXPECT_EQ(kFullLine + "\"b\"\r\n", contents());
    EXPECT_EQ(0, api.closeFile(&inst, 0, 0)); // a second close has nothing to do
    EXPECT_EQ(0, api.terminate(&inst));
    EXPECT_EQ(nullptr, inst.lpContext);
}

TEST_F(WriterLifecycle, AQuoteDoubledAcrossTheBufferEnd) {
    // The opening quote and 31998 letters leave room for one byte: the
    // doubled quote's first half ends the buffer, its second half starts
    // the next one.
    const std::string text = std::string(31998, 'a') + "\"b";
    begin(FAE_FORMAT_CSVD);
    record({{1, text}});
    const std::string expected = "\"" + std::string(31998, 'a') + "\"\"b\"\r\n";
    const std::string written = contents();
    EXPECT_EQ(32000u, written.size());
    EXPECT_TRUE(written == expected.substr(0, 32000));
    finish();
    EXPECT_TRUE(contents() == expected);
}

TEST_F(WriterLifecycle, OptionWrapKeepsTheFileOpenUntilAbort) {
    begin(FAE_FORMAT_CSVD, FAE_OPTION_WRAP);
    record({{1, "a"}});
    EXPECT_EQ(0, api.closeFile(&inst, 0, 0));
    EXPECT_EQ("", contents());
    record({{1, "b"}}); // still the same file
    EXPECT_EQ(0, api.abort(&inst));
    EXPECT_EQ(nullptr, inst.lpContext);
    EXPECT_EQ("\"a\"\r\n\"b\"\r\n", contents());
}

TEST_F(WriterLifecycle, AbortWritesPendingOutput) {
    begin(FAE_FORMAT_TSVD);
    record({{1, "a"}, {2, "b"}});
    EXPECT_EQ(0, api.abort(&inst));
    EXPECT_EQ(nullptr, inst.lpContext);
    EXPECT_EQ("a\tb\r\n", contents());
}

// terminateFAE on an open file writes what is pending and closes the file,
// also with option 99.
TEST_F(WriterLifecycle, TerminateWritesPendingOutputAndCloses) {
    for (const int32_t lOption : {0, FAE_OPTION_WRAP}) {
        SCOPED_TRACE(lOption);
        begin(FAE_FORMAT_TSVD, lOption);
        record({{1, "a"}, {2, "b"}});
        EXPECT_EQ(0, api.terminate(&inst));
        EXPECT_EQ(nullptr, inst.lpContext);
        EXPECT_EQ("a\tb\r\n", contents());
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, h) << "the file is still held";
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
}

TEST_F(WriterLifecycle, TwoWritingInstancesKeepTheirOwnFiles) {
    const std::string path2 = path + ".2";
    std::remove(path2.c_str());
    FaeInstance inst2{};
    FileSpec spec2{};
    spec2.lpszFileName = path2.c_str();
    spec2.lFormat = FAE_FORMAT_TSVD;
    begin(FAE_FORMAT_CSVD);
    ASSERT_EQ(0, api.initialize(&inst2, &spec2, 0, FAE_DIRECTION_WRITE));
    ASSERT_EQ(0, api.openFile(&inst2, &spec2, 0));
    std::vector<FieldInfo> names = {hostFieldInfo(1, "n1"), hostFieldInfo(2, "n2")};
    EXPECT_EQ(0, putNames(names));
    for (int i = 0; i < 3; ++i) {
        record({{1, "one" + std::to_string(i)}});
        HostRecord rec({{1, "two" + std::to_string(i)}, {2, "x"}});
        rec.script();
        EXPECT_EQ(0, api.putRecord(&inst2, scriptedSupplyField));
    }
    EXPECT_EQ(0, api.closeFile(&inst2, 0, 0));
    EXPECT_EQ(0, api.terminate(&inst2));
    finish();
    EXPECT_EQ("\"n1\",\"n2\"\r\n\"one0\"\r\n\"one1\"\r\n\"one2\"\r\n", contents());
    std::ifstream in(path2, std::ios::binary);
    EXPECT_EQ("two0\tx\r\ntwo1\tx\r\ntwo2\tx\r\n",
              std::string(std::istreambuf_iterator<char>(in), {}));
    in.close();
    std::remove(path2.c_str());
}

// The fields of the record being copied, as the reading instance delivered
// them.
std::vector<HostField>& copiedFields() {
    static std::vector<HostField> v;
    return v;
}

int16_t FAE_CALL receiveForCopy(FieldValue* lpValue) {
    copiedFields().push_back({lpValue->wFieldNum, lpValue->lpText});
    return 0;
}

TEST_F(WriterLifecycle, AReadingAndAWritingInstanceTakeTurns) {
    const std::string source = path + ".in";
    writeFile(source, "a,b\r\n\"c\"\"d\",,e f\r\n\r\nlast, \r\n");
    FaeInstance reader{};
    FileSpec readSpec{};
    readSpec.lpszFileName = source.c_str();
    ASSERT_EQ(0, api.initialize(&reader, &readSpec, 0, FAE_DIRECTION_READ));
    ASSERT_EQ(0, api.openFile(&reader, &readSpec, 0));
    begin(FAE_FORMAT_TSVD);
    RecordRequest req{};
    req.lpfnReceiveField = receiveForCopy;
    req.wMode = FAE_MODE_NEXT;
    for (;;) {
        copiedFields().clear();
        const int16_t status = api.getRecord(&reader, &req);
        if (status == END_OF_FILE)
            break;
        ASSERT_EQ(0, status);
        record(copiedFields());
    }
    EXPECT_EQ(0, api.closeFile(&reader, 0, 0));
    EXPECT_EQ(0, api.terminate(&reader));
    finish();
    EXPECT_EQ("a\tb\r\n\"c\"\"d\"\t\te f\r\nlast\r\n", contents());
    std::remove(source.c_str());
}

TEST_F(WriterLifecycle, LinesNeedAFileOpenForWriting) {
    fileSpec.lFormat = FAE_FORMAT_CSVD;
    ASSERT_EQ(0, api.initialize(&inst, &fileSpec, 0, FAE_DIRECTION_WRITE));
    HostRecord rec({{1, "lost"}});
    std::vector<FieldInfo> names = {hostFieldInfo(1, "n")};
    // Before the file is open ...
    EXPECT_EQ(paramErr, putRecord(rec));
    EXPECT_EQ(paramErr, putNames(names));
    EXPECT_TRUE(SupplyScript::current().calls.empty());
    EXPECT_EQ(CPTOKEN_DOS, names[0].wCodePage);
    // ... and after it was closed, nothing is taken.
    ASSERT_EQ(0, api.openFile(&inst, &fileSpec, 0));
    record({{1, "kept"}});
    EXPECT_EQ(0, api.closeFile(&inst, 0, 0));
    EXPECT_EQ(paramErr, putRecord(rec));
    EXPECT_TRUE(SupplyScript::current().calls.empty());
    // A file opened again takes lines again.
    ASSERT_EQ(0, api.openFile(&inst, &fileSpec, 0));
    record({{1, "again"}});
    finish();
    EXPECT_EQ("\"again\"\r\n", contents());
    EXPECT_TRUE(takeReports().empty());
}

TEST_F(WriterLifecycle, ARecordPutToAReadingContextLeavesTheReadingAlone) {
    writeFile(path, "a,b\r\nc,d\r\n");
    ASSERT_EQ(0, api.initialize(&inst, &fileSpec, 0, FAE_DIRECTION_READ));
    ASSERT_EQ(0, api.openFile(&inst, &fileSpec, 0));
    HostRecord rec({{1, "xyz"}});
    EXPECT_EQ(paramErr, putRecord(rec));
    static std::string got;
    got.clear();
    RecordRequest req{};
    req.lpfnReceiveField = [](FieldValue* v) -> int16_t FAE_CALL {
        got += v->lpText;
        return 0;
    };
    req.wMode = FAE_MODE_NEXT;
    EXPECT_EQ(0, api.getRecord(&inst, &req));
    EXPECT_EQ(0, api.getRecord(&inst, &req));
    EXPECT_EQ("abcd", got);
    finish();
    EXPECT_EQ("a,b\r\nc,d\r\n", contents());
}

// Write failures. The POSIX platform fails the nth WriteFile on request.
class WriterFailure : public WriterTest {
  protected:
    void SetUp() override {
        WriterTest::SetUp();
        if (!platformTestFaultsSupported())
            GTEST_SKIP() << "this platform cannot be made to fail";
    }

    void failNextWrite() {
        ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_WRITE, 1, ERROR_DISK_FULL));
    }

    // The one report the failure produced.
    void expectOneReport(int32_t lLine) {
        const auto reports = takeReports();
        ASSERT_EQ(1u, reports.size());
        const ErrorReport& r = reports[0].report;
        EXPECT_EQ(KIND_FILE_REPORT, r.lKind);
        EXPECT_EQ(dskFulErr, r.lStatus);
        EXPECT_EQ(static_cast<uint32_t>(ERROR_DISK_FULL), r.lSysError);
        EXPECT_EQ(lLine, r.lSourceLine);
        EXPECT_STREQ("delimfae", reports[0].szSourceFile);
        EXPECT_EQ(path, reports[0].szFileName);
    }

    static constexpr int32_t KIND_FILE_REPORT = 1;
};

TEST_F(WriterFailure, AFullBufferThatCannotBeWrittenEndsTheRecord) {
    begin(FAE_FORMAT_CSVD);
    record({{1, kFullLineText}});
    failNextWrite();
    HostRecord rec({{1, "b"}});
    EXPECT_EQ(dskFulErr, putRecord(rec));
    expectOneReport(1950);
    EXPECT_EQ("", contents());
    // The bytes that could not be written are still there: ending the
    // instance writes them once, whatever the status of the ending says.
    if (api.abort(&inst) != 0) {
        EXPECT_EQ(0, api.terminate(&inst));
    }
    clearReports();
    EXPECT_EQ(nullptr, inst.lpContext);
    EXPECT_EQ(kFullLine.size(), contents().size());
    EXPECT_TRUE(contents() == kFullLine);
}

TEST_F(WriterFailure, AFailedFlushAtTheCloseIsReported) {
    begin(FAE_FORMAT_TSVD);
    record({{1, "a"}});
    failNextWrite();
    EXPECT_EQ(dskFulErr, api.closeFile(&inst, 0, 0));
    expectOneReport(1962); // the close itself is not reached
    EXPECT_EQ("", contents());
    EXPECT_NE(nullptr, inst.lpContext);
}

// A failed close leaves its output pending: once the disk has room again a
// second close writes it, once, and reports nothing more.
TEST_F(WriterFailure, AFailedCloseCanBeRetried) {
    begin(FAE_FORMAT_TSVD);
    record({{1, "a"}});
    failNextWrite();
    EXPECT_EQ(dskFulErr, api.closeFile(&inst, 0, 0));
    expectOneReport(1962);
    EXPECT_EQ(0, api.closeFile(&inst, 0, 0));
    EXPECT_TRUE(takeReports().empty());
    EXPECT_EQ("a\r\n", contents());
    EXPECT_EQ(0, api.terminate(&inst));
}

// terminateFAE whose flush fails reports and returns the failure, and still
// ends the instance: the file is closed (so it can be removed) and the
// context freed.
TEST_F(WriterFailure, TerminateEndsTheInstanceWhenItsFlushFails) {
    begin(FAE_FORMAT_TSVD);
    record({{1, "a"}});
    failNextWrite();
    EXPECT_EQ(dskFulErr, api.terminate(&inst));
    expectOneReport(1962);
    EXPECT_EQ(nullptr, inst.lpContext);
    EXPECT_EQ("", contents());
    EXPECT_EQ(0, std::remove(path.c_str()));
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, h);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
}

TEST_F(WriterFailure, AFailedFlushInAbortKeepsTheContext) {
    begin(FAE_FORMAT_CSVD, FAE_OPTION_WRAP);
    record({{1, "a"}});
    EXPECT_EQ(0, api.closeFile(&inst, 0, 0));
    failNextWrite();
    EXPECT_EQ(dskFulErr, api.abort(&inst));
    expectOneReport(1962);
    EXPECT_NE(nullptr, inst.lpContext);
    EXPECT_EQ("", contents());
    EXPECT_EQ(0, api.terminate(&inst));
    EXPECT_EQ(nullptr, inst.lpContext);
}

TEST_F(WriterFailure, AFailedWriteInTheHeaderRowIsReported) {
    begin(FAE_FORMAT_TSVD);
    record({{1, std::string(31998, 'h')}}); // 32000 bytes with CR LF
    failNextWrite();
    std::vector<FieldInfo> infos = {hostFieldInfo(1, "Stra\xDF"
                                                     "e"),
                                    hostFieldInfo(2, "b")};
    EXPECT_EQ(dskFulErr, putNames(infos));
    expectOneReport(1950);
    // The name that met the failure was already converted.
    EXPECT_STREQ("Stra\xE1"
                 "e",
                 infos[0].szName);
    EXPECT_EQ(850, infos[0].wCodePage);
}

} // namespace
