// Records by number: the previous, the last and record n are the records
// that reading in order (mode 2) delivers, on files where lines and records
// differ: empty lines, rows of empty fields, line ends inside quotes, a row
// of names with or without data. Each generated file is read in order once,
// then walked in the other modes and compared with that list: after the
// field map, and without one (the index grows as the reading goes).
#include "engine_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one call gave: the record as Records shows it, or "EOF".
std::string got(EngineHost& host, int16_t wMode, int32_t lRecord = 0) {
    const RecordResult r = host.record(wMode, static_cast<int16_t>(lRecord));
    if (r.status == END_OF_FILE) {
        EXPECT_TRUE(r.fields.empty());
        return "EOF";
    }
    EXPECT_EQ(r.status, 0);
    return r.str();
}

// A generated file of rows of every kind, and how many of its rows hold
// data (the row of names included).
struct Generated {
    std::string bytes;
    size_t nDataRows = 0;
};

Generated generate(uint32_t seed, size_t nRows, char delim, bool bNamesRow) {
    Lcg rng(seed);
    const char* const lineEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r"};
    const std::string d(1, delim);
    Generated g;
    if (bNamesRow) {
        // A row of names with data, or one without any.
        if (seed % 3 == 0) {
            g.bytes += d + d + "\r\n";
        } else {
            g.bytes += "name" + d + "\"long\r\nname\"\r\n";
            ++g.nDataRows;
        }
    }
    for (size_t i = 0; i < nRows; ++i) {
        const std::string n = std::to_string(i);
        switch (rng.next(10)) {
        case 0: // an empty line
            break;
        case 1: // a row of empty fields
            g.bytes += d + d + (delim == ',' ? " " + d + "  " : d);
            break;
        case 2: // a line end inside quotes
            g.bytes += "\"x" + n + "\r\ny\"" + d + n;
            ++g.nDataRows;
            break;
        case 3: // a quoted field of several lines, quotes doubled
            g.bytes += n + d + "\"a\n\"\"b\"\"\r\r\nc\"";
            ++g.nDataRows;
            break;
        case 4: // data in the last field only
            g.bytes += d + d + "z" + n;
            ++g.nDataRows;
            break;
        default:
            g.bytes += "r" + n + d + std::string(rng.next(40), 'v');
            ++g.nDataRows;
            break;
        }
        const bool bLast = i + 1 == nRows;
        // The last line ends without a line end now and then.
        if (!bLast || seed % 2 == 0)
            g.bytes += lineEnds[rng.next(6)];
    }
    return g;
}

// Walks the records of an open file in modes 3, 4 and 5 and compares them
// with the list mode 2 delivered. With bMapped the field map was read.
void walk(EngineHost& host, const Rows& rows, bool bMapped) {
    const auto n = static_cast<int32_t>(rows.size());
    // The last record, then backwards to the first and past it.
    if (bMapped) {
        ASSERT_EQ(got(host, FAE_MODE_LAST), n > 0 ? rows[n - 1] : "EOF");
        for (int32_t k = n - 1; k >= 1; --k) {
            ASSERT_EQ(got(host, FAE_MODE_PREVIOUS), rows[k - 1]) << "record " << k;
        }
        EXPECT_EQ(got(host, FAE_MODE_PREVIOUS), "EOF");
        if (n > 0) {
            EXPECT_EQ(got(host, FAE_MODE_NEXT), rows[0]) << "rewound to the first record";
        }
    } else {
        EXPECT_EQ(got(host, FAE_MODE_LAST), "EOF") << "no map, no count of the records";
    }
    // Every record by number, in an order that jumps back and forth.
    Lcg rng(static_cast<uint32_t>(n) + 7);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = 1 + static_cast<int32_t>(rng.next(static_cast<uint32_t>(n)));
        ASSERT_EQ(got(host, FAE_MODE_AT, k), rows[k - 1]) << "record " << k;
        // Reading on, and back, from there.
        if (k < n) {
            ASSERT_EQ(got(host, FAE_MODE_NEXT), rows[k]) << "after record " << k;
        }
        if (k > 1) {
            ASSERT_EQ(got(host, FAE_MODE_PREVIOUS), k < n ? rows[k - 1] : rows[k - 2]);
        }
    }
    for (int32_t k = 1; k <= n; ++k) {
        ASSERT_EQ(got(host, FAE_MODE_AT, k), rows[k - 1]) << "record " << k << " in order";
    }
    EXPECT_EQ(got(host, FAE_MODE_AT, 0), "EOF");
    EXPECT_EQ(got(host, FAE_MODE_AT, -2), "EOF");
    EXPECT_EQ(got(host, FAE_MODE_PREVIOUS), "EOF") << "before number -2";
    EXPECT_EQ(got(host, FAE_MODE_AT, n + 1), "EOF");
    if (n > 0) {
        EXPECT_EQ(got(host, FAE_MODE_PREVIOUS), rows[n - 1]) << "the record before number n + 1";
    }
}

