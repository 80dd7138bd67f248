/*
 * Judges each network link as a place to search for cameras from, then prints the judgements as
 * JSON or as a padded table. ReportInterfaces makes one report per link, first from the link's own
 * state and then from the address list, which decides who gets a search slot. It leaves the
 * capture fields at their defaults, so a caller that wants them shown has to fill them in before
 * it calls FormatInterfaces.
 */
#include "cli/InterfaceReport.h"

#include <algorithm>

#include "cli/OutputFormats.h"
#include "model/CameraInfo.h"
#include "platform/Sockets.h"

// Two passes are needed because the reports keep the order of `links`, while slots are handed out
// in the order of `addresses`. An address whose index matches no link is dropped in both passes.
std::vector<InterfaceReport> ReportInterfaces(const std::vector<NetInterfaceRow>& links,
                                              const std::vector<IpAddrRow>& addresses) {
    std::vector<InterfaceReport> reports;
    for (const NetInterfaceRow& link : links) {
        InterfaceReport report;
        report.ifIndex = link.dwIndex;
        report.name = link.name;
        for (const IpAddrRow& address : addresses) {
            if (address.dwIndex != link.dwIndex) continue;
            report.addresses.push_back(InetNtoa(address.dwAddr) + "/" +
                                       std::to_string(address.dwPrefixLength));
        }
        // The first reason that applies wins, so a loopback link that is also down reads as
        // loopback. NoIpv4 comes last and is therefore given only to an Ethernet link that is up
        // and running.
        if (link.loopback)
            report.verdict = InterfaceVerdict::Loopback;
        else if (!link.up)
            report.verdict = InterfaceVerdict::Down;
        else if (!link.running)
            report.verdict = InterfaceVerdict::NoCarrier;
        else if (!link.ethernet)
            report.verdict = InterfaceVerdict::NotEthernet;
        else if (report.addresses.empty())
            report.verdict = InterfaceVerdict::NoIpv4;
        else
            report.verdict = InterfaceVerdict::Taken;
        reports.push_back(std::move(report));
    }
    // The search takes the interfaces in the order of the address list, eight at the most.
    std::vector<std::uint32_t> taken;
    for (const IpAddrRow& address : addresses) {
        const auto report = std::find_if(reports.begin(), reports.end(), [&](const auto& r) {
            return r.ifIndex == address.dwIndex;
        });
        // A second address of an interface already taken must be skipped before the limit is
        // tested. Otherwise, once the slots are full, it would turn a taken interface into
        // BeyondLimit.
        if (report == reports.end() || report->verdict != InterfaceVerdict::Taken ||
            std::find(taken.begin(), taken.end(), address.dwIndex) != taken.end())
            continue;
        // With eight slots, addresses on indexes 2, 3, 2, 4 use three of them. The ninth different
        // index is refused, even if its link stands first in `links`.
        if (static_cast<int>(taken.size()) == kNicSlots) {
            report->verdict = InterfaceVerdict::BeyondLimit;
            continue;
        }
        taken.push_back(address.dwIndex);
    }
    return reports;
}

const char* VerdictText(InterfaceVerdict verdict) {
    switch (verdict) {
        case InterfaceVerdict::Taken:
            return "taken";
        case InterfaceVerdict::Loopback:
            return "loopback";
        case InterfaceVerdict::Down:
            return "down";
        case InterfaceVerdict::NoCarrier:
            return "no carrier";
        case InterfaceVerdict::NotEthernet:
            return "not Ethernet";
        case InterfaceVerdict::NoIpv4:
            return "no IPv4 address";
        case InterfaceVerdict::BeyondLimit:
            return "beyond the eighth";
    }
    return "";
}

namespace {

// A dash means the capture was not tried, which is different from a capture that failed.
std::string CaptureText(const InterfaceReport& report) {
    if (!report.captureChecked) return "-";
    return report.captureOpens ? "opens" : "fails: " + report.captureError;
}

// An empty list gives a dash, so the table cell is not left blank.
std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
    return out.empty() ? "-" : out;
}

}  // namespace

std::string FormatInterfaces(OutputFormat format, const std::vector<InterfaceReport>& reports) {
    std::string out;
    if (format == OutputFormat::Json) {
        out = "[";
        bool first = true;
        for (const InterfaceReport& r : reports) {
            std::string object = "{\"index\":" + std::to_string(r.ifIndex);
            object += ",\"name\":" + JsonString(r.name);
            object += ",\"searched\":";
            object += r.verdict == InterfaceVerdict::Taken ? "true" : "false";
            // The reason is null exactly when "searched" is true.
            object += ",\"why_not\":";
            object +=
                r.verdict == InterfaceVerdict::Taken ? "null" : JsonString(VerdictText(r.verdict));
            object += ",\"ipv4\":[";
            for (std::size_t k = 0; k < r.addresses.size(); ++k)
                object += (k == 0 ? "" : ",") + JsonString(r.addresses[k]);
            object += "],\"capture\":";
            // Three states: null for not tried, true for opens, false for fails. Only false comes
            // with an error text below.
            if (!r.captureChecked)
                object += "null";
            else
                object += r.captureOpens ? "true" : "false";
            object += ",\"capture_error\":";
            object += r.captureChecked && !r.captureOpens ? JsonString(r.captureError) : "null";
            object += "}";
            out += (first ? "\n" : ",\n") + object;
            first = false;
        }
        // No reports give "[]" on one line; otherwise the closing bracket gets its own line.
        out += first ? "]\n" : "\n]\n";
        return out;
    }
    // A table: the columns padded to their widest cell.
    std::vector<std::vector<std::string>> rows = {
        {"Index", "Interface", "Searched", "IPv4", "Capture"}};
    for (const InterfaceReport& r : reports) {
        rows.push_back({std::to_string(r.ifIndex), TerminalText(r.name),
                        r.verdict == InterfaceVerdict::Taken
                            ? std::string("yes")
                            : std::string("no (") + VerdictText(r.verdict) + ")",
                        Joined(r.addresses), CaptureText(r)});
    }
    // The header row is in `rows`, so there is a first row to size this by even without
    // interfaces.
    std::vector<std::size_t> widths(rows[0].size(), 0);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // The width is the maximum over the column, so the subtraction cannot wrap below zero.
            // Under "Index" (5 wide), the cell "2" gets 5 - 1 + 2 = 6 spaces.
            if (c + 1 < row.size()) line.append(widths[c] - DisplayWidth(row[c]) + 2, ' ');
        }
        out += line + "\n";
    }
    return out;
}
