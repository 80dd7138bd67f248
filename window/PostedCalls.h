#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

// Calls from worker threads that run on the window's thread, each caller waiting for its result:
// the window toolkit only posts (a queued call, a posted message). Once the window starts
// closing, waiting callers are released and new calls return at once with a neutral result, so
// the window thread can wait for the workers without either side waiting for the other.
class PostedCalls {
  public:
    // Hands `run` to the window thread; false when it cannot (the window is gone). `run` may
    // also be dropped unrun: the caller is then released by BeginClosing.
    using Poster = std::function<bool(std::function<void()> run)>;

    explicit PostedCalls(Poster post) : m_post(std::move(post)) {}
    ~PostedCalls() { BeginClosing(); }
    PostedCalls(const PostedCalls&) = delete;
    PostedCalls& operator=(const PostedCalls&) = delete;

    // Not on the window thread: posts `work`, waits, and returns its result, or `neutral` when
    // the window is closing or cannot take the call.
    template <class R>
    R Call(std::function<R()> work, R neutral) {
        if (m_closing->load()) return neutral;
        auto result = std::make_shared<R>(neutral);
        auto call = std::make_shared<Pending>();
        // The work owns copies of everything it uses, because an abandoned caller returns
        // before the posted work is dropped.
        call->work = [result, work = std::move(work)] { *result = work(); };
        {
            std::lock_guard lock(m_mutex);
            if (m_closing->load()) return neutral;
            m_pending.insert(call);
        }
        if (!m_post([call] { Run(call); })) {
            std::lock_guard lock(m_mutex);
            m_pending.erase(call);
            return neutral;
        }
        bool finished = false;
        {
            std::unique_lock lock(call->mutex);
            call->cv.wait(lock, [&] { return call->done || call->abandoned; });
            finished = call->done;
        }
        {
            std::lock_guard lock(m_mutex);
            m_pending.erase(call);
        }
        return finished ? *result : neutral;
    }

    // Not on the window thread: hands `work` to the window thread and returns at once. It runs
    // in the order of the calls handed over (after every call posted before it, before every
    // call posted after it, waiting or not), and never once the window has begun closing. False
    // when the window cannot take it.
    bool Post(std::function<void()> work) {
        if (m_closing->load()) return false;
        return m_post([closed = m_closing, work = std::move(work)] {
            if (!closed->load()) work();
        });
    }

    // Window thread, first step of closing: every waiting caller is released, and work that has
    // not run yet never will.
    void BeginClosing() {
        m_closing->store(true);
        std::set<std::shared_ptr<Pending>> pending;
        {
            std::lock_guard lock(m_mutex);
            pending.swap(m_pending);
        }
        for (const auto& call : pending) {
            std::lock_guard lock(call->mutex);
            call->abandoned = true;
            call->cv.notify_all();
        }
    }
    bool IsClosing() const { return m_closing->load(); }
    // Callers now waiting for the window thread.
    int PendingCount() {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_pending.size());
    }

  private:
    struct Pending {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        bool abandoned = false;
        std::function<void()> work;
    };

    static void Run(const std::shared_ptr<Pending>& call) {
        {
            std::lock_guard lock(call->mutex);
            if (call->abandoned) return;
        }
        // The work runs outside the lock: a message box may keep it for as long as the user
        // likes, and closing must still be able to release the caller meanwhile.
        call->work();
        std::lock_guard lock(call->mutex);
        call->done = true;
        call->cv.notify_all();
    }

    Poster m_post;
    // Shared with posted work that no caller waits for: it may come to run after this object is
    // gone, so it holds the flag itself.
    std::shared_ptr<std::atomic<bool>> m_closing = std::make_shared<std::atomic<bool>>(false);
    std::mutex m_mutex;
    std::set<std::shared_ptr<Pending>> m_pending;
};
