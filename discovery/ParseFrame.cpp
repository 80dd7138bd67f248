#include <cstdlib>
#include <string>
#include <string_view>

#include "discovery/Capture.h"
#include "model/AddressText.h"
#include "model/CameraText.h"
#include "model/WireReader.h"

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

bool InBlock(std::uint32_t address, std::uint32_t block, int prefixLength) {
    return (address & PrefixMask(prefixLength)) == block;
}

}  // namespace

bool IsImpossibleCameraSource(std::uint32_t source, int prefixLength,
                              std::span<const std::uint32_t> pcAddresses) {
    if (InBlock(source, 0x00000000u, 8) || InBlock(source, 0x7F000000u, 8)) return true;
    // 224.0.0.0/4 and 240.0.0.0/4 together, the limited broadcast among them.
    if (InBlock(source, 0xE0000000u, 3)) return true;
    // The prefix is the device's own word and may be anything; only one of a subnet with a
    // network and a broadcast address (1 to 30) says which those are.
    if (prefixLength >= 1 && prefixLength <= 30) {
        const std::uint32_t hostBits = ~PrefixMask(prefixLength);
        const std::uint32_t host = source & hostBits;
        if (host == 0 || host == hostBits) return true;
    }
    for (const std::uint32_t own : pcAddresses)
        if (own == source) return true;
    return false;
}

int ParseFrame(CameraTable& table, std::span<const std::uint8_t> frame, std::uint32_t ifIndex,
               const RowEntered& onEntered, std::span<const std::uint32_t> pcAddresses,
               std::uint32_t* sourceOut) {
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
    if (sourceOut != nullptr) *sourceOut = sender;
    if (IsImpossibleCameraSource(sender, prefix, pcAddresses)) return kReplyImpossibleSource;

    // A camera answers three times: its row is found by its numbers. A free row holds none
    // (0.0.0.0 is no camera's source).
    for (auto& row : table.m_cameraTable) {
        if (row.dwIp == sender && row.bMac == source) return 0;
        if (row.IsValid()) continue;
        SetCameraIp(row, sender);
        SetCameraMac(row, source);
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
