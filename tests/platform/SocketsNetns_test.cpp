// The questions to a camera bound to the camera's own interface, in network namespaces: a
// connect leaves by that interface alone, whatever the routes say, and fails when it cannot
// reach the address there, rather than carry the password out of the uplink.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/Sockets.h"
#include "support/NetnsTest.h"

namespace {

using nt_test::NetnsTest;
using nt_test::RunInNetns;

class BoundConnect : public NetnsTest {
  protected:
    void SetUp() override {
        NetnsTest::SetUp();
        if (IsSkipped()) return;
        // The PC: an uplink up0 to a far host at 10.83.0.77, and a camera interface cam0 with
        // a subnet of its own and nobody behind it.
        m_pc = Name("bpc");
        m_far = Name("bfar");
        ASSERT_TRUE(AddNamespace(m_pc));
        ASSERT_TRUE(AddNamespace(m_far));
        ASSERT_TRUE(Ip(m_pc, "link add up0 type veth peer name wan0 netns " + m_far));
        ASSERT_TRUE(Ip(m_pc, "addr add 10.83.0.1/24 dev up0"));
        ASSERT_TRUE(Ip(m_pc, "link set up0 up"));
        ASSERT_TRUE(Ip(m_far, "addr add 10.83.0.77/24 dev wan0"));
        ASSERT_TRUE(Ip(m_far, "link set wan0 up"));
        ASSERT_TRUE(Ip(m_pc, "link add cam0 type veth peer name cam1"));
        ASSERT_TRUE(Ip(m_pc, "link set cam1 up"));
        ASSERT_TRUE(Ip(m_pc, "addr add 10.84.0.1/24 dev cam0"));
        ASSERT_TRUE(Ip(m_pc, "link set cam0 up"));
        m_up0 = IfIndex(m_pc, "up0");
        m_cam0 = IfIndex(m_pc, "cam0");
        ASSERT_NE(m_up0, 0u);
        ASSERT_NE(m_cam0, 0u);
        m_listener = RunInNetns(m_far, [] {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(8080);
            inet_pton(AF_INET, "10.83.0.77", &sa.sin_addr);
            if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
                ::listen(s, 8) != 0) {
                ::close(s);
                return -1;
            }
            return s;
        });
        ASSERT_GE(m_listener, 0);
    }
    void TearDown() override {
        if (m_listener >= 0) ::close(m_listener);
        NetnsTest::TearDown();
    }

    // The connect's result in the PC's namespace, bound to ifIndex (0: as the routes say).
    int ConnectFar(std::uint32_t ifIndex, InterfaceBinding* binding = nullptr) {
        return RunInNetns(m_pc, [&] {
            const SOCKET s = TcpSocket();
            if (ifIndex != 0) {
                const InterfaceBinding result = TcpBindToInterface(s, ifIndex);
                if (binding != nullptr) *binding = result;
            }
            const int result = TcpConnect(s, InetAddr("10.83.0.77"), 8080, 1000);
            CloseSocket(s);
            return result;
        });
    }

    int Accepted() {
        int n = 0;
        for (int c; (c = ::accept(m_listener, nullptr, nullptr)) >= 0; ++n) ::close(c);
        return n;
    }

    std::string m_pc;
    std::string m_far;
    unsigned m_up0 = 0;
    unsigned m_cam0 = 0;
    int m_listener = -1;
};

TEST_F(BoundConnect, LeavesByItsInterfaceAloneWhateverTheRoutesSay) {
    EXPECT_EQ(ConnectFar(0), 0) << "as the routes say, by the uplink";
    InterfaceBinding binding = InterfaceBinding::Unsupported;
    EXPECT_EQ(ConnectFar(m_up0, &binding), 0);
    EXPECT_EQ(binding, InterfaceBinding::Bound);
    EXPECT_EQ(Accepted(), 2);
    // Bound to the camera interface, the far host is not reached by the uplink.
    binding = InterfaceBinding::Unsupported;
    EXPECT_NE(ConnectFar(m_cam0, &binding), 0);
    EXPECT_EQ(binding, InterfaceBinding::Bound);
    EXPECT_EQ(Accepted(), 0);
}

TEST_F(BoundConnect, AnInterfaceGoneIsToldAsGone) {
    ASSERT_TRUE(Ip(m_pc, "link del cam0"));
    InterfaceBinding binding = InterfaceBinding::Bound;
    ConnectFar(m_cam0, &binding);
    EXPECT_EQ(binding, InterfaceBinding::Gone);
    const SOCKET s = TcpSocket();
    EXPECT_EQ(TcpBindToInterface(s, 0), InterfaceBinding::Gone);
    CloseSocket(s);
}

}  // namespace
