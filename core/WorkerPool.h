#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs jobs on at most `limit` threads of its own, each job as soon as a thread is free, in the
// order they are handed over. The threads start as they are first needed, from the thread that
// hands the jobs over (so they share its network namespace), and end in Wait.
class WorkerPool {
  public:
    explicit WorkerPool(int limit) : m_nLimit(limit > 0 ? limit : 1) {}
    ~WorkerPool() { Wait(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Hands the job to a free thread, starting one when none is free and the limit allows;
    // otherwise waits until one is free.
    void Run(std::function<void()> job) {
        std::unique_lock lock(m_mutex);
        if (m_nFree == 0 && static_cast<int>(m_threads.size()) < m_nLimit) {
            ++m_nFree;
            m_threads.emplace_back([this] { Work(); });
        }
        m_changed.wait(lock, [this] { return m_nFree > 0; });
        --m_nFree;
        m_job = std::move(job);
        m_bJobWaiting = true;
        m_changed.notify_all();
        // The job is taken before the next one is handed over.
        m_changed.wait(lock, [this] { return !m_bJobWaiting; });
    }

    // Waits until every job handed over has ended, and ends the threads.
    void Wait() {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_nFree == static_cast<int>(m_threads.size()); });
            m_bEnding = true;
            m_changed.notify_all();
        }
        for (std::thread& thread : m_threads) thread.join();
        std::lock_guard lock(m_mutex);
        m_threads.clear();
        m_nFree = 0;
        m_bEnding = false;
    }

  private:
    void Work() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_bJobWaiting || m_bEnding; });
            if (!m_bJobWaiting) return;
            std::function<void()> job = std::move(m_job);
            m_bJobWaiting = false;
            m_changed.notify_all();
            lock.unlock();
            job();
            lock.lock();
            ++m_nFree;
            m_changed.notify_all();
        }
    }

    const int m_nLimit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::thread> m_threads;
    int m_nFree = 0;  // threads started and not running a job
    std::function<void()> m_job;
    bool m_bJobWaiting = false;
    bool m_bEnding = false;
};
