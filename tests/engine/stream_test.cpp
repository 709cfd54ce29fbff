// The text stream across its 32000-byte buffers: refills in the middle of
// line ends, doubled quotes and fields, and files of exact buffer sizes.
#include "engine_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr size_t BUFFER = 32000;
constexpr size_t REFILL_AT = 31996;

// Comma-mode text with its expected rows, built from random fields.
struct Generated {
    std::string bytes = "h1,h2\r\n";
    Rows rows{"1=h1|2=h2"};
};

bool needsQuotes(const std::string& s) {
    return !s.empty() && (s[0] == ' ' || s.find_first_of(",\"\r\n") != std::string::npos);
}

std::string quote(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
}

Generated generate(uint32_t seed, size_t size) {
    static const char alphabet[] = "abcdefgh ,\"\r\n12";
    Lcg rng(seed);
    Generated g;
    while (g.bytes.size() < size) {
        const uint32_t nFields = 1 + rng.next(6);
        std::string line;
        std::string row;
        for (uint32_t i = 1; i <= nFields; ++i) {
            std::string text;
            const uint32_t len = rng.next(4) == 0 ? 0 : rng.next(rng.next(10) == 0 ? 3000 : 12);
            for (uint32_t k = 0; k < len; ++k)
                text += alphabet[rng.next(sizeof alphabet - 1)];
            if (i > 1)
                line += ',';
            line += needsQuotes(text) ? quote(text) : text;
            if (!text.empty())
                row += (row.empty() ? "" : "|") + std::to_string(i) + "=" + text;
        }
        g.bytes += line + "\r\n";
        if (!row.empty())
            g.rows.push_back(row);
    }
    return g;
}

Rows importRows(const std::string& bytes) {
    TempFile f(bytes);
    EngineHost host(f.path());
    return host.importAll();
}

} // namespace

TEST(Stream, GeneratedFilesAcrossManyBuffers) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        const Generated g = generate(seed, 150000 + seed * 7);
        const Rows got = importRows(g.bytes);
        ASSERT_EQ(got.size(), g.rows.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], g.rows[i]) << "row " << i;
    }
}

TEST(Stream, PairsAndFieldsAtTheRefillPoint) {
    // The second line puts a CR LF, a doubled quote or a field end at each
    // offset around the point where a full buffer is refilled.
    const std::string head = "h1,h2\r\n";
    for (size_t at = REFILL_AT - 6; at <= BUFFER + 2; ++at) {
        SCOPED_TRACE(at);
        const size_t fill = at - head.size() - 2; // bytes before the pair
        const std::string x(fill, 'x');
        // CR LF at offset at.
        EXPECT_EQ(importRows(head + "a," + x + "\r\nb,c\r\n"),
                  (Rows{"1=h1|2=h2", "1=a|2=" + x, "1=b|2=c"}));
        // A doubled quote at offset at (the opening quote stands before x).
        const std::string xq(fill - 1, 'x');
        EXPECT_EQ(importRows(head + "a,\"" + xq + "\"\"q\",z\r\n"),
                  (Rows{"1=h1|2=h2", "1=a|2=" + xq + "\"q|3=z"}));
    }
}

TEST(Stream, FilesOfExactBufferSizes) {
    for (const size_t size : {BUFFER - 1, BUFFER, BUFFER + 1, 2 * BUFFER, 2 * BUFFER + 4}) {
        SCOPED_TRACE(size);
        std::string bytes;
        Rows rows;
        for (int i = 0; bytes.size() + 40 < size; ++i) {
            const std::string line = std::to_string(i) + ",v" + std::to_string(i * 7);
            bytes += line + "\r\n";
            rows.push_back("1=" + std::to_string(i) + "|2=v" + std::to_string(i * 7));
        }
        const std::string last(size - bytes.size() - 4, 'L');
        bytes += "e," + last + "\r\n";
        rows.push_back("1=e|2=" + last);
        ASSERT_EQ(bytes.size(), size);
        EXPECT_EQ(importRows(bytes), rows);
    }
}
