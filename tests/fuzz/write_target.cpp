// write_target.cpp - fuzz target: a host's export of fuzzed fields. The
// file written must be the lines the writing rules give for them, and a
// comma- or tab-separated file written in the single-byte code page must
// read back as the fields written. Under a failure the file holds, in
// order, the lines of every call that succeeded and at most a part of the
// line of the call that failed: nothing lost, nothing twice.
//
// With FUZZ_MISUSE the host first tries a direction that is neither
// reading nor writing (refused, the old file untouched), opens a second
// file while the first is open (the first is closed with all its lines),
// gives the row of names in the DOS code page, and a failing write (the
// fault of operation 4) puts out part of its bytes before the disk is
// full (byte 3 of the header times 128).
//
// The fuzzed text is cut into records at byte 0x1E and into fields at
// byte 0x1F. Inside a field's text these bytes are taken out and mark it:
//   0x1D  the field stands one column further on (a column left empty)
//   0x1C  the record's end names one column more (empty columns at the end)
//   0x1B  the field is not text (wType 2)
//   0x19  the field's lDataSize covers half its text
//   0x18  the field names column 1, whatever the columns before it
// Bytes 0 are dropped: texts end at their first zero.
#include "check.h"
#include "fuzz_host.h"
#include "reading.h"
#include "session.h"

#include "platform/win32.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct OutField {
    FieldValue value{};
    std::string text;
    int16_t wWritten = 0; // the column it is written in
};

struct OutRecord {
    std::vector<OutField> fields;
    int16_t wEndColumn = 1; // wFieldNum where the supplier answers END_OF_RECORD
};

std::vector<OutRecord> cutRecords(const std::string& source) {
    std::vector<OutRecord> records;
    size_t start = 0;
    while (start < source.size()) {
        size_t end = source.find('\x1E', start);
        if (end == std::string::npos)
            end = source.size();
        OutRecord r;
        int16_t wColumn = 0;
        int16_t wExtra = 0;
        if (end > start) {
            size_t f = start;
            while (true) {
                size_t fe = std::min(source.find('\x1F', f), end);
                OutField out;
                int16_t wSkip = 0;
                bool bColumnOne = false, bHalf = false, bNotText = false;
                out.text.reserve(fe - f);
                for (size_t i = f; i < fe; ++i) {
                    // Runs of plain text go over at once.
                    size_t run = i;
                    while (run<fe&& static_cast<unsigned char>(source[run])> 0x1D)
                        ++run;
                    if (run != i) {
                        out.text.append(source, i, run - i);
                        i = run - 1;
                        continue;
                    }
                    switch (const char c = source[i]) {
                    case '\x1D':
                        ++wSkip;
                        break;
                    case '\x1C':
                        ++wExtra;
                        break;
                    case '\x1B':
                        bNotText = true;
                        break;
                    case '\x19':
                        bHalf = true;
                        break;
                    case '\x18':
                        bColumnOne = true;
                        break;
                    case '\0':
                        break;
                    default:
                        out.text += c;
                    }
                }
                // A column number not past the last one written puts the
                // field in the next column.
                const int16_t wNext = static_cast<int16_t>(wColumn + 1);
                out.value.wFieldNum = bColumnOne ? 1 : static_cast<int16_t>(wNext + wSkip);
                wColumn = std::max(wNext, out.value.wFieldNum);
                out.wWritten = wColumn;
                out.value.wType = bNotText ? 2 : 1;
                out.value.wCodePage = CPTOKEN_DOS;
                const uint32_t lSize = static_cast<uint32_t>(out.text.size()) + 1;
                out.value.lDataSize = bHalf ? lSize / 2 : lSize;
                r.fields.push_back(std::move(out));
                if (fe >= end)
                    break;
                f = fe + 1;
            }
        }
        r.wEndColumn = static_cast<int16_t>(wColumn + 1 + wExtra);
        records.push_back(std::move(r));
        start = end + 1;
    }
    return records;
}

std::string padding(const FuzzRun& run) {
    std::string pad;
    switch (run.padding) {
    case Padding::None:
        break;
    case Padding::Lines: {
        // Records of two fields whose lines fill the stream's buffer, then
        // short ones up to the padding's end.
        const std::string field(38, 'p');
        const std::string record = field + '\x1F' + field + '\x1E';
        while (pad.size() + record.size() + 6 <= run.uPadTo)
            pad += record;
        while (pad.size() + 6 <= run.uPadTo)
            pad += "ab\x1F"
                   "cd\x1E";
        break;
    }
    case Padding::LongField:
        pad.assign(run.uPadTo, 'x');
        break;
    case Padding::LongQuoted:
        // Quotes, each written twice, around the buffer's end.
        for (size_t i = 0; i < run.uPadTo; ++i)
            pad += i % 2 ? '"' : 'x';
        break;
    }
    return pad;
}

