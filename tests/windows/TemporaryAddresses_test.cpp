// The IP Helper adapter of the temporary addresses, over calls the test answers: the rows it
// hands the system (an address with no route to its subnet, one-host routes with their
// lifetimes), the renewal of a route it made, and the routes that were there before, which it
// neither changes nor removes. Wine's IP Helper has none of these calls, so the system's own are
// only reached on interface index 0, where nothing may be called.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/windows/IpHelperTemporaryAddresses.h"

namespace {

const std::uint32_t kIf = 7;
const std::uint32_t kTemporary = htonl(0xC0A80A05u);  // 192.168.10.5
const std::uint32_t kCamera = htonl(0xC0A80A40u);     // 192.168.10.64
const std::uint32_t kOtherCamera = htonl(0xC0A80A41u);
const int kLifetime = 300;
// What the system's initialisation leaves in a row, as far as the adapter must keep it.
const unsigned char kUntouched = 0xA5;

struct Call {
    std::string what;  // "create address", "set route", ...
    MIB_UNICASTIPADDRESS_ROW address{};
    MIB_IPFORWARD_ROW2 route{};
};

// IP Helper as the test has it answer: every call is kept with its row, and each call's answer
// is NO_ERROR unless the test names another.
class RecordedCalls final : public IpHelperAddressCalls {
  public:
    std::vector<Call> calls;
    DWORD createAddress = NO_ERROR, setAddress = NO_ERROR, deleteAddress = NO_ERROR;
    DWORD createRoute = NO_ERROR, setRoute = NO_ERROR, deleteRoute = NO_ERROR;

    void InitializeAddress(MIB_UNICASTIPADDRESS_ROW& row) override {
        std::memset(&row, kUntouched, sizeof row);
    }
    DWORD CreateAddress(const MIB_UNICASTIPADDRESS_ROW& row) override {
        return Keep("create address", row, createAddress);
    }
    DWORD SetAddress(const MIB_UNICASTIPADDRESS_ROW& row) override {
        return Keep("set address", row, setAddress);
    }
    DWORD DeleteAddress(const MIB_UNICASTIPADDRESS_ROW& row) override {
        return Keep("delete address", row, deleteAddress);
    }
    void InitializeRoute(MIB_IPFORWARD_ROW2& row) override {
        std::memset(&row, kUntouched, sizeof row);
    }
    DWORD CreateRoute(const MIB_IPFORWARD_ROW2& row) override {
        return Keep("create route", row, createRoute);
    }
    DWORD SetRoute(const MIB_IPFORWARD_ROW2& row) override {
        return Keep("set route", row, setRoute);
    }
    DWORD DeleteRoute(const MIB_IPFORWARD_ROW2& row) override {
        return Keep("delete route", row, deleteRoute);
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Call& call : calls) names.push_back(call.what);
        return names;
    }

  private:
    DWORD Keep(const char* what, const MIB_UNICASTIPADDRESS_ROW& row, DWORD answer) {
        Call call;
        call.what = what;
        call.address = row;
        calls.push_back(call);
        return answer;
    }
    DWORD Keep(const char* what, const MIB_IPFORWARD_ROW2& row, DWORD answer) {
        Call call;
        call.what = what;
        call.route = row;
        calls.push_back(call);
        return answer;
    }
};

using Names = std::vector<std::string>;

void ExpectIpv4(const SOCKADDR_INET& at, std::uint32_t address) {
    EXPECT_EQ(at.si_family, AF_INET);
    EXPECT_EQ(at.Ipv4.sin_family, AF_INET);
    EXPECT_EQ(at.Ipv4.sin_addr.s_addr, address);
}

TEST(TemporaryAddresses, AnAddressComesOnLinkAloneWithItsLifetimes) {
    RecordedCalls ipHelper;
    IpHelperTemporaryAddresses addresses(ipHelper);
    // The camera's subnet is a /24: the address still comes as its own /32, so the system adds
    // no route to 192.168.10.0/24 through this interface.
    ASSERT_EQ(addresses.AddAddress(kIf, kTemporary, 24, kLifetime), AddressChange::Done);
    ASSERT_EQ(ipHelper.Names(), (Names{"create address"}));
    const MIB_UNICASTIPADDRESS_ROW& row = ipHelper.calls[0].address;
    EXPECT_EQ(row.InterfaceIndex, kIf);
    ExpectIpv4(row.Address, kTemporary);
    EXPECT_EQ(row.OnLinkPrefixLength, 32);
    EXPECT_EQ(row.ValidLifetime, 300u);
    EXPECT_EQ(row.PreferredLifetime, 300u);
    EXPECT_EQ(row.SkipAsSource, FALSE);
    // The origins stay what the system's initialisation made them.
    EXPECT_EQ(static_cast<unsigned>(row.PrefixOrigin) & 0xFFu, kUntouched);
    EXPECT_EQ(static_cast<unsigned>(row.SuffixOrigin) & 0xFFu, kUntouched);

    // Removed: the same address on the same interface.
    EXPECT_TRUE(addresses.RemoveAddress(kIf, kTemporary, 24));
    ASSERT_EQ(ipHelper.Names(), (Names{"create address", "delete address"}));
    EXPECT_EQ(ipHelper.calls[1].address.InterfaceIndex, kIf);
    ExpectIpv4(ipHelper.calls[1].address.Address, kTemporary);
}

