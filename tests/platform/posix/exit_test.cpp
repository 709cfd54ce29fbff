// A process that ends while it still holds files open: the handles' claims
// on their files end while the layer's own statics are being destroyed.
#include "../platform_test_support.h"

#include <cstdlib>

class ExitWithOpenFiles : public TempDirTest {};

TEST_F(ExitWithOpenFiles, ProcessEndsCleanly) {
    writeFile("a", "data");
    writeFile("b", "data");
    EXPECT_EXIT(
        {
            // Two openers of one file and one of another, none closed.
            const HANDLE h1 = openFile(path("a"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
            const HANDLE h2 = openFile(path("a"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
            const HANDLE h3 = openFile(path("b"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
            const bool bOpen = h1 != INVALID_HANDLE_VALUE && h2 != INVALID_HANDLE_VALUE &&
                               h3 != INVALID_HANDLE_VALUE;
            std::exit(bOpen ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}
