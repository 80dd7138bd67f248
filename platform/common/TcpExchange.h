#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Sockets.h"

// The bounded TCP exchange, the same on every system: each wait ends at its own bound, at the
// exchange's deadline or when a watched waker is raised, whichever comes first; a send or a
// receive waits for its socket first and never blocks. Written once in TcpExchange.cpp; each
// system's Sockets.cpp gives the few calls below "The system's part".
namespace tcp_exchange {

// The Winsock code of a connect that its wait or deadline ended.
inline constexpr int kWsaTimedOut = 10060;

enum class WaitFor { Read, Write };
enum class WaitResult { Ready, TimedOut, Woken, Failed };

// The end of one wait: the sooner of its own bound and the exchange's deadline.
class WaitEnd {
  public:
    explicit WaitEnd(const TcpWait& wait);
    bool Bounded() const { return m_end != TcpWait::kNoDeadline; }
    // Milliseconds left, never below 0; -1 when the wait has no end.
    int LeftMs() const;

  private:
    std::int64_t m_end;  // on SystemClock().MonotonicMs()
};

bool AnyRaised(const TcpWait& wait);
// Waits until s can be read or written within the bounds of `wait`, also watching its wakers.
WaitResult WaitBounded(SOCKET s, WaitFor what, const TcpWait& wait);
// Waits for a connect under way on a non-blocking socket: 0 once it is made, otherwise the
// Winsock code of why not (kWsaTimedOut, kWsaInterrupted, or the system's own reason).
int AwaitConnect(SOCKET s, const TcpWait& wait);

// The system's part.
// What one look at the socket and the wakers found.
enum class Polled {
    Ready,        // the socket can be read or written (or its connect failed)
    Quiet,        // nothing within the time given: the wait is over
    Other,        // something else woke the look (a waker's leftover); look again
    Interrupted,  // a signal cut the look short; look again
    Failed,
};
// One look, at most until `end`, at s and at the descriptors of the wait's wakers.
Polled PollSocket(SOCKET s, WaitFor what, const TcpWait& wait, const WaitEnd& end);
// The Winsock code of the calling thread's last failed socket call.
int LastSocketError();
// The Winsock code a connect that the socket's wait found ready ended with (0: connected).
int PendingConnectError(SOCKET s);
// One send or receive that does not wait; -1 on failure, with WouldBlock() telling whether the
// socket was only busy.
long SendSome(SOCKET s, const char* data, std::size_t size);
long ReceiveSome(SOCKET s, void* buffer, std::size_t size);
bool WouldBlock();

}  // namespace tcp_exchange