// The lead bytes of the ANSI code page in effect, taken once per run.
bool g_abLead[256];

void takeLeadBytes() {
    for (unsigned b = 0; b < 256; ++b)
        g_abLead[b] = IsDBCSLeadByte(static_cast<BYTE>(b)) != FALSE;
}

// Whether byte i of the text begins a character of two bytes: a lead byte
// of the ANSI code page with a byte after it, as the reader steps them.
bool pairsAt(const std::string& text, size_t i) {
    return g_abLead[static_cast<unsigned char>(text[i])] && i + 1 < text.size();
}

// True when the text's last byte is a lead byte with nothing to pair with:
// no line under that code page can carry it, so it cannot read back.
bool endsInLoneLead(const std::string& text) {
    size_t last = 0; // where the last character begins
    for (size_t i = 0; i < text.size(); i += pairsAt(text, i) ? 2 : 1)
        last = i;
    return !text.empty() && last == text.size() - 1 &&
           g_abLead[static_cast<unsigned char>(text.back())];
}

// The writers' quoting rule, written out again from its description: the
// whole text is judged, a character at a time.
bool needsQuotesModel(const std::string& text) {
    if (text.empty())
        return false;
    bool bLastBlank = false;
    for (size_t i = 0; i < text.size();) {
        if (pairsAt(text, i)) {
            i += 2;
            bLastBlank = false;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 9 || c == 10 || c == 13 || c == '"' || c == ',' || (c == ' ' && i == 0))
            return true;
        bLastBlank = c == ' ';
        ++i;
    }
    return bLastBlank;
}

void putText(std::string& out, const std::string& text, bool bQuotes) {
    if (bQuotes)
        out += '"';
    // A quote that is a character of its own goes out twice; a byte that
    // trails a lead byte is part of that character.
    for (size_t i = 0; i < text.size();) {
        const size_t n = pairsAt(text, i) ? 2 : 1;
        out.append(text, i, n);
        if (n == 1 && text[i] == '"')
            out += '"';
        i += n;
    }
    if (bQuotes)
        out += '"';
}

// The line a record or the row of names is written as.
std::string lineModel(const std::vector<OutField>& fields, int16_t wEndColumn, bool bComma,
                      bool bHeader) {
    const char sep = bComma ? ',' : '\t';
    std::string line;
    int16_t wColumn = 0;
    auto fillTo = [&](int16_t wFieldNum) {
        while (wColumn + 1 < wFieldNum) {
            if (wColumn != 0)
                line += sep;
            ++wColumn;
        }
    };
    for (const OutField& f : fields) {
        fillTo(f.value.wFieldNum);
        if (wColumn != 0)
            line += sep;
        // Tab mode judges the whole text, whatever its type and size say.
        putText(line, f.text, bComma || needsQuotesModel(f.text));
        ++wColumn;
    }
    if (bHeader)
        return fields.empty() ? std::string() : line + "\r\n";
    fillTo(wEndColumn);
    return line + "\r\n";
}

// The host's suppliers, one record or row of names at a time.
struct Supply {
    OutRecord* lpRecord = nullptr;
    size_t uNext = 0;
    FieldValue end{};
    std::vector<FieldInfo> infos;
} supply;

int16_t FAE_CALL supplyField(FieldValue** lppValue, int32_t l1, int32_t l2, int32_t lCodePage) {
    FUZZ_CHECK(lppValue && l1 == 0 && l2 == 0 && lCodePage == CPTOKEN_DOS);
    OutRecord& r = *supply.lpRecord;
    if (supply.uNext == r.fields.size()) {
        supply.end = FieldValue{};
        supply.end.wFieldNum = r.wEndColumn;
        *lppValue = &supply.end;
        return END_OF_RECORD;
    }
    OutField& f = r.fields[supply.uNext++];
    f.value.lpText = f.text.c_str();
    *lppValue = &f.value;
    return 0;
}

int16_t FAE_CALL supplyFieldInfo(FieldInfo** lppInfo, int32_t lCodePage) {
    FUZZ_CHECK(lppInfo && lCodePage == CPTOKEN_DOS);
    if (supply.uNext == supply.infos.size())
        return END_OF_RECORD;
    *lppInfo = &supply.infos[supply.uNext++];
    return 0;
}

