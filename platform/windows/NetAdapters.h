#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One network adapter as IP Helper lists it. The capture library names a device after the
// adapter's GUID; the user knows it by its friendly name.
struct NetAdapter {
    std::uint32_t ifIndex = 0;
    std::string guid;          // "{...}", the adapter's name
    std::string friendlyName;  // UTF-8
    bool up = false;
    bool connected = false;
    bool loopback = false;
    bool ethernet = false;  // wired or Wi-Fi
    std::array<std::uint8_t, 6> mac{};
    std::vector<std::uint32_t> ipv4;  // network byte order, in the adapter's order
};

// Every adapter with IPv4, in the system's order; false when the list cannot be read.
bool ReadNetAdapters(std::vector<NetAdapter>& adapters);

// Whether a capture device ("\Device\NPF_{GUID}") belongs to the adapter with that GUID. The
// GUID is compared without regard to case; a device with no GUID of its own matches nothing.
bool DeviceBelongsToAdapter(const std::string& deviceName, const std::string& guid);

// The adapter a search names, by friendly name or by GUID; null when there is none.
const NetAdapter* FindAdapterByName(const std::vector<NetAdapter>& adapters,
                                    const std::string& name);
