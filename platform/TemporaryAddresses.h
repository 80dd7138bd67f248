#pragma once

#include <cstdint>

// What a change of the machine's addresses or routes came to.
enum class AddressChange {
    Done,
    NotAllowed,  // the program lacks the right to change the interface's addresses
    Failed,
};

// Addresses the program lends an interface for a while, to reach a camera that sits on a subnet
// the PC has no address in, and the one-host routes that send a camera's traffic through them.
// Addresses are 32-bit values in network byte order. An address is added with a finite lifetime,
// so that the system drops it by itself when the program is gone; it comes without a route to
// its subnet, so no other traffic changes its way. Every operation on interface index 0 does
// nothing and fails.
class TemporaryAddresses {
  public:
    virtual ~TemporaryAddresses() = default;
    // Adds address/prefixLength to the interface, valid and preferred for lifetimeSeconds, or,
    // when the interface holds it already, renews it for that long.
    virtual AddressChange AddAddress(std::uint32_t ifIndex, std::uint32_t address, int prefixLength,
                                     int lifetimeSeconds) = 0;
    // Removes it again; true when it is gone (also when it was gone already).
    virtual bool RemoveAddress(std::uint32_t ifIndex, std::uint32_t address, int prefixLength) = 0;
    // A route to the one host `destination` through the interface, with `source` (a temporary
    // address of that interface) as its source, lasting at most lifetimeSeconds where the system
    // keeps routes apart from addresses. Added again while it is there, it is renewed.
    virtual AddressChange AddHostRoute(std::uint32_t ifIndex, std::uint32_t destination,
                                       std::uint32_t source, int lifetimeSeconds) = 0;
    // Removes that route; true when it is gone (also when it was gone already).
    virtual bool RemoveHostRoute(std::uint32_t ifIndex, std::uint32_t destination,
                                 std::uint32_t source) = 0;
};

// The system's adapter.
TemporaryAddresses& SystemTemporaryAddresses();