// The names of the first record, as the host's FieldInfo records: in the
// Windows code page, so that converting them changes nothing, or in the
// DOS code page.
void makeNames(OutRecord& names, int16_t wCodePage) {
    supply.infos.clear();
    for (OutField& f : names.fields) {
        if (f.text.size() > 127)
            f.text.resize(127);
        FieldInfo i{};
        i.wFieldNum = f.value.wFieldNum;
        i.wCodePage = wCodePage;
        std::memcpy(i.szName, f.text.c_str(), f.text.size() + 1);
        supply.infos.push_back(i);
    }
}

// Reads the written file back; the records that hold text must come back
// as written.
void readBack(const char* lpszPath, const std::vector<OutRecord>& records, uint32_t lFormat,
              const std::string& bytes, const Explained& why) {
    FileSpec probe{};
    probe.lpszFileName = lpszPath;
    RecognizeReply reply{&probe, 0, 0};
    FaeInstance probeInst{};
    const int16_t wRecognized = recognizeFileFAE(&probeInst, &reply);
    FUZZ_CHECK(wRecognized == 0 || wRecognized == NOT_RECOGNIZED);
    // The sniffer judges by counting delimiters outside quotes; a file of
    // one column may look like another form, which is no fault here.
    const bool bSame =
        wRecognized == 0 &&
        (reply.lFormat == FAE_FORMAT_TSVD ||
         reply.lFormat == (lFormat == FAE_FORMAT_CSVD ? FAE_FORMAT_CSV : FAE_FORMAT_TSV));
    if (!bSame)
        return;
    std::vector<Record> expected;
    for (const OutRecord& written : records) {
        Record r;
        for (const OutField& f : written.fields) {
            if (!f.text.empty())
                r.push_back({f.wWritten, f.text});
        }
        if (!r.empty())
            expected.push_back(std::move(r));
    }
    Session s(lpszPath, lFormat, why);
    FUZZ_CHECK(initializeFAE(&s.inst, &s.fileSpec, 0, FAE_DIRECTION_READ) == 0);
    FUZZ_CHECK(openFileFAE(&s.inst, &s.fileSpec, 0) == 0);
    const FileFacts facts(bytes);
    RecordAnswer a;
    for (const Record& want : expected) {
        readRecord(s, facts, FAE_MODE_NEXT, 0, a);
        FUZZ_CHECK(a.status == 0);
        FUZZ_CHECK(a.fields == want);
    }
    readRecord(s, facts, FAE_MODE_NEXT, 0, a);
    FUZZ_CHECK(a.status == END_OF_FILE);
    FUZZ_CHECK(closeFileFAE(&s.inst, 0, 0) == 0);
    s.terminate();
}

// What a file must hold: the lines of the calls that succeeded, then at
// most a part of the line of the call that failed.
struct Lines {
    std::string done;
    std::string failing;

    void check(const char* lpszPath) const {
        const std::string bytes = getFile(lpszPath);
        FUZZ_CHECK(bytes.compare(0, done.size(), done) == 0);
        FUZZ_CHECK(bytes.size() <= done.size() + failing.size());
        FUZZ_CHECK(bytes.compare(done.size(), std::string::npos, failing, 0,
                                 bytes.size() - std::min(bytes.size(), done.size())) == 0);
    }
};

// initializeFAE with a direction other than reading and writing.
void oddDirection(const FuzzRun& run) {
    static const int32_t alDirections[] = {0, 3, -1, 0x7FFF};
    FaeInstance inst{};
    FileSpec fileSpec{};
    fileSpec.lpszFileName = kFuzzFile;
    fileSpec.lFormat = FAE_FORMAT_CSVD;
    FUZZ_CHECK(initializeFAE(&inst, &fileSpec, 0, alDirections[run.abSteps[1] & 3]) == paramErr);
    FUZZ_CHECK(inst.lpContext == nullptr);
    FUZZ_CHECK(getFile(kFuzzFile) == "old contents");
}

