#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace {

class SystemClockImpl final : public Clock {
  public:
    int MillisecondsOfMinute() override {
        // The epoch starts on a whole UTC minute, so the remainder is the position in the minute.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        return static_cast<int>(((ms % 60000) + 60000) % 60000);
    }

    std::int64_t MonotonicMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void SleepMs(int ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? ms : 0));
    }
};

}  // namespace

Clock& SystemClock() {
    static SystemClockImpl clock;
    return clock;
}
