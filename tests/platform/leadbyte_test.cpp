// Lead-byte classification of the ANSI code page.
#include "platform/leadbyte.h"
#include "platform/testhooks.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

// Checks which bytes count as lead bytes under code pages 1252 and 932. A test runs only if its
// page is active already or can be set, and chooses the page before fetching the table.
TEST(LeadBytes, SingleByteCodePageHasNone) {
    if (GetACP() != 1252 && !platformTestSetAnsiCodePage(1252))
        GTEST_SKIP() << "ANSI code page is " << GetACP();
    const LeadByteTable& t = platformLeadBytes();
    for (int b = 0; b < 256; ++b)
        EXPECT_FALSE(t.isLead(static_cast<unsigned char>(b))) << b;
    platformTestSetAnsiCodePage(0);
}

TEST(LeadBytes, ShiftJisRanges) {
    if (GetACP() != 932 && !platformTestSetAnsiCodePage(932))
        GTEST_SKIP() << "ANSI code page is " << GetACP();
    const LeadByteTable& t = platformLeadBytes();
    // Lead bytes lie in 0x81 to 0x9F and 0xE0 to 0xFC; 0x80, 0xA0 and 0xFD are just outside.
    EXPECT_FALSE(t.isLead(0x80));
    EXPECT_TRUE(t.isLead(0x81));
    EXPECT_TRUE(t.isLead(0x9F));
    EXPECT_FALSE(t.isLead(0xA0));
    EXPECT_TRUE(t.isLead(0xE0));
    EXPECT_TRUE(t.isLead(0xFC));
    EXPECT_FALSE(t.isLead(0xFD));
    EXPECT_FALSE(t.isLead('A'));
    platformTestSetAnsiCodePage(0);
}
