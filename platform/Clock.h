#pragma once

#include <cstdint>

// Time, and sleeping: the UTC minute the search counts its queries in, and a monotonic time
// that the waits and the lifetimes are measured on.
class Clock {
  public:
    virtual ~Clock() = default;
    // seconds * 1000 + milliseconds of the current UTC minute, 0 to 59999.
    virtual int MillisecondsOfMinute() = 0;
    // Milliseconds since some start of the clock's own; never goes back, whatever the wall
    // clock does. The sockets' waits pass in the system's.
    virtual std::int64_t MonotonicMs() = 0;
    virtual void SleepMs(int ms) = 0;
};

Clock& SystemClock();

// now - then in ms, allowing for one wrap of the minute.
inline int ElapsedMs(int now, int then) {
    return now < then ? now - then + 60000 : now - then;
}
