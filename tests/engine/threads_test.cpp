// The reading threads against one thread: the same host protocol on the
// same file, once with SEPATEXT_THREADS=1 and once as the module decides,
// must give the same transcript: every call's result, the fields and field
// infos it handed over, its progress, the last-error value at its return
// and the reports the host received, in order. On the test module that
// forces threads with tiny chunks and slots every file crosses their edges;
// on the others the files large enough to gain take the threads where the
// machine has more than one processor.
#include "engine_host.h"

#include "platform/testhooks.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A last-error value no platform call sets: the customer bit set.
constexpr DWORD HOST_LAST_ERROR = 0x20000001;

std::string reportsSince() {
    std::string s;
    for (const RecordedReport& r : takeReports()) {
        s += " report(kind " + std::to_string(r.report.lKind) + " status " +
             std::to_string(r.report.lStatus) + " sys " + std::to_string(r.report.lSysError) +
             " line " + std::to_string(r.report.lSourceLine) + " " + r.szSourceFile + " " +
             r.szFileName + ")";
    }
    return s;
}

std::string fieldsOf(const RecordResult& r) {
    std::string s;
    for (const ReceivedField& f : r.fields) {
        s += "|" + std::to_string(f.wFieldNum) + ":" + std::to_string(f.lDataSize) + "=" + f.text;
        if (!f.bZeroTail)
            s += "(no zeros after)";
    }
    return s;
}

// One step of a host's protocol.
struct Step {
    enum Kind { RECORD, CUT, CLOSE_OPEN, MAP, OPEN_FOR_MAP, CLOSE, OPEN } kind;
    int16_t wMode = FAE_MODE_NEXT;
    int16_t wRecord = 0;
    uint64_t lCutTo = 0;
};

// The map as a host takes it before the records: open for the map, the
// map, close, open.
std::vector<Step> mapFirst() {
    return {{Step::OPEN_FOR_MAP}, {Step::MAP}, {Step::CLOSE}, {Step::OPEN}};
}

// The protocol on path: initialize, then the steps; one line for each
// call. On one thread, or with the threads SEPATEXT_THREADS allows
// (lpszThreads; null: as the module decides).
std::vector<std::string> transcript(const std::string& path, uint32_t lFormat, bool bNames,
                                    int32_t lOption, const std::vector<Step>& steps,
                                    bool bOneThread, const char* lpszThreads = nullptr) {
    const ThreadsSetting setting(bOneThread ? "1" : lpszThreads);
    std::vector<std::string> t;
    clearReports();
    EngineHost host(path, lFormat);
    const auto note = [&](const std::string& what, int16_t status) {
        const DWORD dwErr = GetLastError();
        t.push_back(what + " -> " + std::to_string(status) + " err " + std::to_string(dwErr) +
                    reportsSince());
    };
    const auto map = [&] {
        std::vector<FieldInfo> infos;
        const int16_t status = host.mapInfo(bNames, &infos);
        std::string names;
        for (const FieldInfo& i : infos)
            names += "|" + std::to_string(i.wFieldNum) + "=" + i.szName;
        note("map" + names, status);
    };
    note("initialize", host.initialize(FAE_DIRECTION_READ, lOption));
    for (const Step& s : steps) {
        switch (s.kind) {
        case Step::RECORD: {
            // A value of the host's own before the call: what the call
            // leaves shows whatever of its reading touched the last error.
            SetLastError(HOST_LAST_ERROR);
            const RecordResult r = host.record(s.wMode, s.wRecord);
            note("record " + std::to_string(s.wMode) + "/" + std::to_string(s.wRecord) +
                     " percent " + std::to_string(r.wPercent) + fieldsOf(r),
                 r.status);
            break;
        }
        case Step::CUT: {
            std::error_code ec;
            std::filesystem::resize_file(path, s.lCutTo, ec);
            t.push_back(ec ? "cut refused" : "cut");
            break;
        }
        case Step::CLOSE_OPEN:
            note("close", host.close());
            note("open", host.open());
            break;
        case Step::MAP:
            map();
            break;
        case Step::OPEN_FOR_MAP:
            note("open for map", host.openForMap());
            break;
        case Step::CLOSE:
            note("close", host.close());
            break;
        case Step::OPEN:
            note("open", host.open());
            break;
        }
    }
    note("close", host.close());
    note("terminate", host.terminate());
    return t;
}

// The map, then reading on to the end of the file and a few steps past.
std::vector<Step> readingOn(size_t nRecords) {
    std::vector<Step> steps = mapFirst();
    steps.insert(steps.end(), nRecords + 3, Step{Step::RECORD});
    return steps;
}

