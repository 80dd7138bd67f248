#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/ArpSocket.h"

inline constexpr std::uint16_t kArpRequest = 1;
inline constexpr std::uint16_t kArpReply = 2;
// Ethernet header (14) and an IPv4-over-Ethernet ARP body (28).
inline constexpr std::size_t kArpFrameSize = 42;

// The fields of an IPv4-over-Ethernet ARP message; addresses in host order.
struct ArpMessage {
    std::uint16_t operation = 0;
    MacAddress senderMac{};
    std::uint32_t senderIp = 0;
    MacAddress targetMac{};
    std::uint32_t targetIp = 0;
};

// A probe for targetIp: a broadcast request whose sender address is 0.0.0.0, so that it
// updates nobody's ARP cache and is answered whatever subnet the asking interface is on.
std::array<std::uint8_t, kArpFrameSize> BuildArpProbe(const MacAddress& ownMac,
                                                      std::uint32_t targetIp);

// An ARP request or reply for IPv4 over Ethernet, or nothing for any other frame (short,
// another EtherType, another hardware or protocol type). Trailing padding is allowed.
std::optional<ArpMessage> ParseArpFrame(std::span<const std::uint8_t> frame);
