#include "platform/common/TcpExchange.h"

#include <algorithm>
#include <climits>

#include "platform/Clock.h"

namespace tcp_exchange {

WaitEnd::WaitEnd(const TcpWait& wait) : m_end(wait.deadlineMs) {
    if (wait.waitMs >= 0) m_end = std::min(m_end, SystemClock().MonotonicMs() + wait.waitMs);
}

int WaitEnd::LeftMs() const {
    if (!Bounded()) return -1;
    const std::int64_t left = m_end - SystemClock().MonotonicMs();
    return left > 0 ? static_cast<int>(std::min<std::int64_t>(left, INT_MAX)) : 0;
}

bool AnyRaised(const TcpWait& wait) {
    for (const SocketWaker* waker : wait.wakers) {
        if (waker != nullptr && waker->IsRaised()) return true;
    }
    return false;
}

WaitResult WaitBounded(SOCKET s, WaitFor what, const TcpWait& wait) {
    const WaitEnd end(wait);
    for (;;) {
        if (AnyRaised(wait)) return WaitResult::Woken;
        const Polled polled = PollSocket(s, what, wait, end);
        if (polled == Polled::Interrupted) continue;
        if (polled == Polled::Failed) return WaitResult::Failed;
        if (AnyRaised(wait)) return WaitResult::Woken;
        if (polled == Polled::Ready) return WaitResult::Ready;
        if (polled == Polled::Quiet) return WaitResult::TimedOut;
    }
}

int AwaitConnect(SOCKET s, const TcpWait& wait) {
    switch (WaitBounded(s, WaitFor::Write, wait)) {
        case WaitResult::TimedOut:
            return kWsaTimedOut;
        case WaitResult::Woken:
            return kWsaInterrupted;
        case WaitResult::Failed:
            return LastSocketError();
        case WaitResult::Ready:
            break;
    }
    return PendingConnectError(s);
}

}  // namespace tcp_exchange

int TcpConnect(SOCKET s, std::uint32_t address, std::uint16_t port, int timeoutMs) {
    return TcpConnect(s, address, port, TcpWait{timeoutMs});
}

long TcpSend(SOCKET s, const void* data, std::size_t size, const TcpWait& wait) {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t sent = 0;
    while (sent < size) {
        if (tcp_exchange::WaitBounded(s, tcp_exchange::WaitFor::Write, wait) !=
            tcp_exchange::WaitResult::Ready)
            return -1;
        const long n = tcp_exchange::SendSome(s, bytes + sent, size - sent);
        if (n < 0) {
            if (tcp_exchange::WouldBlock()) continue;
            return -1;
        }
        sent += static_cast<std::size_t>(n);
    }
    return static_cast<long>(sent);
}

long TcpRecv(SOCKET s, void* buffer, std::size_t size, const TcpWait& wait) {
    for (;;) {
        switch (tcp_exchange::WaitBounded(s, tcp_exchange::WaitFor::Read, wait)) {
            case tcp_exchange::WaitResult::Ready:
                break;
            case tcp_exchange::WaitResult::Failed:
                return -1;
            default:
                // Silence for the whole wait, the end of the exchange's time and a cancel all
                // read as the camera closing.
                return 0;
        }
        const long n = tcp_exchange::ReceiveSome(s, buffer, size);
        if (n >= 0) return n;
        if (!tcp_exchange::WouldBlock()) return -1;
    }
}

long TcpRecv(SOCKET s, void* buffer, std::size_t size, int timeoutMs) {
    return TcpRecv(s, buffer, size, TcpWait{timeoutMs});
}
