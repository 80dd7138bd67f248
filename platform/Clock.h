#pragma once

// Wall-clock time within the current UTC minute, and sleeping.
class Clock {
  public:
    virtual ~Clock() = default;
    // seconds * 1000 + milliseconds of the current UTC minute, 0 to 59999.
    virtual int MillisecondsOfMinute() = 0;
    virtual void SleepMs(int ms) = 0;
};

Clock& SystemClock();

// now - then in ms, allowing for one wrap of the minute.
inline int ElapsedMs(int now, int then) {
    return now < then ? now - then + 60000 : now - then;
}
