#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Builds an Ethernet II / IPv4 / UDP frame as a camera sends it. The IPv4 header is 20 bytes,
// the UDP header 8, so the payload starts at offset 42.
inline std::vector<std::uint8_t> UdpFrame(const std::array<std::uint8_t, 6>& srcMac,
                                          const std::array<std::uint8_t, 4>& srcIp,
                                          const std::string& payload,
                                          std::uint16_t etherType = 0x0800,
                                          std::uint8_t protocol = 17) {
    std::vector<std::uint8_t> f = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};  // destination
    f.insert(f.end(), srcMac.begin(), srcMac.end());
    f.push_back(etherType >> 8);
    f.push_back(etherType & 0xff);
    const std::size_t ipLength = 20 + 8 + payload.size();
    const std::uint8_t ip[20] = {0x45,
                                 0,
                                 std::uint8_t(ipLength >> 8),
                                 std::uint8_t(ipLength),
                                 0,
                                 0,
                                 0x40,
                                 0,
                                 64,
                                 protocol,
                                 0,
                                 0,
                                 srcIp[0],
                                 srcIp[1],
                                 srcIp[2],
                                 srcIp[3],
                                 10,
                                 0,
                                 0,
                                 1};
    f.insert(f.end(), ip, ip + 20);
    const std::size_t udpLength = 8 + payload.size();
    const std::uint8_t udp[8] = {
        0, 80, 0xc0, 0x00, std::uint8_t(udpLength >> 8), std::uint8_t(udpLength), 0, 0};
    f.insert(f.end(), udp, udp + 8);
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

inline std::string Reply(const std::string& model, const std::string& prefix) {
    return "system.id=" + model + "(abc/" + prefix + ")&200 OK\r\n";
}
