#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/Clock.h"

// The one clock of the tests. Every pause the code asks for is recorded, and `onSleep` may act
// after it (given the time slept so far). What the time does:
//   Moves: the minute and the monotonic time start at `startMs` and move only when the code
//          sleeps, by what it sleeps;
//   Still: no pause is slept out and the minute stays at `startMs`; the monotonic time is the
//          system's, since the sockets' waits pass in it;
//   Real:  it is the system's time, and each pause is slept out.
class FakeClock : public Clock {
  public:
    enum class Time { Moves, Still, Real };

    explicit FakeClock(int startMs = 0, Time time = Time::Moves) : m_time(time), m_now(startMs) {}
    explicit FakeClock(Time time) : FakeClock(0, time) {}

    int MillisecondsOfMinute() override {
        return m_time == Time::Real ? SystemClock().MillisecondsOfMinute()
                                    : static_cast<int>(m_now.load() % 60000);
    }

    std::int64_t MonotonicMs() override {
        return m_time == Time::Moves ? m_now.load() : SystemClock().MonotonicMs();
    }

    void SleepMs(int ms) override {
        long long slept = 0;
        {
            const std::lock_guard lock(m_mutex);
            m_sleeps.push_back(ms);
            slept = m_slept += ms;
        }
        if (m_time == Time::Moves) m_now.fetch_add(ms);
        if (m_time == Time::Real) SystemClock().SleepMs(ms);
        if (onSleep) onSleep(slept);
    }

    std::function<void(long long sleptMs)> onSleep;

    long long Slept() const {
        const std::lock_guard lock(m_mutex);
        return m_slept;
    }
    void ResetSlept() {
        const std::lock_guard lock(m_mutex);
        m_slept = 0;
    }
    std::vector<int> Sleeps() const {
        const std::lock_guard lock(m_mutex);
        return m_sleeps;
    }

  private:
    const Time m_time;
    std::atomic<std::int64_t> m_now;
    mutable std::mutex m_mutex;
    long long m_slept = 0;
    std::vector<int> m_sleeps;
};
