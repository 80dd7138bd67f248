#include "platform/Clock.h"

#include <windows.h>

namespace {

class SystemClockImpl final : public Clock {
  public:
    int MillisecondsOfMinute() override {
        SYSTEMTIME now{};
        GetSystemTime(&now);  // UTC
        return now.wSecond * 1000 + now.wMilliseconds;
    }

    void SleepMs(int ms) override { Sleep(static_cast<DWORD>(ms > 0 ? ms : 0)); }
};

}  // namespace

Clock& SystemClock() {
    static SystemClockImpl clock;
    return clock;
}
