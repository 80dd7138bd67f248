// The Winsock adapter on the loopback address: address text, datagrams that never wait, a
// multicast group joined and left, and TCP exchanges with their bounds, wakers and Winsock error
// codes.
#include "platform/Sockets.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/Clock.h"

namespace {

using Steady = std::chrono::steady_clock;

const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

long long MsSince(Steady::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
}

// A listening TCP socket on the loopback address, made with Winsock itself.
class Listener {
  public:
    Listener() {
        m_socket = TcpSocket();  // starts Winsock as the adapter does
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = kLoopback;
        int len = sizeof at;
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            listen(m_socket, 4) != 0 ||
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
            ADD_FAILURE() << "no listening socket: " << WSAGetLastError();
        }
        m_port = ntohs(at.sin_port);
    }
    ~Listener() { CloseSocket(m_socket); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::uint16_t Port() const { return m_port; }
    SOCKET Accept() { return accept(m_socket, nullptr, nullptr); }

  private:
    SOCKET m_socket = INVALID_SOCKET;
    std::uint16_t m_port = 0;
};

// A port nobody listens on: bound once, then closed.
std::uint16_t ClosedPort() {
    Listener gone;
    return gone.Port();
}

struct AddressCase {
    const char* text;
    std::uint32_t expected;  // network byte order; INADDR_NONE_VALUE: not an address
};

class InetAddrCases : public ::testing::TestWithParam<AddressCase> {};

TEST_P(InetAddrCases, ReadsOnlyFourDecimalFields) {
    EXPECT_EQ(InetAddr(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InetAddrCases,
    ::testing::Values(
        AddressCase{"192.168.0.10", htonl(0xC0A8000Au)}, AddressCase{"0.0.0.0", 0u},
        AddressCase{"10.77.0.255", htonl(0x0A4D00FFu)}, AddressCase{"255.255.255.255", 0xFFFFFFFFu},
        AddressCase{"1.2.3", INADDR_NONE_VALUE}, AddressCase{"1.2.3.4.5", INADDR_NONE_VALUE},
        AddressCase{"256.1.1.1", INADDR_NONE_VALUE}, AddressCase{"01.2.3.4", INADDR_NONE_VALUE},
        AddressCase{"0x7f.0.0.1", INADDR_NONE_VALUE}, AddressCase{"1.2.3.4 ", INADDR_NONE_VALUE},
        AddressCase{"1..3.4", INADDR_NONE_VALUE}, AddressCase{"", INADDR_NONE_VALUE}));

TEST(Sockets, AddressTextBothWays) {
    EXPECT_EQ(InetNtoa(htonl(0xC0A8000Au)), "192.168.0.10");
    EXPECT_EQ(InetNtoa(0xFFFFFFFFu), "255.255.255.255");
    EXPECT_EQ(InetAddr(nullptr), INADDR_NONE_VALUE);
    EXPECT_EQ(InetAddr(InetNtoa(htonl(0x0A4E0011u)).c_str()), htonl(0x0A4E0011u));
}

TEST(Sockets, DatagramsArriveWithTheirSenderAndAReceiveNeverWaits) {
    const SOCKET receiver = UdpSocket();
    const SOCKET sender = UdpSocket();
    ASSERT_NE(receiver, INVALID_SOCKET);
    ASSERT_NE(sender, INVALID_SOCKET);
    ASSERT_EQ(BindIpv4(receiver, kLoopback, 0), 0);
    ASSERT_EQ(BindIpv4(sender, kLoopback, 0), 0);
    EXPECT_TRUE(SetBroadcast(sender));
    EXPECT_TRUE(SetMulticastTtl(sender, 32));
    sockaddr_in at{};
    int len = sizeof at;
    ASSERT_EQ(getsockname(receiver, reinterpret_cast<sockaddr*>(&at), &len), 0);

    // Nothing waiting: -1 at once, also on a socket that was never made non-blocking.
    char buffer[1024] = {};
    const auto start = Steady::now();
    EXPECT_EQ(RecvFrom(receiver, buffer, sizeof buffer, nullptr), -1);
    EXPECT_LT(MsSince(start), 500);

    const char query[] = "system.id\r\n";
    EXPECT_EQ(SendTo(sender, query, sizeof query - 1, kLoopback, ntohs(at.sin_port)),
              static_cast<long>(sizeof query - 1));
    std::uint32_t from = 0;
    long n = -1;
    for (int i = 0; i < 100 && n < 0; ++i) {
        n = RecvFrom(receiver, buffer, sizeof buffer, &from);
        if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(n, static_cast<long>(sizeof query - 1));
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "system.id\r\n");
    EXPECT_EQ(from, kLoopback);
    EXPECT_TRUE(SetNonBlocking(receiver));
    EXPECT_EQ(RecvFrom(receiver, buffer, sizeof buffer, nullptr), -1);
    CloseSocket(sender);
    CloseSocket(receiver);
}

TEST(Sockets, JoinAndLeaveGroupOnLoopback) {
    const SOCKET s = UdpSocket();
    ASSERT_NE(s, INVALID_SOCKET);
    const std::uint32_t group = InetAddr("239.0.255.254");
    // Joining needs an interface that takes multicast; loopback does in most set-ups.
    if (!JoinGroup(s, group, kLoopback)) {
        const int error = WSAGetLastError();
        CloseSocket(s);
        GTEST_SKIP() << "loopback takes no multicast membership here: " << error;
    }
    EXPECT_TRUE(LeaveGroup(s, group, kLoopback));
    EXPECT_FALSE(LeaveGroup(s, group, kLoopback));  // no longer a member
    CloseSocket(s);
}

TEST(Sockets, TcpExchangeToTheEnd) {
    Listener listener;
    const SOCKET client = TcpSocket();
    ASSERT_EQ(TcpConnect(client, kLoopback, listener.Port(), 2000), 0);
    const SOCKET server = listener.Accept();
    ASSERT_NE(server, INVALID_SOCKET);

    const std::string request = "GET /admin/param.cgi HTTP/1.0\r\n\r\n";
    EXPECT_EQ(TcpSend(client, request.data(), request.size()), static_cast<long>(request.size()));
    char got[256] = {};
    int received = 0;
    while (received < static_cast<int>(request.size())) {
        const int n = recv(server, got + received, sizeof got - received, 0);
        ASSERT_GT(n, 0);
        received += n;
    }
    EXPECT_EQ(std::string(got, static_cast<std::size_t>(received)), request);

    const char answer[] = "HTTP/1.0 200 OK\r\n\r\nok";
    ASSERT_EQ(send(server, answer, sizeof answer - 1, 0), static_cast<int>(sizeof answer - 1));
    closesocket(server);
    std::string all;
    char buffer[64];
    for (;;) {
        const long n = TcpRecv(client, buffer, sizeof buffer, 2000);
        ASSERT_GE(n, 0);
        if (n == 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(all, answer);
    CloseSocket(client);
}

TEST(Sockets, RefusedConnectionHasItsWinsockCode) {
    const std::uint16_t port = ClosedPort();
    const SOCKET client = TcpSocket();
    EXPECT_EQ(TcpConnect(client, kLoopback, port, 2000), 10061);  // WSAECONNREFUSED
    CloseSocket(client);
    EXPECT_EQ(WinsockErrorFromErrno(0), 0);
    EXPECT_EQ(WinsockErrorFromErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(WinsockErrorFromErrno(ETIMEDOUT), 10060);
    EXPECT_EQ(WinsockErrorFromErrno(EHOSTUNREACH), 10065);
}

TEST(Sockets, SilenceEndsTheWaitAsAClose) {
    Listener listener;
    const SOCKET client = TcpSocket();
    ASSERT_EQ(TcpConnect(client, kLoopback, listener.Port(), 2000), 0);
    const SOCKET server = listener.Accept();
    char buffer[16];
    const auto start = Steady::now();
    EXPECT_EQ(TcpRecv(client, buffer, sizeof buffer, 200), 0);
    const long long took = MsSince(start);
    EXPECT_GE(took, 150);
    EXPECT_LT(took, 2000);

    // The exchange's deadline bounds a wait that has none of its own.
    TcpWait wait;
    wait.deadlineMs = SystemClock().MonotonicMs() + 200;
    const auto again = Steady::now();
    EXPECT_EQ(TcpRecv(client, buffer, sizeof buffer, wait), 0);
    EXPECT_LT(MsSince(again), 2000);
    closesocket(server);
    CloseSocket(client);
}

TEST(Sockets, ARaisedWakerEndsEveryWaitUntilLowered) {
    Listener listener;
    const SOCKET client = TcpSocket();
    ASSERT_EQ(TcpConnect(client, kLoopback, listener.Port(), 2000), 0);
    const SOCKET server = listener.Accept();

    SocketWaker waker;
    ASSERT_NE(waker.Descriptor(), INVALID_SOCKET);
    TcpWait wait;  // no bound of its own: only the waker ends it
    wait.wakers[0] = &waker;
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        waker.Raise();
    });
    char buffer[16];
    const auto start = Steady::now();
    EXPECT_EQ(TcpRecv(client, buffer, sizeof buffer, wait), 0);
    EXPECT_LT(MsSince(start), 5000);
    raiser.join();
    EXPECT_TRUE(waker.IsRaised());

    // Raised, it also refuses a new connect at once.
    const SOCKET other = TcpSocket();
    EXPECT_EQ(TcpConnect(other, kLoopback, listener.Port(), wait), kWsaInterrupted);
    CloseSocket(other);

    // Lowered, a wait waits again, and data still arrives.
    waker.Lower();
    EXPECT_FALSE(waker.IsRaised());
    ASSERT_EQ(send(server, "x", 1, 0), 1);
    TcpWait bounded;
    bounded.waitMs = 2000;
    bounded.wakers[0] = &waker;
    EXPECT_EQ(TcpRecv(client, buffer, sizeof buffer, bounded), 1);
    closesocket(server);
    CloseSocket(client);
}

}  // namespace