TEST(TemporaryAddresses, AnAddressTheInterfaceHoldsIsRenewed) {
    RecordedCalls ipHelper;
    ipHelper.createAddress = ERROR_OBJECT_ALREADY_EXISTS;
    IpHelperTemporaryAddresses addresses(ipHelper);
    EXPECT_EQ(addresses.AddAddress(kIf, kTemporary, 24, 120), AddressChange::Done);
    ASSERT_EQ(ipHelper.Names(), (Names{"create address", "set address"}));
    const MIB_UNICASTIPADDRESS_ROW& row = ipHelper.calls[1].address;
    ExpectIpv4(row.Address, kTemporary);
    EXPECT_EQ(row.OnLinkPrefixLength, 32);
    EXPECT_EQ(row.ValidLifetime, 120u);
    EXPECT_EQ(row.PreferredLifetime, 120u);
}

TEST(TemporaryAddresses, AHostRouteGoesOnLinkToTheOneCamera) {
    RecordedCalls ipHelper;
    IpHelperTemporaryAddresses addresses(ipHelper);
    ASSERT_EQ(addresses.AddHostRoute(kIf, kCamera, kTemporary, kLifetime), AddressChange::Done);
    ASSERT_EQ(ipHelper.Names(), (Names{"create route"}));
    const MIB_IPFORWARD_ROW2& row = ipHelper.calls[0].route;
    EXPECT_EQ(row.InterfaceIndex, kIf);
    ExpectIpv4(row.DestinationPrefix.Prefix, kCamera);
    EXPECT_EQ(row.DestinationPrefix.PrefixLength, 32);
    ExpectIpv4(row.NextHop, 0);
    EXPECT_EQ(row.ValidLifetime, 300u);
    EXPECT_EQ(row.PreferredLifetime, 300u);
    EXPECT_EQ(row.Protocol, static_cast<NL_ROUTE_PROTOCOL>(MIB_IPPROTO_NETMGMT));
    // The metric is the system's default.
    EXPECT_EQ(row.Metric, 0xA5A5A5A5u);
}

TEST(TemporaryAddresses, ARouteItMadeIsRenewedWhenAddedAgain) {
    RecordedCalls ipHelper;
    IpHelperTemporaryAddresses addresses(ipHelper);
    ASSERT_EQ(addresses.AddHostRoute(kIf, kCamera, kTemporary, kLifetime), AddressChange::Done);
    ASSERT_EQ(addresses.AddHostRoute(kIf, kCamera, kTemporary, 200), AddressChange::Done);
    ASSERT_EQ(ipHelper.Names(), (Names{"create route", "set route"}));
    const MIB_IPFORWARD_ROW2& renewed = ipHelper.calls[1].route;
    EXPECT_EQ(renewed.InterfaceIndex, kIf);
    ExpectIpv4(renewed.DestinationPrefix.Prefix, kCamera);
    EXPECT_EQ(renewed.DestinationPrefix.PrefixLength, 32);
    ExpectIpv4(renewed.NextHop, 0);
    EXPECT_EQ(renewed.ValidLifetime, 200u);
    EXPECT_EQ(renewed.PreferredLifetime, 200u);

    // Another camera's route is a route of its own, made, not renewed.
    ASSERT_EQ(addresses.AddHostRoute(kIf, kOtherCamera, kTemporary, kLifetime),
              AddressChange::Done);
    EXPECT_EQ(ipHelper.Names(), (Names{"create route", "set route", "create route"}));

    // Removed, it is forgotten: added again, it is made afresh.
    EXPECT_TRUE(addresses.RemoveHostRoute(kIf, kCamera, kTemporary));
    ASSERT_EQ(ipHelper.calls.back().what, "delete route");
    ExpectIpv4(ipHelper.calls.back().route.DestinationPrefix.Prefix, kCamera);
    EXPECT_EQ(ipHelper.calls.back().route.InterfaceIndex, kIf);
    ASSERT_EQ(addresses.AddHostRoute(kIf, kCamera, kTemporary, kLifetime), AddressChange::Done);
    EXPECT_EQ(ipHelper.calls.back().what, "create route");
}

TEST(TemporaryAddresses, ARouteTheSystemDroppedIsMadeAgain) {
    RecordedCalls ipHelper;
    IpHelperTemporaryAddresses addresses(ipHelper);
    ASSERT_EQ(addresses.AddHostRoute(kIf, kCamera, kTemporary, kLifetime), AddressChange::Done);
    // Its lifetime ran out before it was renewed: the system has it no longer.
    ipHelper.setRoute = ERROR_NOT_FOUND;
    EXPECT_EQ(addresses.AddHostRoute(kIf, kCamera, kTemporary, kLifetime), AddressChange::Done);
    EXPECT_EQ(ipHelper.Names(), (Names{"create route", "set route", "create route"}));
    // Made again, it is still the adapter's: the next addition renews it.
    ipHelper.setRoute = NO_ERROR;
    EXPECT_EQ(addresses.AddHostRoute(kIf, kCamera, kTemporary, kLifetime), AddressChange::Done);
    EXPECT_EQ(ipHelper.calls.back().what, "set route");
}

