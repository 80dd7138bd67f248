#include "lan/ArpFrame.h"

#include "model/WireReader.h"

namespace {

constexpr std::uint16_t kEtherTypeArp = 0x0806;
constexpr std::uint16_t kHardwareEthernet = 1;
constexpr std::uint16_t kProtocolIpv4 = 0x0800;
constexpr std::size_t kEthernetHeader = 14;

void PutU16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

void PutU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

std::array<std::uint8_t, kArpFrameSize> BuildArpProbe(const MacAddress& ownMac,
                                                      std::uint32_t targetIp) {
    std::array<std::uint8_t, kArpFrameSize> frame{};
    std::uint8_t* p = frame.data();
    for (int i = 0; i < 6; ++i) p[i] = 0xFF;  // to everyone
    for (std::size_t i = 0; i < ownMac.size(); ++i) p[6 + i] = ownMac[i];
    PutU16(p + 12, kEtherTypeArp);
    PutU16(p + 14, kHardwareEthernet);
    PutU16(p + 16, kProtocolIpv4);
    p[18] = 6;
    p[19] = 4;
    PutU16(p + 20, kArpRequest);
    for (std::size_t i = 0; i < ownMac.size(); ++i) p[22 + i] = ownMac[i];
    PutU32(p + 28, 0);  // sender address 0.0.0.0: a probe
    // Target hardware address 0 (bytes 32 to 37), as RFC 5227 asks.
    PutU32(p + 38, targetIp);
    return frame;
}

std::optional<ArpMessage> ParseArpFrame(std::span<const std::uint8_t> frame) {
    WireReader reader(frame);
    std::uint16_t etherType = 0, hardware = 0, protocol = 0;
    std::uint8_t hardwareLength = 0, protocolLength = 0;
    ArpMessage message;
    if (!reader.Skip(12) || !reader.U16(etherType) || etherType != kEtherTypeArp) return {};
    if (!reader.U16(hardware) || !reader.U16(protocol) || !reader.U8(hardwareLength) ||
        !reader.U8(protocolLength))
        return {};
    if (hardware != kHardwareEthernet || protocol != kProtocolIpv4 || hardwareLength != 6 ||
        protocolLength != 4)
        return {};
    if (!reader.U16(message.operation) || !reader.Bytes(message.senderMac) ||
        !reader.U32(message.senderIp) || !reader.Bytes(message.targetMac) ||
        !reader.U32(message.targetIp))
        return {};
    if (message.operation != kArpRequest && message.operation != kArpReply) return {};
    static_assert(kEthernetHeader + 28 == kArpFrameSize);
    return message;
}
