#include <cstdlib>
#include <string>
#include <string_view>

#include "discovery/CameraText.h"
#include "discovery/Capture.h"
#include "discovery/WireReader.h"
#include "model/AddressText.h"

namespace {

constexpr std::uint16_t kEtherTypeIpv4 = 0x0800;
constexpr std::uint8_t kProtocolUdp = 17;
constexpr std::string_view kReplyKey = "system.id=";
constexpr std::string_view kReplyEnd = "&200 OK\r\n";

// Decimal conversion as the camera writes the prefix: leading blanks, an optional sign,
// digits; 0 when there are none. Saturates instead of overflowing.
int ParsePrefix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 0x7FFFFFFF) value = 0x80000000LL;
    }
    if (negative) value = -value;
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    return static_cast<int>(value);
}

}  // namespace

int ParseFrame(CameraTable& table, std::span<const std::uint8_t> frame, std::uint32_t ifIndex,
               const RowEntered& onEntered) {
    // Ethernet: the sender's MAC and the EtherType; IPv4: the protocol, then the sender's
    // address. A frame too short for the protocol byte cannot be IPv4/UDP; one cut before the
    // sender's address carries no reply.
    WireReader reader(frame);
    MacAddress source{};
    std::uint16_t etherType = 0;
    std::uint8_t protocol = 0;
    if (!reader.Skip(6) || !reader.Bytes(source) || !reader.U16(etherType) || !reader.Skip(9) ||
        !reader.U8(protocol))
        return -1;
    if (etherType != kEtherTypeIpv4 || protocol != kProtocolUdp) return -1;
    std::uint32_t sender = 0;
    if (!reader.Skip(2) || !reader.U32(sender)) return 0;

    // The reply may stand anywhere in the frame; the search stays within its bytes.
    const std::string_view bytes(reinterpret_cast<const char*>(frame.data()), frame.size());
    const std::size_t key = bytes.find(kReplyKey);
    if (key == std::string_view::npos) return 0;

    std::string_view value = bytes.substr(key + kReplyKey.size());
    value = value.substr(0, value.find('\0'));
    const std::size_t end = value.find(kReplyEnd);
    if (end == std::string_view::npos) return 0;
    value = value.substr(0, end);

    const std::size_t open = value.rfind('(');
    const std::string_view model =
        open == std::string_view::npos ? std::string_view() : value.substr(0, open);
    const std::size_t slash = value.rfind('/');
    std::string_view tail = slash == std::string_view::npos ? value : value.substr(slash + 1);
    const std::size_t close = tail.find(')');
    tail = close == std::string_view::npos ? std::string_view() : tail.substr(0, close);
    const int prefix = ParsePrefix(tail);

    if (model.empty()) return 0;

    const std::string mac = MacText(source);
    const std::string ip = Ipv4Text(sender);

    for (auto& row : table.m_cameraTable) {
        if (std::string_view(row.szIp) == ip && std::string_view(row.szMac) == mac) return 0;
        if (row.IsValid()) continue;
        CopyText(row.szIp, ip);
        CopyText(row.szMac, mac);
        // A name of 32 characters or more is cut to the field's 31.
        CopyCameraText(row.szModel, model);
        row.nPrefixLen = prefix;
        row.dwIfIndex = ifIndex;
        // Once valid, the row's other fields may be written by the detail questions: what is
        // told is the row as entered here.
        const CAMERA_INFO entered = row;
        row.nValid.store(1, std::memory_order_release);
        if (onEntered) onEntered(static_cast<int>(&row - table.m_cameraTable), entered);
        return 0;
    }
    return kReplyDropped;  // all rows in use
}
