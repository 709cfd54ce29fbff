// Share modes across processes: a child holds a file open without sharing.
#include "../platform_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child process that opens the file with the given access and sharing,
// reports whether that worked, and keeps it open until released.
class Holder {
  public:
    Holder(const std::string& name, DWORD dwAccess, DWORD dwShare) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            HANDLE h = CreateFileA(name.c_str(), dwAccess, dwShare, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            const char ok = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
            (void)!write(up[1], &ok, 1);
            char c;
            (void)!read(down[0], &c, 1); // until released (or the parent is gone)
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        release_ = down[1];
        char ok = 'n';
        bOpened_ = read(up[0], &ok, 1) == 1 && ok == 'y';
        close(up[0]);
    }
    ~Holder() { release(); }
    bool opened() const { return bOpened_; }
    void release() {
        if (pid_ <= 0)
            return;
        close(release_);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool bOpened_ = false;
};

} // namespace

class CrossProcess : public TempDirTest {};

TEST_F(CrossProcess, AnotherProcessHoldingTheFileWithoutSharing) {
    writeFile("held", "data");
    Holder child(path("held"), GENERIC_READ, 0);
    ASSERT_TRUE(child.opened());
    for (DWORD access : {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE}) {
        SetLastError(0);
        ScopedHandle h(
            openFile(path("held"), access, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
        EXPECT_FALSE(h.valid()) << access;
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << access;
    }
    SetLastError(0);
    EXPECT_FALSE(DeleteFileA(path("held").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

    child.release();
    ScopedHandle h(openFile(path("held"), GENERIC_READ, 0, OPEN_EXISTING));
    EXPECT_TRUE(h.valid()) << "free again once the other process has let go";
}

TEST_F(CrossProcess, SharingProcessesMeetTheSameRules) {
    writeFile("shared", "data");
    {
        // The child reads and shares reading: others may read, not write.
        Holder child(path("shared"), GENERIC_READ, FILE_SHARE_READ);
        ASSERT_TRUE(child.opened());
        ScopedHandle reader(openFile(path("shared"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
        EXPECT_TRUE(reader.valid());
        ScopedHandle writer(openFile(path("shared"), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
        EXPECT_FALSE(writer.valid());
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    // This process holds the file without sharing: the child is refused.
    ScopedHandle mine(openFile(path("shared"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
    ASSERT_TRUE(mine.valid());
    Holder child(path("shared"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_FALSE(child.opened());
}
