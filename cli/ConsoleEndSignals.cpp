// The end signals on a Windows console: Ctrl+C and Ctrl+Break, and the console window closed,
// the user logging off or the system shutting down. The system calls the handler on a thread of
// its own, so a hold's stop function runs there.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "cli/EndSignalState.h"
#include "cli/EndSignals.h"

namespace {

using end_signals::g_holding;
using end_signals::g_instance;
using end_signals::g_received;
std::atomic<bool> g_ending{false};

// The system ends the program once the handler of a close, log-off or shutdown returns, and at
// the latest about five seconds after the event: the handler waits that long for the held work.
constexpr int kCloseWaitSteps = 90;
constexpr DWORD kCloseWaitStepMs = 50;

int SignalOf(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            return SIGINT;
        default:
            return SIGTERM;
    }
}

}  // namespace

namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
    // Outside a hold the event does what it always did.
    if (!g_holding.load() || g_instance == nullptr) return FALSE;
    const int signal = SignalOf(event);
    int expected = 0;
    if (g_received.compare_exchange_strong(expected, signal)) g_instance->CallStop(signal);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    for (int step = 0; step < kCloseWaitSteps && !g_ending.load(); ++step) Sleep(kCloseWaitStepMs);
    return TRUE;
}

}  // namespace

EndSignals::EndSignals() {
    g_instance = this;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

EndSignals::~EndSignals() {
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_instance = nullptr;
    g_holding.store(false);
    g_received.store(0);
}

void EndSignals::Watch() {}

const char* EndSignalName(int signal) {
    return signal == SIGINT ? "Ctrl+C" : "the console's close";
}

void DieOfSignal(int /*signal*/) {
    g_ending.store(true);
    // The status a console program ended by Ctrl+C or a close reports.
    ExitProcess(0xC000013AU);
}
