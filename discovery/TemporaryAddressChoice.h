#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Which address the PC may borrow on a camera's subnet. Addresses in host order (first byte most
// significant).
struct TemporaryAddressQuestion {
    std::uint32_t camera = 0;
    int prefixLength = 0;              // as the camera's own answer tells it
    std::uint32_t gateway = 0;         // the camera's default gateway; 0 when unknown
    std::vector<std::uint32_t> avoid;  // the PC's own addresses
    std::uint32_t seed = 0;            // for the link-local subnet's random choice
};

// Link-local addresses (169.254.0.0/16) are taken at random from 169.254.1.0 to 169.254.254.255,
// as hosts there choose their own.
bool IsLinkLocal(std::uint32_t address);

// The prefix length the borrowed address gets: 16 on the link-local subnet, else the camera's.
int TemporaryPrefixLength(const TemporaryAddressQuestion& question);

// The candidates in the order they are to be tried, at most `limit`: from the top of the subnet
// down, leaving out the camera, the network and broadcast addresses (a /31 has neither), the
// gateway and the PC's own addresses; on the link-local subnet, distinct random addresses of
// its usable range instead. None for a /32, a prefix outside 1 to 32, or a subnet with nothing
// left.
std::vector<std::uint32_t> TemporaryAddressCandidates(const TemporaryAddressQuestion& question,
                                                      int limit);

// The first candidate that isFree accepts (each is probed on the wire); nothing when every
// candidate is taken or there is none.
std::optional<std::uint32_t> ChooseTemporaryAddress(
    const TemporaryAddressQuestion& question, int limit,
    const std::function<bool(std::uint32_t)>& isFree);
