#pragma once

#include <functional>
#include <mutex>
#include <thread>

// The end signals: SIGINT, SIGTERM and SIGHUP, the signals a user or a closing session ends the
// tool with, and every other signal sent from outside whose default ends the process (SIGQUIT,
// SIGUSR1, SIGALRM, a CPU or file-size limit, the real-time signals ...); a signal the tool was
// started with ignored stays ignored. While an EndSignals lives they still end it at once, as they
// always would, except inside a SignalHold: there the signal is kept, the hold's stop function is
// called (on a thread of the tool's own, never inside the signal handler), and the tool ends of
// the signal only once its work is tidied up, through DieOfSignal. One EndSignals at a time.
//
// Where the system has SIGPIPE, it is ignored while an EndSignals lives: a write to a pipe whose
// reader has gone fails (the tool checks its output) rather than ending the tool between a
// setting's writes, which would leave the camera half set.
class EndSignals {
  public:
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // The signal kept inside a hold, 0 for none.
    static int Received();
    // Calls the hold's stop function for `signal`, where the system tells of the signal on a
    // thread of its own.
    void CallStop(int signal);

  private:
    friend class SignalHold;
    void Watch();
    void SetStop(std::function<void(int)> stop);

    int m_pipe[2] = {-1, -1};
    std::mutex m_stopMutex;
    std::function<void(int)> m_stop;
    std::thread m_watcher;
};

// For its life the end signals are kept and call `stop` instead of ending the tool. A signal
// kept stays kept after the hold is gone: a second one does not end the tool before it has
// tidied up. Without an EndSignals the hold does nothing.
class SignalHold {
  public:
    explicit SignalHold(std::function<void(int)> stop);
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

// The signal's name ("SIGINT", "SIGQUIT", ...), "a real-time signal", or "a signal".
const char* EndSignalName(int signal);

// Ends the program as `signal` ends it by default, with the exit status a shell shows for it.
[[noreturn]] void DieOfSignal(int signal);
