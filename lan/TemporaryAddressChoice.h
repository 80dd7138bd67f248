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
// as hosts there choose their own, within the camera's own subnet when it tells a longer prefix
// than 16 (a camera at 169.254.10.20/24 reaches only 169.254.10.0/24).
bool IsLinkLocal(std::uint32_t address);

// The prefix length the borrowed address gets: the camera's; on the link-local subnet 16 unless
// the camera tells a longer one.
int TemporaryPrefixLength(const TemporaryAddressQuestion& question);

// The candidates in the order they are to be tried, at most `limit`: from the top of the subnet
// down, leaving out the camera, the network and broadcast addresses (a /31 has neither), the
// gateway and the PC's own addresses; on the link-local subnet, distinct random addresses of
// its usable range within the camera's subnet instead. None for a /32, a prefix outside 1 to 32, or
// a subnet with nothing left.
std::vector<std::uint32_t> TemporaryAddressCandidates(const TemporaryAddressQuestion& question,
                                                      int limit);

// The first candidate that isFree accepts (each is probed on the wire); nothing when every
// candidate is taken or there is none.
std::optional<std::uint32_t> ChooseTemporaryAddress(
    const TemporaryAddressQuestion& question, int limit,
    const std::function<bool(std::uint32_t)>& isFree);