// The map, then reading on with records by number, the first, the last
// and steps back among them, and the map again halfway.
std::vector<Step> wandering(uint32_t seed, size_t nSteps) {
    Lcg rng(seed);
    std::vector<Step> steps = mapFirst();
    for (size_t i = 0; i < nSteps; ++i) {
        Step s{Step::RECORD};
        const uint32_t k = rng.next(40);
        if (k == 0)
            s.wMode = FAE_MODE_FIRST;
        else if (k == 1)
            s.wMode = FAE_MODE_PREVIOUS;
        else if (k == 2)
            s.wMode = FAE_MODE_LAST;
        else if (k == 3) {
            s.wMode = FAE_MODE_AT;
            s.wRecord = static_cast<int16_t>(rng.next(60));
        } else if (k == 4) {
            s.kind = Step::CLOSE_OPEN;
        } else if (k == 5 && i == nSteps / 2) {
            s.kind = Step::MAP;
        }
        steps.push_back(s);
    }
    return steps;
}

// Rows of every kind the reading rules know, among them the shapes that
// break a chunk's quote parity (a quote inside an unquoted field), fields
// that span lines and chunks, blanks before fields, every line end, rows
// of empty fields and empty lines.
std::string mixedFile(uint32_t seed, size_t nBytes, char delim) {
    Lcg rng(seed);
    const char* const lineEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r", "\r\r\n"};
    const std::string d(1, delim);
    std::string b = "id" + d + "name" + d + "note\r\n";
    for (size_t i = 0; b.size() < nBytes; ++i) {
        const std::string n = std::to_string(i);
        switch (rng.next(14)) {
        case 0:
            break; // an empty line
        case 1:
            b += d + d + (delim == ',' ? " " + d + "  " : d);
            break;
        case 2:
            b += "\"x" + n + "\r\ny\"" + d + n;
            break;
        case 3:
            b += n + d + "\"a\n\"\"b\"\"\r\r\nc\"" + d + "\"\"";
            break;
        case 4: // a quote inside an unquoted field, an odd number of them
            b += n + d + "ab\"c" + d + "x\"y\"z\"";
            break;
        case 5: // text after a closing quote
            b += "\"q\"r" + d + n;
            break;
        case 6:
            if (delim == ',')
                b += "  " + n + ",   \"b\" ,c";
            else
                b += n + "\t \tc";
            break;
        case 7: { // a quoted part over many lines
            b += "\"";
            for (uint32_t k = rng.next(30); k > 0; --k)
                b += "line " + std::to_string(k) + "\r\n";
            b += "\"" + d + n;
            break;
        }
        default:
            b += "r" + n + d + std::string(rng.next(60), 'v') + d + "\"w" + d + "w\"";
            break;
        }
        b += lineEnds[rng.next(7)];
    }
    return b;
}

struct FileCase {
    std::string name;
    std::string bytes;
    uint32_t lFormat;
};

std::vector<FileCase> fileCases(size_t nBytes) {
    std::vector<FileCase> cases;
    for (uint32_t seed : {1u, 2u, 3u}) {
        cases.push_back(
            {"comma " + std::to_string(seed), mixedFile(seed, nBytes, ','), FAE_FORMAT_CSVD});
        cases.push_back(
            {"tab " + std::to_string(seed), mixedFile(seed + 10, nBytes, '\t'), FAE_FORMAT_TSVD});
    }
    // The last line without a line end, and ended by the DOS mark.
    cases.push_back({"last line open", mixedFile(4, nBytes, ',') + "end,x", FAE_FORMAT_CSVD});
    cases.push_back({"DOS mark", mixedFile(5, nBytes, ',') + "\x1a", FAE_FORMAT_CSVD});
    // Fields longer than the field buffer, which grow it.
    std::string longOnes = mixedFile(6, nBytes / 2, ',');
    longOnes += "a," + std::string(70000, 'L') + ",b\r\n\"" + std::string(40000, 'Q') + "\"\r\n";
    longOnes += mixedFile(7, nBytes / 2, ',');
    cases.push_back({"long fields", longOnes, FAE_FORMAT_CSVD});
    return cases;
}

void expectSameTranscripts(const std::string& path, uint32_t lFormat, bool bNames, int32_t lOption,
                           const std::vector<Step>& steps, const char* lpszThreads = nullptr) {
    const auto one = transcript(path, lFormat, bNames, lOption, steps, true);
    const auto threads = transcript(path, lFormat, bNames, lOption, steps, false, lpszThreads);
    ASSERT_EQ(threads.size(), one.size());
    for (size_t i = 0; i < one.size(); ++i)
        ASSERT_EQ(threads[i], one[i]) << "at step " << i;
}

} // namespace

TEST(Threads, ReadingOnGivesWhatOneThreadGives) {
    std::vector<FileCase> cases = fileCases(20000);
    // And files of several stream buffers: the pipe's reading crosses
    // their refills.
    cases.push_back({"comma, long", mixedFile(21, 140000, ','), FAE_FORMAT_CSVD});
    cases.push_back({"tab, long", mixedFile(22, 140000, '\t'), FAE_FORMAT_TSVD});
    for (const FileCase& c : cases) {
        for (const bool bNames : {false, true}) {
            SCOPED_TRACE(c.name + (bNames ? ", names" : ""));
            TempFile f(c.bytes);
            expectSameTranscripts(f.path(), c.lFormat, bNames, 0, readingOn(6000));
        }
    }
}

