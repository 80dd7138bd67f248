// The interfaces command: every interface of a laptop, judged as the search judges it.
#include "cli/InterfaceReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Sockets.h"

namespace {

// The row has no address: links and addresses are separate lists joined by the interface index, so
// a link without a matching Address has no IPv4 address.
NetInterfaceRow Link(std::uint32_t index, std::string name, bool up, bool running, bool ethernet,
                     bool loopback = false) {
    NetInterfaceRow row;
    row.dwIndex = index;
    row.name = std::move(name);
    row.up = up;
    row.running = running;
    row.ethernet = ethernet;
    row.loopback = loopback;
    return row;
}

IpAddrRow Address(const char* ip, std::uint32_t index, std::uint32_t prefix) {
    return {InetAddr(ip), index, prefix};
}

TEST(InterfaceReport, EveryInterfaceIsJudgedAsTheSearchJudgesIt) {
    // Where several reasons apply, one wins. lo is neither Ethernet nor free of the loopback flag
    // and is reported as loopback; enp0s31f6 is down, has no carrier and no address, and is
    // reported as down. docker0 is up but not running, which is no carrier.
    std::vector<NetInterfaceRow> links = {
        Link(1, "lo", true, true, false, true), Link(2, "wlan0", true, true, true),
        Link(3, "docker0", true, false, true),  Link(4, "enp0s31f6", false, false, true),
        Link(5, "tun0", true, true, false),     Link(6, "usb0", true, true, true),
    };
    std::vector<IpAddrRow> addresses = {
        Address("127.0.0.1", 1, 8),
        Address("192.168.0.10", 2, 24),
        Address("172.17.0.1", 3, 16),
        Address("10.8.0.2", 5, 24),
    };
    // Nine more connected adapters with an address: the search takes eight in all.
    for (std::uint32_t k = 0; k < 9; ++k) {
        links.push_back(Link(10 + k, "eth" + std::to_string(k), true, true, true));
        addresses.push_back(Address(("10.60." + std::to_string(k) + ".1").c_str(), 10 + k, 24));
    }
    const auto reports = ReportInterfaces(links, addresses);
    ASSERT_EQ(reports.size(), links.size());
    // Looks a report up by name. A missing one gives "absent", so the comparison fails with a
    // readable word.
    const auto verdict = [&](const std::string& name) {
        for (const auto& r : reports)
            if (r.name == name) return std::string(VerdictText(r.verdict));
        return std::string("absent");
    };
    EXPECT_EQ(verdict("lo"), "loopback");
    EXPECT_EQ(verdict("wlan0"), "taken");
    EXPECT_EQ(verdict("docker0"), "no carrier");
    EXPECT_EQ(verdict("enp0s31f6"), "down");
    EXPECT_EQ(verdict("tun0"), "not Ethernet");
    EXPECT_EQ(verdict("usb0"), "no IPv4 address");
    // wlan0 comes first in the list and takes one of the eight places, so eth0 to eth6 take the
    // other seven. The interfaces refused for another reason use up no place.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(verdict("eth" + std::to_string(k)), "taken") << k;
    EXPECT_EQ(verdict("eth7"), "beyond the eighth");
    EXPECT_EQ(verdict("eth8"), "beyond the eighth");
    // Reports keep the order of the links, so index 1 is wlan0. Its address is written with the
    // prefix length.
    EXPECT_EQ(reports[1].addresses, (std::vector<std::string>{"192.168.0.10/24"}));
}

TEST(InterfaceReport, TableAndJsonSayWhyNotAndWhetherTheCaptureOpens) {
    // The first report leaves captureChecked at its default: no attempt to open is shown as a dash
    // in the table and as null in JSON. The second was tried and failed, which gives the error
    // text and false.
    std::vector<InterfaceReport> reports(2);
    reports[0].ifIndex = 1;
    reports[0].name = "lo";
    reports[0].verdict = InterfaceVerdict::Loopback;
    reports[0].addresses = {"127.0.0.1/8"};
    reports[1].ifIndex = 4;
    reports[1].name = "pc0";
    reports[1].verdict = InterfaceVerdict::Taken;
    reports[1].addresses = {"10.77.0.1/24"};
    reports[1].captureChecked = true;
    reports[1].captureOpens = false;
    reports[1].captureError = "pcap_open_live() Error";
    EXPECT_EQ(FormatInterfaces(OutputFormat::Table, reports),
              "Index  Interface  Searched       IPv4          Capture\n"
              "1      lo         no (loopback)  127.0.0.1/8   -\n"
              "4      pc0        yes            10.77.0.1/24  fails: pcap_open_live() Error\n");
    // In JSON the verdict is split in two: searched is true just for an interface that was taken,
    // and why_not then is null.
    EXPECT_EQ(FormatInterfaces(OutputFormat::Json, reports),
              "[\n"
              "{\"index\":1,\"name\":\"lo\",\"searched\":false,\"why_not\":\"loopback\","
              "\"ipv4\":[\"127.0.0.1/8\"],\"capture\":null,\"capture_error\":null},\n"
              "{\"index\":4,\"name\":\"pc0\",\"searched\":true,\"why_not\":null,"
              "\"ipv4\":[\"10.77.0.1/24\"],\"capture\":false,"
              "\"capture_error\":\"pcap_open_live() Error\"}\n"
              "]\n");
}

}  // namespace
