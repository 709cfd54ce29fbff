// Double-byte characters of the ANSI code page (932 here): a lead byte and
// the byte after it are one character, whatever the second byte is.
#include "engine_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

#define NEEDS_CP932(cp)                                                                            \
    do {                                                                                           \
        if (!(cp).active())                                                                        \
            GTEST_SKIP() << "the ANSI code page is not 932 and cannot be made so";                 \
    } while (0)

// Two Shift-JIS characters: U+3042 and U+65E5.
const std::string kA = "\x82\xA0";
const std::string kNichi = "\x93\xFA";

Rows importRows(const std::string& bytes, uint32_t lFormat = FAE_FORMAT_CSVD) {
    TempFile f(bytes);
    EngineHost host(f.path(), lFormat);
    return host.importAll();
}

} // namespace

TEST(DbcsReading, CharactersStayWholeInFields) {
    AnsiCodePage cp(932);
    NEEDS_CP932(cp);
    EXPECT_EQ(importRows("h," + kA + "\r\n" + kNichi + "x,\"" + kA + kA + "\"\r\n\r\n\r\n"),
              (Rows{"1=h|2=" + kA, "1=" + kNichi + "x|2=" + kA + kA}));
}

TEST(DbcsReading, TrailByteIsNeverADelimiter) {
    AnsiCodePage cp(932);
    NEEDS_CP932(cp);
    // 0x81 pairs with the comma, the quote or the CR after it.
    EXPECT_EQ(importRows("h,h\r\na\x81,b,c\r\n\r\n\r\n"), (Rows{"1=h|2=h", "1=a\x81,b|2=c"}));
    EXPECT_EQ(importRows("h,h\r\n\"a\x81\"\",b\"\r\n\r\n\r\n"),
              (Rows{"1=h|2=h", "1=a\x81\"|2=b\""}));
    EXPECT_EQ(importRows("h\th\r\nx\x81\ty\tz\r\n\r\n\r\n", FAE_FORMAT_TSVD),
              (Rows{"1=h|2=h", "1=x\x81\ty|2=z"}));
    EXPECT_EQ(importRows("h,h\r\nab\x81\r\ncd\r\n"), (Rows{"1=h|2=h", "1=ab\x81\r", "1=cd"}));
}

TEST(DbcsReading, LeadByteAsTheLastByteStandsAlone) {
    AnsiCodePage cp(932);
    NEEDS_CP932(cp);
    EXPECT_EQ(importRows("h,h\r\nab,c\x81"), (Rows{"1=h|2=h", "1=ab|2=c\x81"}));
}

TEST(DbcsReading, CharactersAcrossTheRefillPoint) {
    AnsiCodePage cp(932);
    NEEDS_CP932(cp);
    const std::string head = "h1,h2\r\n";
    // The lead byte at each offset around the refill point of a full buffer.
    for (size_t at = 31990; at <= 32001; ++at) {
        SCOPED_TRACE(at);
        const std::string x(at - head.size() - 2, 'x');
        EXPECT_EQ(importRows(head + "a," + x + kNichi + kA + ",z\r\nq,r\r\n"),
                  (Rows{"1=h1|2=h2", "1=a|2=" + x + kNichi + kA + "|3=z", "1=q|2=r"}));
    }
}

TEST(DbcsReading, RecognitionPairsBytesToo) {
    AnsiCodePage cp(932);
    NEEDS_CP932(cp);
    // Each comma follows a lead byte: no delimiter, so plain lines. A
    // double-byte character is no control character.
    uint32_t lFormat = 0;
    TempFile pairs("a\x81,b\r\nc\x81,d\r\n");
    EXPECT_EQ(recognize(pairs.path(), &lFormat), 0);
    EXPECT_EQ(lFormat, FAE_FORMAT_TSVD);
    TempFile hidden("a\x81\x01,b\r\nc,d\r\nxxxx");
    EXPECT_EQ(recognize(hidden.path(), &lFormat), 0);
    EXPECT_EQ(lFormat, FAE_FORMAT_CSV);
}

// The same bytes in a single-byte code page: every byte stands alone.
TEST(ByteWiseReading, HighBytesAreOrdinaryText) {
    AnsiCodePage cp(1252);
    if (!cp.active())
        GTEST_SKIP() << "needs a single-byte ANSI code page";
    EXPECT_EQ(importRows("h,h\r\na\x81,b,c\r\n\r\n\r\n"), (Rows{"1=h|2=h", "1=a\x81|2=b|3=c"}));
    uint32_t lFormat = 0;
    TempFile pairs("a\x81,b\r\nc\x81,d\r\n");
    EXPECT_EQ(recognize(pairs.path(), &lFormat), 0);
    EXPECT_EQ(lFormat, FAE_FORMAT_CSV);
    TempFile control("a\x81\x01,b\r\nc,d\r\nxxxx");
    EXPECT_EQ(recognize(control.path()), NOT_RECOGNIZED);
}
