// The reading rules against a plain byte-at-a-time reader written from
// them: generated files whose fields, quotes and line ends fall at every
// offset of the 16- and 32-byte steps the reader scans in and around the
// point where the stream's buffer is refilled.
#include "engine_host.h"

#include "platform/testhooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

struct Expected {
    Rows rows;          // the rows with data, as the host receives them
    size_t maxFields{}; // the most fields in a row, rows without data included
};

// The rules one byte at a time. A last line without line end is a row of
// its own; an empty field cut short by the end of the file is no field.
Expected referenceRead(const std::string& b, char delim, bool comma) {
    Expected e;
    size_t i = 0;
    const size_t n = b.size();
    auto at = [&](size_t k) { return k < n ? b[k] : '\0'; };
    while (i < n) {
        std::string row;
        size_t fields = 0;
        for (bool lineEnd = false; !lineEnd;) {
            ++fields;
            std::string text;
            if (comma)
                while (at(i) == ' ')
                    ++i;
            bool quoted = at(i) == '"';
            if (quoted)
                ++i;
            for (;;) {
                if (i >= n) { // the end of the file ends the row
                    if (text.empty())
                        --fields;
                    lineEnd = true;
                    break;
                }
                const char c = b[i++];
                if (quoted) {
                    if (c != '"') {
                        text += c;
                    } else if (at(i) == '"') {
                        text += '"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                } else if (c == delim) {
                    break;
                } else if (c == '\r' || c == '\n') {
                    if (at(i) == (c == '\r' ? '\n' : '\r'))
                        ++i;
                    lineEnd = true;
                    break;
                } else {
                    text += c;
                }
            }
            if (!text.empty())
                row += (row.empty() ? "" : "|") + std::to_string(fields) + "=" + text;
        }
        if (fields == 0)
            break; // nothing was left
        e.maxFields = std::max(e.maxFields, fields);
        if (!row.empty())
            e.rows.push_back(row);
    }
    return e;
}

// Random text of n bytes from the alphabet.
std::string textOf(Lcg& rng, const std::string& alphabet, uint32_t n) {
    std::string s;
    for (uint32_t k = 0; k < n; ++k)
        s += alphabet[rng.next(static_cast<uint32_t>(alphabet.size()))];
    return s;
}

// A length that is mostly short, often near a multiple of 16, now and
// then long.
uint32_t lengthOf(Lcg& rng) {
    switch (rng.next(8)) {
    case 0:
        return 0;
    case 1:
        return 16 * (1 + rng.next(4)) - 1 + rng.next(3);
    case 2:
        return rng.next(10) == 0 ? 300 + rng.next(3000) : rng.next(80);
    default:
        return rng.next(24);
    }
}

// Rows of fields in every shape the rules know: plain, quoted with
// delimiters, line ends and doubled quotes inside, text after the closing
// quote, blanks before a field, empty fields and empty lines, and every
// kind of line end. Quoted parts are always closed.
std::string generate(uint32_t seed, size_t size, char delim) {
    const std::string plain = std::string("abcxyz \"") + (delim == ',' ? "\t" : "");
    const std::string inner = std::string("abc \r\n\"") + delim;
    const char* const lineEnds[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\n\r", "\r\r"};
    Lcg rng(seed);
    std::string out = delim == ',' ? "h1,h2\r\n" : "h1\th2\r\n";
    while (out.size() < size) {
        const uint32_t nFields = 1 + rng.next(rng.next(4) == 0 ? 40 : 8);
        for (uint32_t i = 0; i < nFields; ++i) {
            if (i)
                out += delim;
            const uint32_t kind = rng.next(10);
            // Blanks before a quote make it data in tab mode, and the
            // quoted part's text would then be cut as fields.
            if (rng.next(10) == 0 && (delim == ',' || kind < 5))
                out += std::string(1 + rng.next(3), ' ');
            if (kind < 5) {
                std::string text = textOf(rng, plain, lengthOf(rng));
                if (!text.empty() && (text[0] == '"' || text[0] == ' '))
                    text[0] = 'q'; // a quote here would open a quoted part
                out += text;
                continue;
            }
            std::string text = textOf(rng, inner, lengthOf(rng));
            std::string quoted = "\"";
            for (char c : text)
                quoted += c == '"' ? "\"\"" : std::string(1, c);
            out += quoted + "\"";
            if (kind == 9)
                out += textOf(rng, plain, rng.next(6));
        }
        out += lineEnds[rng.next(7)];
    }
    return out + "\r\n";
}

void expectSameAsReference(const std::string& bytes, char delim) {
    const bool comma = delim == ',';
    const Expected e = referenceRead(bytes, delim, comma);
    TempFile f(bytes);
    EngineHost host(f.path());
    std::vector<FieldInfo> infos;
    const Rows got = host.importAll(false, &infos);
    EXPECT_EQ(infos.size(), e.maxFields);
    ASSERT_EQ(got.size(), e.rows.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], e.rows[i]) << "row " << i;
    // The records by number address the same records: the last, the ones
    // before it backwards, and numbers spread over the file.
    ASSERT_FALSE(e.rows.empty());
    ASSERT_EQ(host.open(), 0);
    const size_t n = e.rows.size();
    EXPECT_EQ(host.record(FAE_MODE_LAST).str(), e.rows[n - 1]);
    for (size_t k = n - 1; k >= 1 && k + 40 >= n; --k)
        ASSERT_EQ(host.record(FAE_MODE_PREVIOUS).str(), e.rows[k - 1]) << "record " << k;
    for (size_t k = 1; k <= n; k += 1 + k / 3)
        ASSERT_EQ(host.record(FAE_MODE_AT, static_cast<int16_t>(k)).str(), e.rows[k - 1])
            << "record " << k;
    EXPECT_EQ(host.record(FAE_MODE_AT, static_cast<int16_t>(n + 1)).status, END_OF_FILE);
    EXPECT_EQ(host.close(), 0);
}

} // namespace

