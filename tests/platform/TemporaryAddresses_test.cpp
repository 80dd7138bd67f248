// The kernel's side of a temporary address: the address with a finite lifetime and without a
// route to its subnet, a one-host route through it on its own interface, both gone again and
// nothing else touched; without the right to change the interface's addresses the answer says
// so, and nothing is added.
#include "platform/TemporaryAddresses.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "platform/Sockets.h"
#include "support/NetnsTest.h"

namespace {

using nt_test::NetnsTest;
using nt_test::RunInNetns;

// Capabilities belong to a thread: the calling thread alone loses CAP_NET_ADMIN, as a program
// started without it would have it.
bool DropNetAdminHere() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    data[CAP_NET_ADMIN / 32].effective &= ~(1u << (CAP_NET_ADMIN % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

class TemporaryAddressesNetns : public NetnsTest {
  protected:
    void SetUp() override {
        NetnsTest::SetUp();
        if (IsSkipped()) return;
        m_ns = Name("tmp");
        AddVethNamespace(m_ns, &m_va, &m_vb);
    }

    std::string Addresses() { return IpOut(m_ns, "-4 addr show dev va"); }
    std::string Routes() { return IpOut(m_ns, "-4 route show table all type unicast"); }

    std::string m_ns;
    unsigned m_va = 0;
    unsigned m_vb = 0;
    TemporaryAddresses& m_addresses = SystemTemporaryAddresses();
};

TEST_F(TemporaryAddressesNetns, AnAddressAndItsHostRouteComeWithTheirLifetimeAndGoAgain) {
    const std::string routesBefore = Routes();
    RunInNetns(m_ns, [&] {
        EXPECT_EQ(m_addresses.AddAddress(m_va, InetAddr("192.168.0.254"), 24, 120),
                  AddressChange::Done);
        EXPECT_EQ(m_addresses.AddHostRoute(m_va, InetAddr("192.168.0.90"),
                                           InetAddr("192.168.0.254"), 120),
                  AddressChange::Done);
        // Added again while they are there, they are renewed.
        EXPECT_EQ(m_addresses.AddAddress(m_va, InetAddr("192.168.0.254"), 24, 120),
                  AddressChange::Done);
        EXPECT_EQ(m_addresses.AddHostRoute(m_va, InetAddr("192.168.0.90"),
                                           InetAddr("192.168.0.254"), 120),
                  AddressChange::Done);
    });
    const std::string held = Addresses();
    EXPECT_NE(held.find("inet 192.168.0.254/24"), std::string::npos) << held;
    EXPECT_NE(held.find("noprefixroute"), std::string::npos) << held;
    EXPECT_NE(held.find("valid_lft 1"), std::string::npos) << held;  // 120 s or just under
    EXPECT_EQ(held.find("forever"), std::string::npos) << held;
    const std::string routes = Routes();
    EXPECT_NE(routes.find("192.168.0.90 dev va"), std::string::npos) << routes;
    EXPECT_NE(routes.find("src 192.168.0.254"), std::string::npos) << routes;
    EXPECT_EQ(routes.find("192.168.0.0/24"), std::string::npos) << "no route to the subnet";

    RunInNetns(m_ns, [&] {
        EXPECT_TRUE(
            m_addresses.RemoveHostRoute(m_va, InetAddr("192.168.0.90"), InetAddr("192.168.0.254")));
        EXPECT_TRUE(m_addresses.RemoveAddress(m_va, InetAddr("192.168.0.254"), 24));
        // Gone already (its lifetime passed, say): that is no failure.
        EXPECT_TRUE(m_addresses.RemoveAddress(m_va, InetAddr("192.168.0.254"), 24));
    });
    EXPECT_EQ(Addresses().find("192.168.0.254"), std::string::npos) << Addresses();
    EXPECT_EQ(Routes(), routesBefore);
}

TEST_F(TemporaryAddressesNetns, WithoutTheRightTheAnswerSaysSoAndNothingIsAdded) {
    RunInNetns(m_ns, [&] {
        ASSERT_TRUE(DropNetAdminHere());
        EXPECT_EQ(m_addresses.AddAddress(m_va, InetAddr("192.168.0.254"), 24, 120),
                  AddressChange::NotAllowed);
        EXPECT_EQ(
            m_addresses.AddHostRoute(m_va, InetAddr("192.168.0.90"), InetAddr("10.0.0.1"), 120),
            AddressChange::NotAllowed);
    });
    EXPECT_EQ(Addresses().find("192.168.0.254"), std::string::npos) << Addresses();
    EXPECT_EQ(Routes().find("192.168.0.90"), std::string::npos) << Routes();
}

}  // namespace
