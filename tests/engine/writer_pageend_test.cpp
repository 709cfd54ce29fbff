// The writers read a host's text up to its zero and no further than its
// page: texts that end right before a page the process may not touch are
// written whole, at every length and offset, in both modes. Where the host
// cannot make such a page (no mmap), the test is skipped.
#include "tests/engine/writer_host.h"

#include <string>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#define WRITER_GUARD_PAGES 1
#endif

namespace {

// One page the texts end in, followed by a page without access.
class GuardedPage {
  public:
    GuardedPage() {
#ifdef WRITER_GUARD_PAGES
        uSize_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* p =
            mmap(nullptr, 2 * uSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return;
        lpBase_ = static_cast<char*>(p);
        if (mprotect(lpBase_ + uSize_, uSize_, PROT_NONE) != 0) {
            munmap(lpBase_, 2 * uSize_);
            lpBase_ = nullptr;
        }
#endif
    }
    ~GuardedPage() {
#ifdef WRITER_GUARD_PAGES
        if (lpBase_)
            munmap(lpBase_, 2 * uSize_);
#endif
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool ready() const {
        return lpBase_ != nullptr;
    }
    // The text placed so that its zero is the page's last byte.
    const char* place(const std::string& text) {
        char* p = lpBase_ + uSize_ - text.size() - 1;
        text.copy(p, text.size());
        p[text.size()] = 0;
        return p;
    }

  private:
    char* lpBase_ = nullptr;
    size_t uSize_ = 0;
};

using WriterPageEnd = WriterTest;

} // namespace

TEST_F(WriterPageEnd, TextsEndingAtAPageWithoutAccess) {
    GuardedPage page;
    if (!page.ready())
        GTEST_SKIP() << "no page without access can be made here";
    for (uint32_t lFormat : {FAE_FORMAT_CSVD, FAE_FORMAT_TSVD}) {
        SCOPED_TRACE(lFormat == FAE_FORMAT_CSVD ? "comma mode" : "tab mode");
        begin(lFormat);
        std::string expected;
        for (size_t len = 0; len <= 40; ++len) {
            std::string text;
            for (size_t i = 0; i < len; ++i)
                text += static_cast<char>('a' + i % 26);
            // Plain, with a quote at the end, with a blank at the end, and
            // with a comma in the middle.
            for (int variant = 0; variant < 4; ++variant) {
                std::string t = text;
                if (len > 0 && variant == 1)
                    t.back() = '"';
                if (len > 0 && variant == 2)
                    t.back() = ' ';
                if (len > 0 && variant == 3)
                    t[len / 2] = ',';
                FieldValue v{};
                v.wFieldNum = 1;
                v.wType = 1;
                v.lDataSize = static_cast<uint32_t>(t.size() + 1);
                v.lpText = page.place(t);
                FieldValue end{};
                SupplyScript::current().reset();
                SupplyScript::current().fieldSteps = {{0, &v}, {END_OF_RECORD, &end}};
                ASSERT_EQ(0, api.putRecord(&inst, scriptedSupplyField));
                std::string body;
                for (char c : t)
                    body += c == '"' ? "\"\"" : std::string(1, c);
                const bool bQuoted = lFormat == FAE_FORMAT_CSVD || (!t.empty() && variant != 0);
                expected += (bQuoted ? "\"" + body + "\"" : body) + "\r\n";
            }
        }
        finish();
        inst = FaeInstance{};
        EXPECT_EQ(escaped(expected), escaped(contents()));
    }
}