TEST(TemporaryAddresses, ARouteThatWasThereBeforeStaysUntouched) {
    RecordedCalls ipHelper;
    ipHelper.createRoute = ERROR_OBJECT_ALREADY_EXISTS;
    IpHelperTemporaryAddresses addresses(ipHelper);
    // The user's route carries the camera's traffic already.
    EXPECT_EQ(addresses.AddHostRoute(kIf, kCamera, kTemporary, kLifetime), AddressChange::Done);
    EXPECT_EQ(addresses.AddHostRoute(kIf, kCamera, kTemporary, kLifetime), AddressChange::Done);
    EXPECT_TRUE(addresses.RemoveHostRoute(kIf, kCamera, kTemporary));
    // Tried to make it each time, never changed it, never removed it.
    EXPECT_EQ(ipHelper.Names(), (Names{"create route", "create route"}));
}

struct RefusalCase {
    const char* name;
    DWORD answer;
    AddressChange expected;
};

class RouteRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RouteRefusals, TheSystemsAnswerBecomesTheChange) {
    RecordedCalls ipHelper;
    ipHelper.createAddress = GetParam().answer;
    ipHelper.createRoute = GetParam().answer;
    IpHelperTemporaryAddresses addresses(ipHelper);
    EXPECT_EQ(addresses.AddAddress(kIf, kTemporary, 24, kLifetime), GetParam().expected);
    EXPECT_EQ(addresses.AddHostRoute(kIf, kCamera, kTemporary, kLifetime), GetParam().expected);
    // A route that was not made is not the adapter's: the next addition tries to make it.
    ipHelper.createRoute = NO_ERROR;
    EXPECT_EQ(addresses.AddHostRoute(kIf, kCamera, kTemporary, kLifetime), AddressChange::Done);
    EXPECT_EQ(ipHelper.Names(), (Names{"create address", "create route", "create route"}));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RouteRefusals,
    ::testing::Values(RefusalCase{"AccessDenied", ERROR_ACCESS_DENIED, AddressChange::NotAllowed},
                      RefusalCase{"InvalidParameter", ERROR_INVALID_PARAMETER,
                                  AddressChange::Failed},
                      RefusalCase{"NotSupported", ERROR_NOT_SUPPORTED, AddressChange::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TemporaryAddresses, ARouteThatWouldNotGoIsStillTheAdapters) {
    RecordedCalls ipHelper;
    IpHelperTemporaryAddresses addresses(ipHelper);
    ASSERT_EQ(addresses.AddHostRoute(kIf, kCamera, kTemporary, kLifetime), AddressChange::Done);
    ipHelper.deleteRoute = ERROR_ACCESS_DENIED;
    EXPECT_FALSE(addresses.RemoveHostRoute(kIf, kCamera, kTemporary));
    // Gone already counts as gone; after that the route is no longer the adapter's.
    ipHelper.deleteRoute = ERROR_NOT_FOUND;
    EXPECT_TRUE(addresses.RemoveHostRoute(kIf, kCamera, kTemporary));
    EXPECT_TRUE(addresses.RemoveHostRoute(kIf, kCamera, kTemporary));
    EXPECT_EQ(ipHelper.Names(), (Names{"create route", "delete route", "delete route"}));
}

TEST(TemporaryAddresses, InterfaceZeroAndBadValuesCallNothing) {
    RecordedCalls ipHelper;
    IpHelperTemporaryAddresses addresses(ipHelper);
    EXPECT_EQ(addresses.AddAddress(0, kTemporary, 24, kLifetime), AddressChange::Failed);
    EXPECT_EQ(addresses.AddAddress(kIf, kTemporary, 33, kLifetime), AddressChange::Failed);
    EXPECT_EQ(addresses.AddAddress(kIf, kTemporary, 24, 0), AddressChange::Failed);
    EXPECT_FALSE(addresses.RemoveAddress(0, kTemporary, 24));
    EXPECT_EQ(addresses.AddHostRoute(0, kCamera, kTemporary, kLifetime), AddressChange::Failed);
    EXPECT_EQ(addresses.AddHostRoute(kIf, kCamera, kTemporary, 0), AddressChange::Failed);
    EXPECT_FALSE(addresses.RemoveHostRoute(0, kCamera, kTemporary));
    EXPECT_TRUE(ipHelper.calls.empty());

    // The system's adapter: Wine would end the test at any IP Helper call made here.
    TemporaryAddresses& system = SystemTemporaryAddresses();
    EXPECT_EQ(system.AddAddress(0, kTemporary, 24, kLifetime), AddressChange::Failed);
    EXPECT_FALSE(system.RemoveAddress(0, kTemporary, 24));
    EXPECT_EQ(system.AddHostRoute(0, kCamera, kTemporary, kLifetime), AddressChange::Failed);
    EXPECT_FALSE(system.RemoveHostRoute(0, kCamera, kTemporary));
}

}  // namespace