// The export itself; the lines that must be in the file at its end.
void exportRecords(const FuzzRun& run, std::vector<OutRecord>& records, Session& s, Lines& lines,
                   const char*& lpszPath) {
    const bool bNames = run.has(FUZZ_NAMES) && !records.empty();
    const bool bWrap = run.has(FUZZ_WRAP);
    const bool bComma = !run.has(FUZZ_TAB);
    const bool bMisuse = run.has(FUZZ_MISUSE);
    if (!s.expect(
            initializeFAE(&s.inst, &s.fileSpec, bWrap ? FAE_OPTION_WRAP : 0, FAE_DIRECTION_WRITE),
            {0}) ||
        !s.expect(openFileFAE(&s.inst, &s.fileSpec, 0), {0}))
        return;
    lpszPath = kFuzzFile;
    s.map.wNamesInFirstRow = bNames ? 1 : 0;
    if (bNames)
        makeNames(records[0], bMisuse ? CPTOKEN_DOS : CPTOKEN_WINDOWS);
    supply.uNext = 0;
    const int16_t wNames = putMapInfoFAE(&s.inst, supplyFieldInfo, &s.map);
    if (bNames) {
        // The names as the conversion left them go out.
        std::vector<OutField> written = records[0].fields;
        for (size_t i = 0; i < written.size(); ++i) {
            const FieldInfo& info = supply.infos[i];
            FUZZ_CHECK(strnlen(info.szName, sizeof info.szName) < sizeof info.szName);
            written[i].text = info.szName;
        }
        (wNames == 0 ? lines.done : lines.failing) += lineModel(written, 0, bComma, true);
    }
    if (!s.expect(wNames, {0}))
        return;
    for (size_t i = 0; i < supply.infos.size() && bNames; ++i) {
        // Names of the Windows code page are left as they are, and so are
        // names of plain ASCII in the DOS code page.
        const FieldInfo& info = supply.infos[i];
        const std::string& name = records[0].fields[i].text;
        const bool bAscii = std::all_of(name.begin(), name.end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 128; });
        FUZZ_CHECK(info.wCodePage == (bMisuse ? 850 : 1252));
        FUZZ_CHECK((bMisuse && !bAscii) || name == info.szName);
    }
    const size_t uFirst = bNames ? 1 : 0;
    const size_t uSecondOpen = bMisuse ? uFirst + run.abSteps[2] % (records.size() + 1) : SIZE_MAX;
    for (size_t i = uFirst; i < records.size(); ++i) {
        if (i == uSecondOpen) {
            s.fileSpec.lpszFileName = kFuzzOtherFile;
            if (!s.expect(openFileFAE(&s.inst, &s.fileSpec, 0), {0}))
                return;
            // The first file was closed with all its lines; the second is new.
            lines.check(kFuzzFile);
            lines = Lines{};
            lpszPath = kFuzzOtherFile;
        }
        supply.lpRecord = &records[i];
        supply.uNext = 0;
        const std::string line = lineModel(records[i].fields, records[i].wEndColumn, bComma, false);
        const int16_t status = putRecordFAE(&s.inst, supplyField);
        (status == 0 ? lines.done : lines.failing) += line;
        if (!s.expect(status, {0}))
            return;
        FUZZ_CHECK(supply.uNext == records[i].fields.size());
    }
    // With option 99 closing leaves the file open; aborting writes it out.
    if (!s.expect(closeFileFAE(&s.inst, 0, 0), {0}))
        return;
    if (bWrap)
        s.abort();
    else
        s.terminate();
}

void writeRun(const FuzzRun& run, Explained& why) {
    takeLeadBytes();
    std::vector<OutRecord> records = cutRecords(padding(run) + run.text);
    const bool bComma = !run.has(FUZZ_TAB);
    const uint32_t lFormat = bComma ? FAE_FORMAT_CSVD : FAE_FORMAT_TSVD;
    putFile(kFuzzFile, "old contents");
    if (run.has(FUZZ_MISUSE)) {
        oddDirection(run);
        if (run.has(FUZZ_FAULT) && run.uFaultOp == PLATFORM_FAULT_WRITE) {
            platformTestClearFaults();
            armPartialTransfer(why, PLATFORM_FAULT_WRITE, run.uFaultNth, run.abSteps[0] * 128u,
                               ERROR_DISK_FULL);
        }
    }
    Lines lines;
    const char* lpszPath = nullptr; // the file open for writing, once one is
    {
        Session s(kFuzzFile, lFormat, why);
        exportRecords(run, records, s, lines, lpszPath);
    }
    if (!lpszPath)
        return; // no file was opened for writing: there are no lines to check
    lines.check(lpszPath);
    if (why.bFault || !lines.failing.empty() || lpszPath != kFuzzFile)
        return;
    // Every text reads back but one whose last byte is a lone lead byte.
    bool bExact = true;
    for (const OutRecord& r : records) {
        for (const OutField& f : r.fields)
            bExact = bExact && !endsInLoneLead(f.text);
    }
    if (bExact && !(run.has(FUZZ_NAMES) && !records.empty()))
        readBack(kFuzzFile, records, lFormat, lines.done, why);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* lpData, size_t size) {
    return fuzzOne(lpData, size, writeRun, PLATFORM_FAULT_CODEPAGE);
}
