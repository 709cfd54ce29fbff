// Helper threads on POSIX take no signals: a signal sent to the program
// reaches one of the program's own threads, as when there were none, and
// the creator's own mask is as it was.
#include "../thread_test_support.h"

#include <csignal>
#include <pthread.h>

TEST(ThreadSignals, HelperThreadsBlockEverySignal) {
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &before), 0);
    ASSERT_FALSE(sigismember(&before, SIGINT)) << "the test runs with SIGINT open";
    sigset_t inside;
    sigemptyset(&inside);
    ThreadBody body = [&]() -> DWORD {
        return pthread_sigmask(SIG_BLOCK, nullptr, &inside) == 0 ? 0 : 1;
    };
    ScopedHandle t(startThread(&body));
    ASSERT_TRUE(t.valid());
    ASSERT_EQ(WaitForSingleObject(t.get(), kPatience), WAIT_OBJECT_0);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGUSR1, SIGALRM})
        EXPECT_TRUE(sigismember(&inside, sig)) << "signal " << sig;
    sigset_t after;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &after), 0);
    EXPECT_FALSE(sigismember(&after, SIGINT)) << "the creator's mask is back";
    EXPECT_FALSE(sigismember(&after, SIGTERM));
}