// The generated bytes are ASCII: each file is read under every code page
// the platform can choose, with lead bytes (the general rules take every
// field) and without.
TEST(ReferenceReader, CommaModeFiles) {
    forEachAnsiCodePage([](unsigned) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(seed);
            expectSameAsReference(generate(seed, 70000 + seed * 1013, ','), ',');
        }
    });
}

TEST(ReferenceReader, TabModeFiles) {
    forEachAnsiCodePage([](unsigned) {
        for (uint32_t seed = 11; seed <= 14; ++seed) {
            SCOPED_TRACE(seed);
            expectSameAsReference(generate(seed, 70000 + seed * 1013, '\t'), '\t');
        }
    });
}

TEST(ReferenceReader, FieldsAtEveryOffsetBeforeTheRefillPoint) {
    forEachAnsiCodePage([](unsigned) {
        // A run of short plain and quoted fields, moved a byte at a time
        // over the last 40 bytes before the refill point at 31996.
        for (size_t pad = 31930; pad < 31990; ++pad) {
            SCOPED_TRACE(pad);
            std::string bytes = "h1,h2\r\n";
            bytes += std::string(pad - bytes.size() - 2, 'p') + "\r\n";
            bytes += "a,\"b,c\",,dd,\"\",e\"f,\"x\r\ny\"\r\n\"g\"\"h\",ij\r\nk\r\n";
            expectSameAsReference(bytes, ',');
        }
    });
}

TEST(ReferenceReader, RowsWhoseOnlyTextIsQuotedAtEveryOffsetOfTheWindows) {
    forEachAnsiCodePage([](unsigned) {
        // Rows whose text is only a doubled quote, a quoted delimiter or a
        // quoted line end, or that hold none at all, each moved a byte at a
        // time over the 32-byte steps the rows are measured in.
        for (size_t pad = 0; pad < 70; ++pad) {
            SCOPED_TRACE(pad);
            std::string bytes = "h1,h2\r\n" + std::string(pad, 'p') + "\r\n";
            bytes += "\"\"\"\",,\"\"\r\n,\"\"\"\"\r\n\"\"\r\n\",\"\r\n\"\r\n\"\n\r,,\r\nk\r\n";
            expectSameAsReference(bytes, ',');
        }
    });
}

TEST(ReferenceReader, LastLineWithoutLineEndInALaterBuffer) {
    forEachAnsiCodePage([](unsigned) {
        // Behind the end of the last read the buffer still holds
        // delimiters of the read before it; the last line must not be cut
        // at them.
        for (size_t size = 64300; size < 64320; ++size) {
            SCOPED_TRACE(size);
            std::string bytes;
            while (bytes.size() + 100 < size)
                bytes += "ab,cd,ef,,g\r\n";
            // A last line of 33 to 100 bytes, reaching into a second block.
            bytes += std::string(size - bytes.size() - 1, 'z');
            bytes += size % 2 ? "\"" : "y";
            expectSameAsReference(bytes, ',');
        }
    });
}

TEST(ReferenceReader, AFieldTooLongForTheBufferGrowsItEvenInOneStreamBuffer) {
    if (!InjectedFault::supported())
        GTEST_SKIP() << "this platform cannot be made to fail";
    // 31800 bytes lie wholly in the first 32000-byte read, but stored with
    // the field buffer's reserve they need more than its 32000 bytes: the
    // buffer must grow, and a refused growth fails the call.
    const std::string big(31800, 'g');
    TempFile f("h,h\r\n" + big + ",x\r\nafter,y\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=h|2=h");
    {
        InjectedFault fault;
        fault.arm(PLATFORM_FAULT_REALLOC, 1, 8); // not enough memory
        clearReports();
        QuietDialogs quiet; // the growth's own assertion on the refused heap
        EXPECT_EQ(host.record(FAE_MODE_NEXT).status, memFullErr);
        const auto reports = takeReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].report.lSourceLine, 1287);
    }
    EXPECT_EQ(host.record(FAE_MODE_FIRST).str(), "1=h|2=h");
    EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=" + big + "|2=x");
    EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=after|2=y");
}
