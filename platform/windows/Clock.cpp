#include "platform/Clock.h"

#include <windows.h>

#include <chrono>

namespace {

class SystemClockImpl final : public Clock {
  public:
    int MillisecondsOfMinute() override {
        SYSTEMTIME now{};
        GetSystemTime(&now);  // UTC
        return now.wSecond * 1000 + now.wMilliseconds;
    }

    std::int64_t MonotonicMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void SleepMs(int ms) override { Sleep(static_cast<DWORD>(ms > 0 ? ms : 0)); }
};

}  // namespace

Clock& SystemClock() {
    static SystemClockImpl clock;
    return clock;
}
