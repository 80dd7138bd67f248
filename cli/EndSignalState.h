#pragma once

#include <atomic>

class EndSignals;

// What the system's signal handler and the holds share. Lock-free atomics only: a POSIX signal
// handler reads and writes nothing else.
namespace end_signals {
inline std::atomic<bool> g_holding{false};
inline std::atomic<int> g_received{0};
// The one EndSignals alive, set and cleared on the tool's own thread.
inline EndSignals* g_instance = nullptr;
}  // namespace end_signals
