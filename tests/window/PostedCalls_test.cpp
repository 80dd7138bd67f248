// Calls from workers that run on the window's thread: the caller gets the result of the work
// run there, and closing releases every waiting caller without running its work, whether the
// call is still queued or never posted.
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

}  // namespace
