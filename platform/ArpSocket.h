#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "model/AddressText.h"

// Raw ARP frames on one Ethernet interface: whole frames out, whole frames in. What the frames
// mean is the caller's business.
class ArpSocket {
  public:
    virtual ~ArpSocket() = default;
    // The interface's own Ethernet address.
    virtual MacAddress InterfaceMac() const = 0;
    // Sends one whole Ethernet frame (header included).
    virtual bool Send(std::span<const std::uint8_t> frame) = 0;
    // Waits up to timeoutMs for one ARP frame that came in from the wire (the socket's own
    // frames are not seen) and copies it into buffer, cut to its size. Returns the bytes
    // copied, 0 when the time ran out, -1 on an error.
    virtual int Receive(std::span<std::uint8_t> buffer, int timeoutMs) = 0;
};

// Opens ARP sockets on the machine's interfaces.
class ArpNetwork {
  public:
    virtual ~ArpNetwork() = default;
    // The interface with that kernel index; null when it cannot be opened (no such interface,
    // not Ethernet, or no right to raw frames).
    virtual std::unique_ptr<ArpSocket> Open(std::uint32_t ifIndex) = 0;
};

// The packet-socket adapter.
ArpNetwork& SystemArpNetwork();
