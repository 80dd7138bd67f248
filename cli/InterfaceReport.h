#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/CliArgs.h"
#include "platform/NetTables.h"

// Every interface of the PC as the search sees it: whether it takes the interface and, when not,
// why; its IPv4 addresses; whether its capture opens. Where cameras are not found, this is the
// first thing to look at.

enum class InterfaceVerdict {
    Taken,
    Loopback,
    Down,         // switched off
    NoCarrier,    // no cable, no association, a bridge without ports
    NotEthernet,  // a tunnel or another link type cameras do not answer on
    NoIpv4,       // no IPv4 address to search from
    BeyondLimit,  // the search takes eight interfaces at the most
};

struct InterfaceReport {
    std::uint32_t ifIndex = 0;
    std::string name;
    InterfaceVerdict verdict = InterfaceVerdict::NoIpv4;
    std::vector<std::string> addresses;  // "10.77.0.1/24", in the kernel's order
    bool captureChecked = false;         // the capture is tried only on interfaces taken
    bool captureOpens = false;
    std::string captureError;  // why it does not, when it does not
};

// The interfaces in the kernel's order, judged by the same rules as the search's selection.
std::vector<InterfaceReport> ReportInterfaces(const std::vector<NetInterfaceRow>& links,
                                              const std::vector<IpAddrRow>& addresses);

// "taken", "loopback", "down", "no carrier", "not Ethernet", "no IPv4 address",
// "beyond the eighth".
const char* VerdictText(InterfaceVerdict verdict);

// As a table (one interface a line) or as JSON (one object a line); CSV is not offered.
std::string FormatInterfaces(OutputFormat format, const std::vector<InterfaceReport>& reports);