// With two threads at most, the pipe's worker reads each block itself
// (with more, a second worker reads them ahead).
TEST(Threads, ReadingOnWithTwoThreadsGivesWhatOneThreadGives) {
    const FileCase cases[] = {
        {"comma, long", mixedFile(23, 140000, ','), FAE_FORMAT_CSVD},
        {"tab, long", mixedFile(24, 140000, '\t'), FAE_FORMAT_TSVD},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile f(c.bytes);
        expectSameTranscripts(f.path(), c.lFormat, true, 0, readingOn(6000), "2");
    }
}

TEST(Threads, EveryModeGivesWhatOneThreadGives) {
    for (const FileCase& c : fileCases(12000)) {
        for (const int32_t lOption : {0, 99}) {
            SCOPED_TRACE(c.name + ", option " + std::to_string(lOption));
            TempFile f(c.bytes);
            expectSameTranscripts(f.path(), c.lFormat, lOption == 99, lOption, wandering(7, 400));
        }
    }
}

// A row with more fields than a number counts fails the map and the
// record that holds it, with the report one thread makes, and the reading
// on after the failure goes on where one thread's does.
TEST(Threads, RowsTooWideFailAsOnOneThread) {
    for (const char delim : {',', '\t'}) {
        std::string wide;
        for (int i = 0; i < 40000; ++i)
            wide += (i ? std::string(1, delim) : "") + (i % 5 == 2 ? "\"f\"" : "f");
        const std::string bytes = mixedFile(8, 3000, delim) + wide + "\r\n" +
                                  mixedFile(9, 3000, delim) + wide + "\r\nlast\r\n";
        SCOPED_TRACE(delim == ',' ? "comma mode" : "tab mode");
        TempFile f(bytes);
        expectSameTranscripts(f.path(), delim == ',' ? FAE_FORMAT_CSVD : FAE_FORMAT_TSVD, false, 0,
                              readingOn(200));
    }
}

// A file cut while it is read fails at the refill where one thread's read
// fails, with its report, whether the cut comes before the map or amid the
// records; where the platform keeps an open file from changing, the cut is
// refused alike in both.
TEST(Threads, AFileCutWhileReadFailsAsOnOneThread) {
    const std::string bytes = mixedFile(11, 150000, ',');
    for (const uint64_t lCut : {uint64_t{0}, uint64_t{5000}, uint64_t{40000}, uint64_t{100000}}) {
        for (const size_t nBefore : {size_t{0}, size_t{1}, size_t{300}}) {
            SCOPED_TRACE(
                "cut to " + std::to_string(lCut) +
                (nBefore ? " after " + std::to_string(nBefore) + " records" : " before the map"));
            // Before the map, or after the map and nBefore records.
            std::vector<Step> steps = {{Step::OPEN_FOR_MAP}};
            if (nBefore == 0)
                steps.push_back({Step::CUT, 0, 0, lCut});
            steps.insert(steps.end(), {{Step::MAP}, {Step::CLOSE}, {Step::OPEN}});
            steps.insert(steps.end(), nBefore, Step{Step::RECORD});
            if (nBefore != 0)
                steps.push_back({Step::CUT, 0, 0, lCut});
            steps.insert(steps.end(), 3000, Step{Step::RECORD});
            // The file made anew for each run: the cut is part of the run.
            // The threads as the module decides, and two at most (the
            // pipe's worker reads its blocks itself).
            TempFile f(bytes);
            f.rewrite(bytes);
            const auto one = transcript(f.path(), FAE_FORMAT_CSVD, false, 0, steps, true);
            for (const char* lpszThreads : {static_cast<const char*>(nullptr), "2"}) {
                f.rewrite(bytes);
                const auto threads =
                    transcript(f.path(), FAE_FORMAT_CSVD, false, 0, steps, false, lpszThreads);
                ASSERT_EQ(threads.size(), one.size());
                for (size_t i = 0; i < one.size(); ++i)
                    ASSERT_EQ(threads[i], one[i]) << "at step " << i;
            }
        }
    }
}

// A file large enough for the threads of the module as shipped, where the
// machine has more than one processor.
TEST(Threads, ALargeFileGivesWhatOneThreadGives) {
    const std::string bytes = mixedFile(12, 5u << 20, ',');
    TempFile f(bytes);
    std::vector<Step> steps = readingOn(5000);
    const std::vector<Step> more = wandering(13, 300);
    steps.insert(steps.end(), more.begin() + 1, more.end()); // the map without opening again
    expectSameTranscripts(f.path(), FAE_FORMAT_CSVD, true, 0, steps);
}
