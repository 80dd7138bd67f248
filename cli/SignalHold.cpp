// The holds, the same on every system; the system's own file catches the signals.
#include "cli/EndSignalState.h"
#include "cli/EndSignals.h"

using end_signals::g_holding;
using end_signals::g_instance;
using end_signals::g_received;

int EndSignals::Received() {
    return g_received.load();
}

void EndSignals::SetStop(std::function<void(int)> stop) {
    const std::lock_guard lock(m_stopMutex);
    m_stop = std::move(stop);
}

void EndSignals::CallStop(int signal) {
    const std::lock_guard lock(m_stopMutex);
    if (m_stop) m_stop(signal);
}

SignalHold::SignalHold(std::function<void(int)> stop) {
    if (g_instance == nullptr) return;
    const int already = g_received.load();
    g_instance->SetStop(std::move(stop));
    g_holding.store(true);
    // A signal kept before this hold began stops its work at once.
    if (already != 0) g_instance->CallStop(already);
}

SignalHold::~SignalHold() {
    if (g_instance == nullptr) return;
    if (g_received.load() == 0) g_holding.store(false);
    g_instance->SetStop({});
}