void walkGenerated(char delim) {
    const uint32_t lFormat = delim == ',' ? FAE_FORMAT_CSVD : FAE_FORMAT_TSVD;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        for (const bool bNames : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (bNames ? " names" : ""));
            const Generated g = generate(seed, 150 + 90 * seed, delim, bNames);
            TempFile f(g.bytes);
            EngineHost host(f.path(), lFormat);
            const Rows rows = host.importAll(bNames);
            ASSERT_EQ(rows.size(), g.nDataRows - (bNames && seed % 3 != 0 ? 1 : 0));
            ASSERT_EQ(host.open(), 0);
            walk(host, rows, true);
            EXPECT_EQ(host.close(), 0);
            EXPECT_EQ(host.terminate(), 0);

            // Without a map (and so without the names flag, which comes
            // with it): the index grows from what is read.
            if (bNames)
                continue;
            EngineHost plain(f.path(), lFormat);
            ASSERT_EQ(plain.initialize(), 0);
            ASSERT_EQ(plain.open(), 0);
            walk(plain, rows, false);
            EXPECT_EQ(plain.close(), 0);
        }
    }
}

} // namespace

TEST(RecordIndex, TheIssuesExamples) {
    forEachAnsiCodePage([](unsigned) {
        {
            TempFile f("a,1\r\n\r\nb,2\r\nc,3\r\n");
            EngineHost host(f.path(), FAE_FORMAT_CSVD);
            ASSERT_EQ(host.importAll(), (Rows{"1=a|2=1", "1=b|2=2", "1=c|2=3"}));
            ASSERT_EQ(host.open(), 0);
            EXPECT_EQ(got(host, FAE_MODE_LAST), "1=c|2=3");
        }
        TempFile f("\"x\r\ny\",1\r\nb,2\r\nc,3\r\n");
        EngineHost host(f.path(), FAE_FORMAT_CSVD);
        ASSERT_EQ(host.importAll(), (Rows{"1=x\r\ny|2=1", "1=b|2=2", "1=c|2=3"}));
        ASSERT_EQ(host.open(), 0);
        for (int i = 0; i < 3; ++i)
            got(host, FAE_MODE_NEXT);
        EXPECT_EQ(got(host, FAE_MODE_PREVIOUS), "1=b|2=2");
        EXPECT_EQ(got(host, FAE_MODE_AT, 2), "1=b|2=2");
        EXPECT_EQ(got(host, FAE_MODE_AT, 1), "1=x\r\ny|2=1");
    });
}

// Small files where every record is an edge: one, none but rows without
// data, a names row and nothing else, a last line without line end.
TEST(RecordIndex, SmallFiles) {
    const struct {
        const char* name;
        std::string bytes;
        bool bNames;
    } cases[] = {
        {"one record", "a,b\r\n\r\n\r\n", false},
        {"the last record without line end", "a,b\r\nc,d", false},
        {"rows without data only", "\r\n,,\r\n\r\n", false},
        {"names and nothing else", "h1,h2\r\n\r\n\r\n", true},
        {"names without data, then records", ",\r\na,1\r\nb,2\r\n", true},
        {"names, an empty line, records", "h\r\n\r\na,1\r\n\r\n\r\nb,2", true},
        {"records between empty lines", "\r\n\r\na,1\r\n\r\nb,2\r\n\r\n", false},
    };
    forEachAnsiCodePage([&](unsigned) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            TempFile f(c.bytes);
            EngineHost host(f.path(), FAE_FORMAT_CSVD);
            const Rows rows = host.importAll(c.bNames);
            ASSERT_EQ(host.open(), 0);
            walk(host, rows, true);
        }
    });
}

TEST(RecordIndex, CommaModeFilesInEveryMode) {
    forEachAnsiCodePage([](unsigned) { walkGenerated(','); });
}

TEST(RecordIndex, TabModeFilesInEveryMode) {
    forEachAnsiCodePage([](unsigned) { walkGenerated('\t'); });
}

// Records whose rows straddle the refill point, and entries in every
// buffer of a file of several: the index's offsets hold across refills.
TEST(RecordIndex, RecordsAcrossBuffers) {
    std::string bytes;
    Rows want;
    for (int i = 0; bytes.size() < 200000; ++i) {
        const std::string n = std::to_string(i);
        const std::string text(static_cast<size_t>(i * 37 % 300), 'q');
        bytes += i % 5 == 0 ? "\"" + n + "\r\n" + text + "\"," + n + "\r\n\r\n"
                            : n + "," + text + "\r\n";
        want.push_back(i % 5 == 0 ? "1=" + n + "\r\n" + text + "|2=" + n
                                  : "1=" + n + (text.empty() ? "" : "|2=" + text));
    }
    TempFile f(bytes);
    EngineHost host(f.path(), FAE_FORMAT_CSVD);
    ASSERT_EQ(host.importAll(), want);
    ASSERT_EQ(host.open(), 0);
    walk(host, want, true);
}
