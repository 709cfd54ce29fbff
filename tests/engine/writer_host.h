// writer_host.h - a host that exports through the engine, for the writer
// tests: it scripts what SupplyFieldProc and SupplyFieldInfoProc answer and
// reads back the file the engine wrote.
#pragma once

#include "platform/testhooks.h"
#include "tests/common/engine_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// One field the host supplies. dataSize -1 stands for the text's length
// plus its zero; bNullText supplies a null lpText.
struct HostField {
    int16_t wFieldNum;
    std::string text;
    int16_t wType = 1;
    int64_t dataSize = -1;
    bool bNullText = false;
};

// One answer of the host's supplier: its result, and the record it points
// the engine's pointer to (null leaves the pointer as it was).
template <class Rec> struct SupplyStep {
    int16_t wResult;
    Rec* lpRecord;
};

// What the suppliers answer, in order, and the arguments they were called
// with. One script at a time, as the engine runs one export at a time.
struct SupplyScript {
    std::vector<SupplyStep<FieldValue>> fieldSteps;
    std::vector<SupplyStep<FieldInfo>> infoSteps;
    size_t uNext = 0;
    // Per call: the three arguments after the pointer (SupplyFieldProc) or
    // the one after it (SupplyFieldInfoProc).
    std::vector<std::vector<int32_t>> calls;

    static SupplyScript& current() {
        static SupplyScript s;
        return s;
    }
    void reset() { *this = SupplyScript{}; }
};

// Ends a record or row once the script is used up, so that a fault never
// makes the engine ask forever.
inline int16_t FAE_CALL scriptedSupplyField(FieldValue** lppValue, int32_t lA, int32_t lB,
                                            int32_t lCodePage) {
    SupplyScript& s = SupplyScript::current();
    s.calls.push_back({lA, lB, lCodePage});
    if (s.uNext >= s.fieldSteps.size())
        return END_OF_RECORD;
    const SupplyStep<FieldValue>& step = s.fieldSteps[s.uNext++];
    if (step.lpRecord)
        *lppValue = step.lpRecord;
    return step.wResult;
}

inline int16_t FAE_CALL scriptedSupplyFieldInfo(FieldInfo** lppInfo, int32_t lCodePage) {
    SupplyScript& s = SupplyScript::current();
    s.calls.push_back({lCodePage});
    if (s.uNext >= s.infoSteps.size())
        return END_OF_RECORD;
    const SupplyStep<FieldInfo>& step = s.infoSteps[s.uNext++];
    if (step.lpRecord)
        *lppInfo = step.lpRecord;
    return step.wResult;
}

// The FieldValue records of one record, built from HostFields and kept
// alive with their texts while the engine writes.
class HostRecord {
  public:
    explicit HostRecord(std::vector<HostField> fields, int16_t wEndFieldNum = 0)
        : fields_(std::move(fields)), values_(fields_.size()) {
        for (size_t i = 0; i < fields_.size(); ++i) {
            const HostField& f = fields_[i];
            FieldValue& v = values_[i];
            v.wFieldNum = f.wFieldNum;
            v.wType = f.wType;
            v.wCodePage = CPTOKEN_DOS;
            v.lDataSize = f.dataSize < 0 ? static_cast<uint32_t>(f.text.size() + 1)
                                         : static_cast<uint32_t>(f.dataSize);
            v.lpText = f.bNullText ? nullptr : fields_[i].text.c_str();
        }
        end_.wFieldNum = wEndFieldNum;
    }
    HostRecord(const HostRecord&) = delete;
    HostRecord& operator=(const HostRecord&) = delete;

    // The script: one 0 per field, then END_OF_RECORD at the end marker.
    void script() {
        SupplyScript& s = SupplyScript::current();
        s.reset();
        for (FieldValue& v : values_)
            s.fieldSteps.push_back({0, &v});
        s.fieldSteps.push_back({END_OF_RECORD, &end_});
    }

  private:
    std::vector<HostField> fields_;
    std::vector<FieldValue> values_;
    FieldValue end_{};
};

