#include "cli/PlanFile.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>

#include "cli/OutputFormats.h"
#include "core/NetworkSetting.h"
#include "res/Messages.h"
#include "res/Texts.h"
#include "result_list/ListText.h"

namespace {

constexpr int kFieldCount = 4;
// A field is quoted in a refusal up to this many bytes, so that a line of garbage stays one
// readable line.
constexpr std::size_t kShownFieldBytes = 40;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && address_text::IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && address_text::IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The fields of a line, each trimmed and out of its double quotes.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= line.size(); ++at) {
        if (at < line.size() && line[at] != ',' && line[at] != ';') continue;
        std::string_view field = Trim(line.substr(start, at - start));
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
            field = Trim(field.substr(1, field.size() - 2));
        fields.push_back(field);
        start = at + 1;
    }
    // A spreadsheet's empty columns after the last one used.
    while (fields.size() > kFieldCount && fields.back().empty()) fields.pop_back();
    return fields;
}

// A field as a refusal shows it: on a terminal, bounded.
std::string Shown(std::string_view field) {
    std::string text = TerminalText(field.substr(0, kShownFieldBytes));
    if (field.size() > kShownFieldBytes) text += "...";
    return "'" + text + "'";
}

bool AllEmpty(const std::vector<std::string_view>& fields) {
    for (const std::string_view field : fields)
        if (!field.empty()) return false;
    return true;
}

bool IsAddress(std::string_view field) {
    return ParseMac(field).has_value() || ParseIpv4(field).has_value();
}

// A header names the MAC in its first field ("mac", "MAC Address") and holds no address: a
// first line of mistyped addresses is refused, not skipped.
bool IsHeader(const std::vector<std::string_view>& fields) {
    std::string name;
    for (const char c : fields.front())
        name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name.find("mac") == std::string::npos) return false;
    for (const std::string_view field : fields)
        if (IsAddress(field)) return false;
    return true;
}

// "/24" or a dotted quad.
std::optional<std::uint32_t> ParseMask(std::string_view field) {
    if (field.empty() || field.front() != '/') return ParseIpv4(field);
    const std::string_view digits = field.substr(1);
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    int length = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        length = length * 10 + (c - '0');
    }
    if (length > 32 || (digits.size() == 2 && digits.front() == '0')) return std::nullopt;
    return PrefixMask(length);
}

}  // namespace

PlanParse ParsePlan(std::string_view text) {
    PlanParse plan;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const auto refuse = [&plan](int line, std::string reason) {
        plan.refusals.push_back({line, std::move(reason)});
    };
    // Where each MAC and each new address was first given.
    std::map<std::string, int> macLines;
    std::map<std::uint32_t, int> addressLines;
    bool sawContent = false;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // A line ends at LF, CR LF, or a CR alone (as older spreadsheets save it).
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
        ++lineNumber;
        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        const std::vector<std::string_view> fields = SplitFields(trimmed);
        if (AllEmpty(fields)) continue;
        const bool first = !sawContent;
        sawContent = true;
        if (first && IsHeader(fields)) continue;
        if (fields.size() != kFieldCount) {
            refuse(lineNumber, std::to_string(fields.size()) +
                                   (fields.size() == 1 ? " field" : " fields") +
                                   ", where a line has 4: mac,ip,mask,gateway");
            continue;
        }
        const std::optional<MacAddress> mac = ParseMac(fields[0]);
        if (!mac) {
            refuse(lineNumber, Shown(fields[0]) +
                                   " is no MAC address (aa:bb:cc:dd:ee:ff or aa-bb-cc-dd-ee-ff)");
            continue;
        }
        const std::optional<std::uint32_t> address = ParseIpv4(fields[1]);
        if (!address) {
            refuse(lineNumber, Shown(fields[1]) + " is no IP address (192.168.0.20)");
            continue;
        }
        const std::optional<std::uint32_t> mask = ParseMask(fields[2]);
        if (!mask) {
            refuse(lineNumber, Shown(fields[2]) + " is no mask (255.255.255.0 or /24)");
            continue;
        }
        if (fields[3].empty()) {
            refuse(lineNumber, "no gateway (0.0.0.0 for none)");
            continue;
        }
        const std::optional<std::uint32_t> gateway = ParseIpv4(fields[3]);
        if (!gateway) {
            refuse(lineNumber, Shown(fields[3]) + " is no gateway address (192.168.0.1)");
            continue;
        }
        if (const auto rule = CheckSettingAddresses(*address, *mask, *gateway)) {
            CoreFailure failure;
            failure.code = *rule;
            refuse(lineNumber, FailureText(failure, LANG_ENGLISH));
            continue;
        }
        const std::string macText = MacText(*mac);
        const auto [macAt, newMac] = macLines.emplace(macText, lineNumber);
        if (!newMac) {
            refuse(lineNumber, "the camera " + macText + " is on line " +
                                   std::to_string(macAt->second) + " too");
            continue;
        }
        const auto [addressAt, newAddress] = addressLines.emplace(*address, lineNumber);
        if (!newAddress) {
            refuse(lineNumber, Ipv4Text(*address) + " is given on line " +
                                   std::to_string(addressAt->second) + " too");
            continue;
        }
        if (plan.entries.size() >= static_cast<std::size_t>(kCameraRows)) {
            refuse(lineNumber, "more than " + std::to_string(kCameraRows) +
                                   " cameras, the most the list holds");
            continue;
        }
        plan.entries.push_back({lineNumber, macText, *address, *mask, *gateway});
    }
    if (plan.entries.empty() && plan.refusals.empty()) refuse(0, "the plan holds no camera");
    return plan;
}

PlanParse ReadPlanFile(const std::string& path) {
    namespace fs = std::filesystem;
    PlanParse plan;
    const auto refuse = [&plan, &path](const std::string& why) {
        plan.refusals.push_back({0, "the plan file " + Shown(path) + " " + why});
        return plan;
    };
    if (path.empty()) return refuse("is no file name");
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) return refuse("cannot be read: " + error.message());
    // A directory, a device or a pipe is no plan (a pipe or a device could also never end).
    if (!fs::is_regular_file(status)) return refuse("is not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse("cannot be opened");
    std::string text(kMaxPlanFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return refuse("cannot be read");
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxPlanFileBytes)
        return refuse("is larger than " + std::to_string(kMaxPlanFileBytes / 1024) +
                      " KiB, more than any list of cameras needs");
    if (text.find('\0') != std::string::npos) return refuse("holds NUL bytes: it is no text");
    return ParsePlan(text);
}

std::string PlanRefusalText(const PlanRefusal& refusal) {
    if (refusal.line <= 0) return refusal.reason;
    return "line " + std::to_string(refusal.line) + ": " + refusal.reason;
}

std::string FormatPlan(const CameraTable& table) {
    std::string out = "mac,ip,mask,gateway\n";
    ForEachShownRow(table, [&](int, const CAMERA_INFO& row) {
        const bool noMask = row.nPrefixLen < 0 || row.nPrefixLen > 32;
        const std::string gateway = FieldText(row.szGateway);
        // Only texts that are addresses: a camera's own text reaches no spreadsheet.
        const std::string ip = FieldText(row.szIp);
        const std::string mac = FieldText(row.szMac);
        out += (ParseMac(mac) ? mac : std::string()) + "," + (ParseIpv4(ip) ? ip : std::string()) +
               "," + (noMask ? std::string() : MaskText(row.nPrefixLen)) + "," +
               (ParseIpv4(gateway) ? gateway : std::string()) + "\n";
    });
    return out;
}
