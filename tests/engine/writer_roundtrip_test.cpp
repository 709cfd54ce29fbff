// Generated records written through the engine and read back through it,
// under a single-byte ANSI code page (1252) and the double-byte 932, in
// comma and tab mode: texts with lead-range bytes right before quotes,
// separators, CR and LF, with field types other than 1 and sizes that do
// not match their texts. Every record reads back with the fields put.
#include "tests/engine/engine_host.h"
#include "tests/engine/writer_host.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Lead bytes of 932 (also DOS letters such as u and e with accents), the
// bytes that matter to the rules, and plain text.
const std::string kLeads = "\x81\x82\x84\x94\x9F\xE0\xE1\xFC";
const std::string kSpecials = "\"\",\t\r\n  ";
const std::string kPlain = "abcdefghijklmnopqrstuvwxyz0123456789;'\xA0\x40";

// Under a double-byte page a text must not end in a lone lead byte: no line
// can carry one, since the reader takes the byte after it along.
bool endsInLoneLeadByte(const std::string& text) {
    bool bLone = false;
    for (size_t i = 0; i < text.size(); ++i) {
        bLone = false;
        if (IsDBCSLeadByte(static_cast<unsigned char>(text[i]))) {
            if (i + 1 == text.size())
                bLone = true;
            else
                ++i;
        }
    }
    return bLone;
}

std::string generatedText(Lcg& rng) {
    const uint32_t pick = rng.next(20);
    const uint32_t len = pick < 3 ? 0 : pick < 19 ? rng.next(24) : 200 + rng.next(40000);
    std::string text;
    while (text.size() < len) {
        const uint32_t kind = rng.next(10);
        if (kind < 3) {
            // A lead-range byte and what follows it.
            text += kLeads[rng.next(static_cast<uint32_t>(kLeads.size()))];
            const std::string& next = rng.next(3) ? kSpecials : kLeads;
            text += next[rng.next(static_cast<uint32_t>(next.size()))];
        } else if (kind < 5) {
            text += kSpecials[rng.next(static_cast<uint32_t>(kSpecials.size()))];
        } else {
            text += kPlain[rng.next(static_cast<uint32_t>(kPlain.size()))];
        }
    }
    if (endsInLoneLeadByte(text))
        text += 'x';
    return text;
}

struct GeneratedRecord {
    std::unique_ptr<HostRecord> lpRecord;
    std::string row; // as Rows show it; empty when no field has text
};

GeneratedRecord generatedRecord(Lcg& rng) {
    std::vector<HostField> fields;
    std::string row;
    int16_t wColumn = 0;
    const uint32_t nFields = rng.next(8);
    for (uint32_t i = 0; i < nFields; ++i) {
        wColumn = static_cast<int16_t>(wColumn + 1 + (rng.next(6) == 0 ? rng.next(3) : 0));
        HostField f{wColumn, generatedText(rng)};
        const int16_t aTypes[] = {1, 1, 2, 0, 3, 7};
        f.wType = aTypes[rng.next(6)];
        const uint32_t lSize = static_cast<uint32_t>(f.text.size());
        const int64_t aSizes[] = {-1, 0, 1, rng.next(lSize + 1), 100000};
        f.dataSize = aSizes[rng.next(5)];
        if (!f.text.empty())
            row += (row.empty() ? "" : "|") + std::to_string(wColumn) + "=" + f.text;
        fields.push_back(std::move(f));
    }
    const int16_t wEnd = rng.next(5) == 0 ? static_cast<int16_t>(wColumn + 1 + rng.next(3)) : 0;
    return {std::make_unique<HostRecord>(std::move(fields), wEnd), row};
}

class WriterRoundTripBase : public WriterTest {
  protected:
    void roundTrip(uint32_t lFormat, uint32_t seed) {
        SCOPED_TRACE(lFormat == FAE_FORMAT_CSVD ? "comma mode" : "tab mode");
        SCOPED_TRACE(seed);
        Lcg rng(seed);
        begin(lFormat);
        // A first line with a separator, for the file to be recognized.
        record({{1, "h1"}, {2, "h2"}});
        Rows expected{"1=h1|2=h2"};
        for (int i = 0; i < 500; ++i) {
            GeneratedRecord r = generatedRecord(rng);
            ASSERT_EQ(0, putRecord(*r.lpRecord));
            if (!r.row.empty())
                expected.push_back(r.row);
        }
        finish();
        inst = FaeInstance{};
        EngineHost host(path);
        const Rows got = host.importAll();
        for (size_t i = 0; i < got.size() && i < expected.size(); ++i)
            ASSERT_EQ(escaped(got[i]), escaped(expected[i])) << "record " << i;
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(takeReports().empty());
    }
};

using WriterRoundTrip = AtCodePage<1252, WriterRoundTripBase>;
using WriterRoundTripDbcs = AtCodePage<932, WriterRoundTripBase>;

} // namespace

TEST_F(WriterRoundTrip, GeneratedRecordsReadBackByteWise) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        roundTrip(FAE_FORMAT_CSVD, seed);
        roundTrip(FAE_FORMAT_TSVD, seed);
    }
}

TEST_F(WriterRoundTripDbcs, GeneratedRecordsReadBack) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        roundTrip(FAE_FORMAT_CSVD, seed);
        roundTrip(FAE_FORMAT_TSVD, seed);
    }
}
