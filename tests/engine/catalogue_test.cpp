// The format catalogue: the format list block, descriptions, default file.
#include "engine_host.h"

#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A host format list block: a length word and that many data bytes.
HGLOBAL makeBlock(uint32_t lLen, unsigned char fill) {
    // The length word counts only the data behind it, so a block for 184 bytes of data takes 188.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, lLen + 4);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    std::memcpy(p, &lLen, 4);
    std::memset(p + 4, fill, lLen);
    GlobalUnlock(h);
    return h;
}

// The length comes from the block's own word, not from the size of the allocation, so a wrong
// length written by the engine shows up in the comparison.
std::string blockBytes(HGLOBAL h) {
    const auto* p = static_cast<const unsigned char*>(GlobalLock(h));
    uint32_t lLen;
    std::memcpy(&lLen, p, 4);
    std::string s(reinterpret_cast<const char*>(p + 4), lLen);
    GlobalUnlock(h);
    return s;
}

// Copied out because a record's offset in the string need not suit the alignment of FormatDesc.
// The caller makes sure that a whole record lies behind offset.
FormatDesc descAt(const std::string& bytes, size_t offset) {
    FormatDesc d;
    std::memcpy(&d, bytes.data() + offset, sizeof d);
    return d;
}

void expectDesc(const FormatDesc& d, uint32_t lFormat, const char* patterns, const char* ext,
                const char* name) {
    EXPECT_EQ(d.lReserved, 0u);
    // The id the test put into its FaeInstance, expected back in each record.
    EXPECT_EQ(d.lFaeId, 0x5151);
    EXPECT_EQ(d.lSignature, FAE_SIGNATURE);
    EXPECT_EQ(d.lFormat, lFormat);
    EXPECT_EQ(d.lFormatFlags, 63u);
    EXPECT_EQ(d.lFormatFlagsEx, 65811u);
    EXPECT_STREQ(d.szPatterns, patterns);
    EXPECT_STREQ(d.szExtension, ext);
    EXPECT_STREQ(d.szName, name);
    // Zero-filled behind each text.
    EXPECT_EQ(d.szPatterns[sizeof d.szPatterns - 1], 0);
    EXPECT_EQ(d.szName[sizeof d.szName - 1], 0);
}

} // namespace

TEST(Catalogue, AppendsTwoFormatsBehindWhatTheBlockHolds) {
    const EngineApi& api = EngineApi::get();
    // An empty block and one that already holds another engine's record;
    // the host's strings come from a module without them and from the
    // engine's own module, with the same texts.
    for (const uint32_t lBefore : {0u, 184u}) {
        for (const bool bOwnModule : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << lBefore << " bytes before, own module " << bOwnModule);
            FaeInstance inst{};
            inst.lFaeId = 0x5151;
            inst.hResModule = bOwnModule ? api.hModule : nullptr;
            // Passed by address, so the engine can put another handle here when it enlarges the
            // block; what h holds after the call is what gets read and freed.
            void* h = makeBlock(lBefore, 0xAB);
            clearReports();
            ASSERT_EQ(api.getFormatList(&inst, 0, &h), 0);
            const std::string bytes = blockBytes(h);
            // Two records of 184 bytes are added, so the length goes from 0 to 368 or from 184 to
            // 552. A wrong size ends the test here, before descAt could read past the end of the
            // string.
            ASSERT_EQ(bytes.size(), lBefore + 368);
            EXPECT_EQ(bytes.substr(0, lBefore), std::string(lBefore, '\xAB'));
            expectDesc(descAt(bytes, lBefore), FAE_FORMAT_CSVD, "*.CSV;*.TXT", "CSV",
                       "Kommagetrennte Werte (DOS)");
            expectDesc(descAt(bytes, lBefore + 184), FAE_FORMAT_TSVD, "*.TXT;*.TSV", "TXT",
                       "Tabulatorgetrennte Werte (DOS)");
            EXPECT_TRUE(takeReports().empty());
            EXPECT_EQ(inst.lpContext, nullptr);
            GlobalFree(h);
        }
    }
}

TEST(Catalogue, NullArgumentsAreRefused) {
    const EngineApi& api = EngineApi::get();
    FaeInstance inst{};
    EXPECT_EQ(api.getFormatList(&inst, 0, nullptr), paramErr);
    void* h = makeBlock(0, 0);
    EXPECT_EQ(api.getFormatList(nullptr, 0, &h), paramErr);
    GlobalFree(h);
}

TEST(Catalogue, Descriptions) {
    const EngineApi& api = EngineApi::get();
    const std::string csv = "DOS-Datendatei mit kommagetrennten Werten (CSV)";
    const std::string tsv = "DOS-Datendatei mit tabulatorgetrennten Werten (TSV)";
    // Formats without a description still succeed, with an empty text. The size includes the
    // terminator: 10 leaves room for the nine characters of "DOS-Daten", and 1 for the terminator
    // alone.
    const struct {
        uint32_t lFormat;
        int32_t lSize;
        std::string expected;
    } cases[] = {
        {FAE_FORMAT_CSV, 256, csv},         {FAE_FORMAT_CSVD, 256, csv}, {FAE_FORMAT_TSV, 256, tsv},
        {FAE_FORMAT_TSVD, 256, tsv},        {FAE_FORMAT_UNTX, 256, ""},  {0, 256, ""},
        {FAE_FORMAT_CSVD, 10, "DOS-Daten"}, {FAE_FORMAT_TSVD, 1, ""},
    };
    for (const auto& c : cases) {
        // Larger than any size passed and filled with 'x', so that the byte at index lSize, 256 at
        // most, still exists and shows a write past the limit.
        char buf[300];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(api.getFormatDesc(0, c.lFormat, buf, c.lSize), 0);
        EXPECT_EQ(std::string(buf), c.expected) << std::hex << c.lFormat << " size " << c.lSize;
        EXPECT_EQ(buf[c.lSize], 'x') << "wrote beyond the buffer";
    }
    // A null buffer is no error here, unlike the null arguments of getFormatList.
    EXPECT_EQ(api.getFormatDesc(0, FAE_FORMAT_CSVD, nullptr, 10), 0);
}

TEST(Catalogue, NoDefaultFile) {
    char a[8] = "abc";
    char b[8] = "def";
    EXPECT_EQ(EngineApi::get().getDefaultFile(1, 2, a, 4, b, 6), 0);
    EXPECT_STREQ(a, "");
    EXPECT_STREQ(b, "");
    EXPECT_EQ(a[1], 'b'); // one byte each
}
