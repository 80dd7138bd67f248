/*
 * Checks the socket layer against the real kernel, over loopback and without a second host. Two
 * tables pin the plain conversions, errno to Winsock number and text to address; the other tests
 * open real sockets. Most TCP tests use a Listener as the far side: the kernel completes a connect
 * from the listen queue, so a thread has to accept only where the peer must answer. A wait is
 * given either as plain milliseconds or as a TcpWait, which adds a deadline and wakers that can
 * end a step early. The tests close the sockets they open by hand with CloseSocket.
 */
#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/Clock.h"

namespace {

// One row of the mapping table. The name becomes the test's suffix, so it must be unique and made
// of letters, digits and underscores.
struct ErrnoCase {
    const char* name;
    int err;
    int winsock;
};

class WinsockErrorTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(WinsockErrorTest, MapsToWinsockNumber) {
    EXPECT_EQ(WinsockErrorFromErrno(GetParam().err), GetParam().winsock);
}

// Several errno values may share one Winsock number: EBADF and ENOTSOCK both give 10038. On Linux
// EAGAIN and EWOULDBLOCK are the same value, so their rows must agree. Zero stays 0 and is not
// moved to 10000, while ENOENT, which is 2, becomes 10002.
INSTANTIATE_TEST_SUITE_P(
    Table, WinsockErrorTest,
    ::testing::Values(
        ErrnoCase{"ECONNREFUSED", ECONNREFUSED, 10061}, ErrnoCase{"ETIMEDOUT", ETIMEDOUT, 10060},
        ErrnoCase{"EHOSTUNREACH", EHOSTUNREACH, 10065},
        ErrnoCase{"ENETUNREACH", ENETUNREACH, 10051}, ErrnoCase{"EBADF", EBADF, 10038},
        ErrnoCase{"ENOTSOCK", ENOTSOCK, 10038}, ErrnoCase{"EINTR", EINTR, 10004},
        ErrnoCase{"EACCES", EACCES, 10013}, ErrnoCase{"EFAULT", EFAULT, 10014},
        ErrnoCase{"EWOULDBLOCK", EWOULDBLOCK, 10035}, ErrnoCase{"EAGAIN", EAGAIN, 10035},
        ErrnoCase{"EINPROGRESS", EINPROGRESS, 10036}, ErrnoCase{"EALREADY", EALREADY, 10037},
        ErrnoCase{"EAFNOSUPPORT", EAFNOSUPPORT, 10047}, ErrnoCase{"EADDRINUSE", EADDRINUSE, 10048},
        ErrnoCase{"EADDRNOTAVAIL", EADDRNOTAVAIL, 10049}, ErrnoCase{"ENETDOWN", ENETDOWN, 10050},
        ErrnoCase{"ENOBUFS", ENOBUFS, 10055}, ErrnoCase{"EISCONN", EISCONN, 10056},
        ErrnoCase{"ECONNRESET", ECONNRESET, 10054}, ErrnoCase{"none", 0, 0},
        // Numbers without a Winsock name stay apart from the named ones.
        ErrnoCase{"ENOENT", ENOENT, 10000 + ENOENT}),
    [](const auto& info) { return std::string(info.param.name); });

struct AddrCase {
    const char* name;
    const char* text;
    bool valid;
    // The four fields in the order they are written. Rows with valid false leave them zero, and
    // they are not compared.
    std::uint8_t bytes[4];
};

class InetAddrTest : public ::testing::TestWithParam<AddrCase> {};

TEST_P(InetAddrTest, ConvertsOnlyDottedQuads) {
    const AddrCase& c = GetParam();
    const std::uint32_t a = InetAddr(c.text);
    // A refused text has no bytes to compare, so the row ends here; going on would compare the
    // result with the zeros of an empty row.
    if (!c.valid) {
        EXPECT_EQ(a, INADDR_NONE_VALUE);
        return;
    }
    std::uint8_t bytes[4];
    std::memcpy(bytes, &a, sizeof bytes);  // network order: first field first
    EXPECT_EQ(std::memcmp(bytes, c.bytes, 4), 0);
    // The way back must give the same text, which works because the valid rows are written without
    // leading zeros.
    EXPECT_EQ(InetNtoa(a), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InetAddrTest,
    ::testing::Values(
        AddrCase{"Camera", "192.168.0.10", true, {192, 168, 0, 10}},
        AddrCase{"Zero", "0.0.0.0", true, {0, 0, 0, 0}},
        AddrCase{"Group", "239.0.255.255", true, {239, 0, 255, 255}},
        AddrCase{"Empty", "", false, {}}, AddrCase{"ThreeFields", "192.168.0", false, {}},
        AddrCase{"FiveFields", "1.2.3.4.5", false, {}},
        AddrCase{"FieldTooLarge", "192.168.0.256", false, {}},
        AddrCase{"Hex", "0x7f.0.0.1", false, {}}, AddrCase{"LeadingZero", "010.0.0.1", false, {}},
        AddrCase{"Blank", " 10.0.0.1", false, {}}, AddrCase{"Trailing", "10.0.0.1x", false, {}},
        AddrCase{"SingleNumber", "3232235530", false, {}},
        AddrCase{"Name", "camera.local", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InetAddr, NullTextIsNoAddress) {
    EXPECT_EQ(InetAddr(nullptr), INADDR_NONE_VALUE);
}

// All four bytes are equal, so this value reads the same in either byte order.
TEST(InetNtoa, BroadcastAddress) {
    EXPECT_EQ(InetNtoa(0xFFFFFFFFu), "255.255.255.255");
}

// A listening socket on 127.0.0.1 with a kernel-chosen port.
struct Listener {
    int fd = -1;
    // In host order. It stays 0 unless bind, listen and getsockname all succeed, and that is how a
    // test learns that the set-up failed.
    std::uint16_t port = 0;

    // The port in sa is left 0, which asks the kernel to choose a free one. A constructor cannot
    // use the ASSERT macros, so failure shows only in port.
    explicit Listener(int backlog) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        // The order matters: the port is known only after bind, and getsockname then overwrites sa
        // with the address really taken.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
            ::listen(fd, backlog) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0) {
            port = ntohs(sa.sin_port);
        }
    }
    ~Listener() {
        if (fd >= 0) ::close(fd);
    }
};

// Addresses are passed in network order, as here, but ports in host order, as Listener keeps them.
const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

TEST(TcpLoopback, RefusedConnectGivesWsaConnRefused) {
    std::uint16_t port = 0;
    {
        // The inner scope ends before the connect, so nobody listens on the port any more and the
        // kernel refuses at once, well within the 5000 ms.
        Listener gone(1);  // takes a free port and gives it back
        port = gone.port;
    }
    ASSERT_NE(port, 0);
    const SOCKET s = TcpSocket();
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(TcpConnect(s, kLoopback, port, 5000), 10061);
    CloseSocket(s);
}

TEST(TcpLoopback, SilentListenerMakesRecvReturnZeroAfterItsWait) {
    Listener silent(4);
    ASSERT_NE(silent.port, 0);
    const SOCKET s = TcpSocket();
    // Nobody calls accept, yet this succeeds: the kernel finishes the handshake and keeps the
    // connection in the listen queue.
    ASSERT_EQ(TcpConnect(s, kLoopback, silent.port, 5000), 0);
    char buffer[64];
    // A wait that runs out gives 0, the same as a peer that closed; a caller cannot tell the two
    // apart by the result.
    EXPECT_EQ(TcpRecv(s, buffer, sizeof buffer, 200), 0);
    CloseSocket(s);
}

TEST(TcpLoopback, ConnectToFullBacklogTimesOutWithWsaTimedOut) {
    // With an accept queue of one taken by the first client, the kernel drops further SYNs.
    Listener full(0);
    ASSERT_NE(full.port, 0);
    const SOCKET first = TcpSocket();
    ASSERT_EQ(TcpConnect(first, kLoopback, full.port, 5000), 0);
    const SOCKET second = TcpSocket();
    const int result = TcpConnect(second, kLoopback, full.port, 300);
    // Whether further SYNs are dropped is up to the kernel. If the second connect succeeds, the
    // time-out cannot be shown here. Both sockets are closed first because GTEST_SKIP returns from
    // the test.
    if (result == 0) {
        CloseSocket(first);
        CloseSocket(second);
        GTEST_SKIP() << "this kernel accepted past a full backlog";
    }
    EXPECT_EQ(result, 10060);
    CloseSocket(first);
    CloseSocket(second);
}

TEST(TcpLoopback, RequestAndAnswerExchange) {
    Listener server(4);
    ASSERT_NE(server.port, 0);
    std::string received;
    // The far side runs in a thread because accept and recv block. It writes received, which the
    // test may read only after the join.
    std::thread peer([&] {
        const int c = ::accept(server.fd, nullptr, nullptr);
        if (c < 0) return;
        char buf[256];
        const long n = ::recv(c, buf, sizeof buf, 0);
        if (n > 0) received.assign(buf, static_cast<std::size_t>(n));
        // The array ends in a zero byte, which the length given to send leaves out: 24 bytes go
        // over the wire.
        const char answer[] = "ntp_version=1.2&200 OK\r\n";
        ::send(c, answer, sizeof answer - 1, MSG_NOSIGNAL);
        ::close(c);
    });

    const SOCKET s = TcpSocket();
    ASSERT_EQ(TcpConnect(s, kLoopback, server.port, 5000), 0);
    const std::string request = "GET /api/param?ntp_version HTTP/1.0\r\n\r\n";
    EXPECT_EQ(TcpSend(s, request.data(), request.size()), static_cast<long>(request.size()));

    std::string answer;
    char buffer[8];  // small, so that the answer comes in several pieces
    long n = 0;
    // With 8 bytes at a time the 24-byte answer needs at least three rounds. The last n is kept
    // outside the loop, as it tells a clean end (0) from a failure (-1).
    while ((n = TcpRecv(s, buffer, sizeof buffer, 5000)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(n, 0);  // the peer closed
    CloseSocket(s);
    peer.join();
    EXPECT_EQ(received, request);
    EXPECT_EQ(answer, "ntp_version=1.2&200 OK\r\n");
}

// What ends a wait for a camera that keeps the connection open and sends nothing: the wait's
// own bound, the exchange's deadline, or a waker raised from another thread.
struct SilentWaitCase {
    const char* name;
    // The row with -1 leaves only the waker to end the wait.
    int waitMs;
    int deadlineMs;    // < 0: none
    int raiseAfterMs;  // < 0: the waker stays lowered
};

class SilentWait : public ::testing::TestWithParam<SilentWaitCase> {};

TEST_P(SilentWait, EndsAsTheCameraClosing) {
    const SilentWaitCase& c = GetParam();
    Listener silent(4);
    ASSERT_NE(silent.port, 0);
    const SOCKET s = TcpSocket();
    ASSERT_EQ(TcpConnect(s, kLoopback, silent.port, 5000), 0);
    // The raiser thread uses this object by reference, so it must live until the join.
    SocketWaker waker;
    TcpWait wait;
    wait.waitMs = c.waitMs;
    // The deadline is a point on the monotonic clock, not a duration: at 5000 with 200 ms to go it
    // is 5200. It is taken after the connect, so the connect uses up none of it.
    if (c.deadlineMs >= 0) wait.deadlineMs = SystemClock().MonotonicMs() + c.deadlineMs;
    // Only the second slot is set, so a waker must be found there as well; the next test uses the
    // first slot.
    wait.wakers[1] = &waker;
    // The thread is started in every row, even where it has nothing to raise, so that the join
    // below needs no condition.
    std::thread raiser([&] {
        if (c.raiseAfterMs < 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(c.raiseAfterMs));
        waker.Raise();
    });
    const auto start = std::chrono::steady_clock::now();
    char buffer[64];
    EXPECT_EQ(TcpRecv(s, buffer, sizeof buffer, wait), 0);
    // Far below the 60 s wait the other rows leave: the wait did not run to its own end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    raiser.join();
    // Ending a wait does not lower the waker. In the rows without a raise this also shows that
    // something else ended the wait.
    EXPECT_EQ(waker.IsRaised(), c.raiseAfterMs >= 0);
    CloseSocket(s);
}

INSTANTIATE_TEST_SUITE_P(Bounds, SilentWait,
                         ::testing::Values(SilentWaitCase{"OwnWait", 200, -1, -1},
                                           SilentWaitCase{"Deadline", 60000, 200, -1},
                                           SilentWaitCase{"WakerFromAnotherThread", 60000, -1, 200},
                                           SilentWaitCase{"WakerWithoutOwnWait", -1, -1, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

// A raised waker ends every later wait before it begins, a connect included, until lowered.
TEST(TcpLoopback, RaisedWakerStopsEveryStepUntilLowered) {
    Listener server(4);
    ASSERT_NE(server.port, 0);
    SocketWaker waker;
    waker.Raise();
    TcpWait wait;
    wait.waitMs = 5000;
    wait.wakers[0] = &waker;
    SOCKET s = TcpSocket();
    EXPECT_EQ(TcpConnect(s, kLoopback, server.port, wait), kWsaInterrupted);
    CloseSocket(s);

    // The same TcpWait serves again: it holds a pointer to the waker, so lowering the waker is
    // enough.
    waker.Lower();
    s = TcpSocket();
    ASSERT_EQ(TcpConnect(s, kLoopback, server.port, wait), 0);
    EXPECT_EQ(TcpSend(s, "GET", 3, wait), 3);
    waker.Raise();
    // Each step reports a raised waker in its own way: connect gives kWsaInterrupted, send -1, and
    // receive 0 as if the peer had closed.
    EXPECT_EQ(TcpSend(s, "GET", 3, wait), -1);
    char buffer[8];
    EXPECT_EQ(TcpRecv(s, buffer, sizeof buffer, wait), 0);
    CloseSocket(s);
}

TEST(TcpLoopback, RecvOnClosedDescriptorFails) {
    const SOCKET s = TcpSocket();
    CloseSocket(s);
    char buffer[4];
    // A broken descriptor gives -1, unlike the 0 of a silent or closed peer.
    EXPECT_EQ(TcpRecv(s, buffer, sizeof buffer, 10), -1);
}

TEST(UdpLoopback, RecvFromNeverBlocksAndNamesTheSender) {
    const SOCKET rx = UdpSocket();
    const SOCKET tx = UdpSocket();
    ASSERT_NE(rx, INVALID_SOCKET);
    ASSERT_NE(tx, INVALID_SOCKET);
    // Port 0 lets the kernel choose, so getsockname has to tell where to send.
    ASSERT_EQ(BindIpv4(rx, kLoopback, 0), 0);
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ASSERT_EQ(::getsockname(rx, reinterpret_cast<sockaddr*>(&sa), &len), 0);

    char buffer[1024];
    std::uint32_t from = 0;
    EXPECT_EQ(RecvFrom(rx, buffer, sizeof buffer, &from), -1);  // nothing waits: at once

    // These three calls only show that the kernel takes the options; a datagram to a loopback
    // address needs none of them.
    EXPECT_TRUE(SetBroadcast(tx));
    EXPECT_TRUE(SetMulticastTtl(tx, 32));
    EXPECT_TRUE(SetNonBlocking(tx));
    EXPECT_EQ(SendTo(tx, "system.id\r\n", 11, kLoopback, ntohs(sa.sin_port)), 11);

    long n = -1;
    // RecvFrom does not wait, so the test polls and yields between tries. The bound of 1000 makes
    // a lost datagram a failure instead of an endless loop.
    for (int i = 0; i < 1000 && n < 0; ++i) {
        n = RecvFrom(rx, buffer, sizeof buffer, &from);
        if (n < 0) std::this_thread::yield();
    }
    ASSERT_EQ(n, 11);
    EXPECT_EQ(std::string(buffer, 11), "system.id\r\n");
    EXPECT_EQ(from, kLoopback);
    CloseSocket(rx);
    CloseSocket(tx);
}

TEST(UdpLoopback, JoinAndLeaveGroupOnLoopback) {
    const SOCKET s = UdpSocket();
    const std::uint32_t group = InetAddr("239.0.255.254");
    // Joining needs an interface that takes multicast; loopback does in most set-ups.
    if (!JoinGroup(s, group, kLoopback)) {
        CloseSocket(s);
        GTEST_SKIP() << "loopback takes no multicast membership here";
    }
    // Leaving must name the same group and interface address as the join.
    EXPECT_TRUE(LeaveGroup(s, group, kLoopback));
    EXPECT_FALSE(LeaveGroup(s, group, kLoopback));  // no longer a member
    CloseSocket(s);
}

}  // namespace