// A FieldInfo as a host fills it for the header row.
inline FieldInfo hostFieldInfo(int16_t wFieldNum, const std::string& name,
                               int16_t wCodePage = CPTOKEN_DOS) {
    FieldInfo info{};
    info.wFieldNum = wFieldNum;
    info.wCodePage = wCodePage;
    name.copy(info.szName, sizeof info.szName - 1);
    return info;
}

// Each test writes its own file in the working directory.
class WriterTest : public ::testing::Test {
  protected:
    const EngineApi& api = EngineApi::get();
    FaeInstance inst{};
    FileSpec fileSpec{};
    std::string path;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::string("wr_") + info->test_suite_name() + "_" + info->name() + ".txt";
        for (char& c : path)
            if (c == '/')
                c = '_';
        std::remove(path.c_str());
        fileSpec.lpszFileName = path.c_str();
        SupplyScript::current().reset();
        clearReports();
    }

    void TearDown() override {
        platformTestClearFaults();
        if (inst.lpContext && api.abort(&inst) != 0)
            api.terminate(&inst);
        std::remove(path.c_str());
        clearReports();
        if (bCodePageSet_)
            platformTestSetAnsiCodePage(0);
    }

    // Makes uCodePage the ANSI code page for the rest of the test where the
    // platform lets a test choose it (the locale's comes back at the end).
    // True when it is in effect.
    bool useAnsiCodePage(unsigned uCodePage) {
        if (GetACP() != uCodePage)
            bCodePageSet_ = platformTestSetAnsiCodePage(uCodePage) || bCodePageSet_;
        return GetACP() == uCodePage;
    }

    // initializeFAE for writing and openFileFAE, both expected to succeed.
    void begin(uint32_t lFormat, int32_t lOption = 0) {
        fileSpec.lFormat = lFormat;
        ASSERT_EQ(0, api.initialize(&inst, &fileSpec, lOption, FAE_DIRECTION_WRITE));
        ASSERT_EQ(0, api.openFile(&inst, &fileSpec, 0));
    }

    // closeFileFAE and terminateFAE, both expected to succeed.
    void finish() {
        EXPECT_EQ(0, api.closeFile(&inst, 0, 0));
        EXPECT_EQ(0, api.terminate(&inst));
    }

    int16_t putRecord(HostRecord& rec) {
        rec.script();
        return api.putRecord(&inst, scriptedSupplyField);
    }

    // Writes one record and expects success.
    void record(std::vector<HostField> fields, int16_t wEnd = 0) {
        HostRecord rec(std::move(fields), wEnd);
        EXPECT_EQ(0, putRecord(rec));
    }

    // putMapInfoFAE with the names flag and the given FieldInfo answers,
    // each 0, then END_OF_RECORD.
    int16_t putNames(std::vector<FieldInfo>& infos, int16_t wNamesInFirstRow = 1) {
        SupplyScript& s = SupplyScript::current();
        s.reset();
        for (FieldInfo& i : infos)
            s.infoSteps.push_back({0, &i});
        s.infoSteps.push_back({END_OF_RECORD, nullptr});
        MapInfo map{};
        map.wNamesInFirstRow = wNamesInFirstRow;
        return api.putMapInfo(&inst, scriptedSupplyFieldInfo, &map);
    }

    std::string contents() const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    bool bCodePageSet_ = false;
};

// A writer test (Base) under the ANSI code page kCodePage, skipped where it
// is not in effect and the platform does not let a test choose it.
template <unsigned kCodePage, class Base = WriterTest> class AtCodePage : public Base {
  protected:
    void SetUp() override {
        Base::SetUp();
        if (!this->useAnsiCodePage(kCodePage))
            GTEST_SKIP() << "ANSI code page is " << GetACP() << " and cannot be made " << kCodePage;
    }
};

// Shows bytes in C escapes, so that a failed comparison is readable.
inline std::string escaped(const std::string& s) {
    std::string out;
    char buf[8];
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}
