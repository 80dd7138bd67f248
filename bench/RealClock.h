#pragma once

#include <chrono>

// Seconds of the real-time clock: the clock of the kernel's receive stamps on frames, so that a
// frame's arrival and a row's appearance in the window are compared on one clock.
inline double RealSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
