// Calls from workers that run on the window's thread: the caller gets the result of the work
// run there, and closing releases every waiting caller without running its work, whether the
// call is still queued or never posted; work posted without waiting keeps its place in the
// order and is dropped once closing has begun.
#include "window/PostedCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

// A window thread's queue, run by the test's own thread when it likes.
class FakeWindowQueue {
  public:
    bool Post(std::function<void()> run) {
        std::lock_guard lock(m_mutex);
        if (m_gone) return false;
        m_queue.push_back(std::move(run));
        return true;
    }
    // Runs what is queued; returns how many ran.
    int RunQueued() {
        std::deque<std::function<void()>> queue;
        {
            std::lock_guard lock(m_mutex);
            queue.swap(m_queue);
        }
        for (auto& run : queue) run();
        return static_cast<int>(queue.size());
    }
    void Gone() {
        std::lock_guard lock(m_mutex);
        m_gone = true;
    }

  private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
    bool m_gone = false;
};

void WaitForPending(PostedCalls& calls, int count) {
    while (calls.PendingCount() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(PostedCalls, AWorkersCallRunsOnTheWindowThreadAndReturnsItsResult) {
    FakeWindowQueue window;
    PostedCalls calls([&](std::function<void()> run) { return window.Post(std::move(run)); });
    const std::thread::id windowThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::string result;
    std::thread worker([&] {
        result = calls.Call<std::string>(
            [&] {
                ranOn = std::this_thread::get_id();
                return std::string("cell");
            },
            std::string("neutral"));
    });
    WaitForPending(calls, 1);
    while (window.RunQueued() == 0) std::this_thread::yield();
    worker.join();
    EXPECT_EQ(result, "cell");
    EXPECT_EQ(ranOn, windowThread);
    EXPECT_EQ(calls.PendingCount(), 0);
}

TEST(PostedCalls, ClosingReleasesAWaitingCallerAndItsWorkNeverRuns) {
    FakeWindowQueue window;
    PostedCalls calls([&](std::function<void()> run) { return window.Post(std::move(run)); });
    std::atomic<bool> ran{false};
    int result = 0;
    std::thread worker([&] {
        result = calls.Call<int>(
            [&] {
                ran = true;
                return 7;
            },
            -1);
    });
    WaitForPending(calls, 1);
    calls.BeginClosing();
    worker.join();
    EXPECT_EQ(result, -1);
    // The queued work comes to the window thread after closing: it is skipped.
    EXPECT_EQ(window.RunQueued(), 1);
    EXPECT_FALSE(ran);
    // Later calls return at once, without posting.
    std::thread late([&] { EXPECT_EQ(calls.Call<int>([] { return 7; }, -1), -1); });
    late.join();
    EXPECT_EQ(window.RunQueued(), 0);
    EXPECT_TRUE(calls.IsClosing());
}

TEST(PostedCalls, AWindowThatCannotTakeTheCallGivesTheNeutralResult) {
    FakeWindowQueue window;
    window.Gone();
    PostedCalls calls([&](std::function<void()> run) { return window.Post(std::move(run)); });
    std::thread worker([&] { EXPECT_EQ(calls.Call<int>([] { return 7; }, -1), -1); });
    worker.join();
    EXPECT_EQ(calls.PendingCount(), 0);
}

TEST(PostedCalls, ManyWorkersAtOnceEachGetTheirOwnResult) {
    FakeWindowQueue window;
    PostedCalls calls([&](std::function<void()> run) { return window.Post(std::move(run)); });
    constexpr int kWorkers = 8;
    int results[kWorkers] = {};
    std::vector<std::thread> workers;
    workers.reserve(kWorkers);
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([&, i] { results[i] = calls.Call<int>([i] { return i * 10; }, -1); });
    int ran = 0;
    while (ran < kWorkers) ran += window.RunQueued();
    for (auto& worker : workers) worker.join();
    for (int i = 0; i < kWorkers; ++i) EXPECT_EQ(results[i], i * 10);
}

// Work handed over without waiting keeps its place among the calls that wait: a worker that
// posts three rows and then asks for the state finds the three rows run before its own call.
TEST(PostedCalls, PostedWorkReturnsAtOnceAndRunsInOrderWithTheWaitingCalls) {
    FakeWindowQueue window;
    PostedCalls calls([&](std::function<void()> run) { return window.Post(std::move(run)); });
    std::vector<std::string> ran;
    std::atomic<int> posted{0};
    std::string last;
    std::thread worker([&] {
        for (const char* row : {"row 1", "row 2", "row 3"}) {
            EXPECT_TRUE(calls.Post([&ran, row] { ran.emplace_back(row); }));
            ++posted;
        }
        last = calls.Call<std::string>(
            [&] {
                ran.emplace_back("state");
                return std::string("idle");
            },
            std::string("neutral"));
    });
    // Nothing has run on the window thread yet, and the worker went on past its three rows.
    WaitForPending(calls, 1);
    EXPECT_EQ(posted.load(), 3);
    EXPECT_TRUE(ran.empty());
    while (window.RunQueued() == 0) std::this_thread::yield();
    worker.join();
    EXPECT_EQ(last, "idle");
    EXPECT_EQ(ran, (std::vector<std::string>{"row 1", "row 2", "row 3", "state"}));
}

// Posted work that comes to the window thread after closing has begun is dropped, even when
// the calls object is gone by then; after closing nothing more is taken.
TEST(PostedCalls, PostedWorkNeverRunsOnceClosingHasBegun) {
    FakeWindowQueue window;
    std::atomic<int> ran{0};
    {
        PostedCalls calls([&](std::function<void()> run) { return window.Post(std::move(run)); });
        EXPECT_TRUE(calls.Post([&] { ++ran; }));
        calls.BeginClosing();
        EXPECT_FALSE(calls.Post([&] { ++ran; }));
    }
    EXPECT_EQ(window.RunQueued(), 1);
    EXPECT_EQ(ran.load(), 0);
    // A window that cannot take the work says so.
    window.Gone();
    PostedCalls calls([&](std::function<void()> run) { return window.Post(std::move(run)); });
    EXPECT_FALSE(calls.Post([&] { ++ran; }));
    EXPECT_EQ(ran.load(), 0);
}

}  // namespace
