// The record writer's doubled quotes, copied 16 bytes at a time: texts of
// every length around the copy's steps with quotes at every place, and the
// same texts meeting the end of the 32000-byte stream buffer at every
// offset, in both modes: tab mode decides on quotes by the whole text also
// where the buffer is written out before the text is.
#include "tests/engine/writer_host.h"

#include <string>
#include <vector>

namespace {

std::string doubled(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '"' ? "\"\"" : std::string(1, c);
    return out;
}

// Texts of 0 to 40 bytes: without quotes, with one quote at each place,
// with quotes in a row, and made only of quotes.
std::vector<std::string> quoteTexts() {
    std::vector<std::string> texts;
    for (size_t len = 0; len <= 40; ++len) {
        std::string plain;
        for (size_t i = 0; i < len; ++i)
            plain += static_cast<char>('a' + i % 26);
        texts.push_back(plain);
        for (size_t at = 0; at < len; ++at) {
            std::string one = plain;
            one[at] = '"';
            texts.push_back(one);
        }
        if (len >= 3) {
            std::string run = plain;
            run.replace(len / 2 - 1, 3, "\"\"\"");
            texts.push_back(run);
        }
        texts.push_back(std::string(len, '"'));
    }
    return texts;
}

// The tab-mode rule, written out again.
bool tabNeedsQuotes(const std::string& text) {
    return !text.empty() && (text.front() == ' ' || text.back() == ' ' ||
                             text.find_first_of("\t\r\n\",") != std::string::npos);
}

// Texts of 1 to 40 bytes for the tab-mode rule: bare; with each byte that
// forces quotes at each place; with a blank at the end; and each of these
// with a control byte that forces nothing (1 to 8, 11, 12) a few places
// earlier, so that the copy steps past it before it meets what decides.
std::vector<std::string> tabRuleTexts() {
    const std::string kForcing = "\t\n\r\",";
    const std::string kHarmless = "\x01\x02\x03\x04\x05\x06\x07\x08\x0B\x0C";
    std::vector<std::string> texts;
    for (size_t len = 1; len <= 40; ++len) {
        std::string plain;
        for (size_t i = 0; i < len; ++i)
            plain += static_cast<char>('a' + i % 26);
        std::vector<std::string> base{plain, plain.substr(0, len - 1) + " "};
        for (size_t at = 0; at < len; ++at) {
            std::string t = plain;
            t[at] = kForcing[(len + at) % kForcing.size()];
            base.push_back(t);
        }
        for (const std::string& t : base) {
            texts.push_back(t);
            const size_t decides = t.find_first_of(kForcing + " ");
            const size_t at = decides == std::string::npos ? len / 2 : decides / 2;
            if (at != decides && t[at] != ' ') {
                std::string c = t;
                c[at] = kHarmless[(len + at) % kHarmless.size()];
                texts.push_back(c);
            }
        }
    }
    return texts;
}

class WriterQuotes : public WriterTest {
  protected:
    // Each text in column 1 of a record, "x" in column 2: the file holds
    // line(text) for each.
    template <class Line>
    void writesLines(uint32_t lFormat, const std::vector<std::string>& texts, Line line) {
        begin(lFormat);
        std::string expected;
        for (const std::string& text : texts) {
            record({{1, text}, {2, "x"}});
            expected += line(text);
        }
        finish();
        const std::string got = contents();
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
};

} // namespace

TEST_F(WriterQuotes, EveryLengthAndPlace) {
    writesLines(FAE_FORMAT_CSVD, quoteTexts(),
                [](const std::string& text) { return "\"" + doubled(text) + "\",\"x\"\r\n"; });
}

TEST_F(WriterQuotes, TabModeEveryLengthAndPlace) {
    writesLines(FAE_FORMAT_TSVD, tabRuleTexts(), [](const std::string& text) {
        return (tabNeedsQuotes(text) ? "\"" + doubled(text) + "\"" : text) + "\tx\r\n";
    });
}

TEST_F(WriterQuotes, TextsMeetingTheEndOfTheStreamBuffer) {
    // A first line of n bytes, then quoted texts of 16 to 40 bytes, so that
    // they reach the buffer's end at each of their offsets.
    const std::string text = "ab\"cdefghij\"\"klmnopqrstu\"vwxyz0123456789\"";
    for (size_t n = 31930; n < 31990; n += 3) {
        SCOPED_TRACE(n);
        const std::string pad(n - 4, 'p'); // with its quotes and CR LF
        begin(FAE_FORMAT_CSVD);
        record({{1, pad}});
        std::string expected = "\"" + pad + "\"\r\n";
        for (size_t len = 16; len <= text.size(); ++len) {
            record({{1, text.substr(0, len)}});
            expected += "\"" + doubled(text.substr(0, len)) + "\"\r\n";
        }
        finish();
        const std::string got = contents();
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

TEST_F(WriterQuotes, TabModeTextsMeetingTheEndOfTheStreamBuffer) {
    // Texts of 1 to 40 bytes, bare or needing quotes for something at their
    // start, middle or end, reaching the buffer's end at each of their
    // offsets.
    const std::string plain = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    std::vector<std::string> texts;
    for (size_t len = 1; len <= plain.size(); len += 3) {
        const std::string t = plain.substr(0, len);
        texts.push_back(t);
        texts.push_back(t + " ");
        texts.push_back(" " + t);
        texts.push_back(t.substr(0, len / 2) + "," + t.substr(len / 2));
        texts.push_back(t + "\"");
        texts.push_back(t.substr(0, len / 2) + "\r\n" + t.substr(len / 2));
    }
    for (size_t n = 31900; n < 31990; n += 7) {
        SCOPED_TRACE(n);
        const std::string pad(n - 2, 'p'); // with its CR LF
        begin(FAE_FORMAT_TSVD);
        record({{1, pad}});
        std::string expected = pad + "\r\n";
        for (const std::string& t : texts) {
            record({{1, "x"}, {2, t}});
            expected += "x\t" + (tabNeedsQuotes(t) ? "\"" + doubled(t) + "\"" : t) + "\r\n";
        }
        finish();
        inst = FaeInstance{};
        const std::string got = contents();
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}
