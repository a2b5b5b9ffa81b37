/*
 * Runs CKalvoBasedThread subclasses through their life cycle. A thread never started ends at
 * destruction without running, and a started one keeps the value run returns. An exception out of
 * run becomes exit code -1 with the error kept, and joining from inside run fails with an error
 * instead of hanging. Each subclass joins in its own destructor, so no body outlives its object.
 */
#include "kalvo_based_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

using namespace KalvoBased;
using namespace std::chrono_literals;

namespace {

class TestThread : public CKalvoBasedThread {
public:
    explicit TestThread(bool throws) : throws_(throws) {}
    // Joining here makes the object wait for its body before its members are destroyed.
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

// A body that joins its own thread, or destroys its own object.
class SelfJoiningThread : public CKalvoBasedThread {
public:
    explicit SelfJoiningThread(bool destroys) : destroys_(destroys) {}
    ~SelfJoiningThread() override { Join(); }
    int32_t code = 0;
    std::string message;

protected:
    int32_t run() override
    {
        if (destroys_)
            delete this;
        try {
            // Join from the thread's own body raises a CBaseException, whose code and message are
            // kept for the test to read.
            Join();
        } catch (CBaseException& e) {
            code = e.code();
            message = e.message();
        }
        return 1;
    }

private:
    bool destroys_;
};

} // namespace

TEST(KalvoBasedThread, NeverStartedThreadEndsWithoutRunning)
{
    auto start = std::chrono::steady_clock::now();
    {
        TestThread thread(false);
        // Without Start the body never runs, so the wait times out and the destructor's Join must
        // return at once; the two-second bound below catches a hang.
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
    // The exception escapes run, so the base class records it and sets -1 instead of the 7 the
    // body returns normally.
    EXPECT_EQ(thread.ExitCode(), -1);
    EXPECT_EQ(thread.LastError().code(), 10021013);
    EXPECT_EQ(thread.LastError().message(), "Can't save to file");
    EXPECT_EQ(thread.LastError().sourceFile(), "common\\CUtils");
    EXPECT_GT(thread.LastError().line(), 0);
}

TEST(KalvoBasedThread, JoiningItselfFailsClearly)
{
    {
        SelfJoiningThread thread(false);
        thread.Start();
        ASSERT_TRUE(thread.WaitFinished(5s));
        EXPECT_EQ(thread.code, 10021008);
        EXPECT_EQ(thread.message, "Err: A thread cannot join itself");
        EXPECT_EQ(thread.ExitCode(), 1);
    }
    // Destroyed from its own body: the program ends rather than run on in
    // freed memory.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* thread = new SelfJoiningThread(true);
            thread->Start();
            thread->WaitFinished(5s);
        },
        "");
}
