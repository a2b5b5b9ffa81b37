#include "kalvo_based_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using namespace KalvoBased;
using namespace std::chrono_literals;

namespace {

class TestThread : public CKalvoBasedThread {
public:
    explicit TestThread(bool throws) : throws_(throws) {}
    ~TestThread() override { Join(); }
    std::atomic<bool> ran{false};

protected:
    int32_t run() override
    {
        ran = true;
        if (throws_)
            KALVO_THROW(10021013, "Can't save to file", "common\\CUtils");
        return 7;
    }

private:
    bool throws_;
};

} // namespace

TEST(KalvoBasedThread, NeverStartedThreadEndsWithoutRunning)
{
    auto start = std::chrono::steady_clock::now();
    {
        TestThread thread(false);
        EXPECT_FALSE(thread.WaitFinished(20ms));
        EXPECT_FALSE(thread.ran);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(KalvoBasedThread, RunsOnceStartedAndKeepsExitCode)
{
    TestThread thread(false);
    thread.Start();
    ASSERT_TRUE(thread.WaitFinished(5s));
    EXPECT_TRUE(thread.ran);
    EXPECT_EQ(thread.ExitCode(), 7);
    EXPECT_EQ(thread.LastError().code(), 0);
}

TEST(KalvoBasedThread, ThrowingBodyLeavesItsErrorAndMinusOne)
{
    TestThread thread(true);
    thread.Start();
    ASSERT_TRUE(thread.WaitFinished(5s));
    EXPECT_EQ(thread.ExitCode(), -1);
    EXPECT_EQ(thread.LastError().code(), 10021013);
    EXPECT_EQ(thread.LastError().message(), "Can't save to file");
    EXPECT_EQ(thread.LastError().sourceFile(), "common\\CUtils");
    EXPECT_GT(thread.LastError().line(), 0);
}
