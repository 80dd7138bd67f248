#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/ArpSocket.h"
#include "platform/Clock.h"

// Probing an address on one interface before a camera is moved onto it, and watching for the
// camera once it has moved. Both speak ARP only, with probes whose sender address is 0.0.0.0:
// the camera's new address may lie on a subnet the PC has no address in, and a probe is answered
// there all the same, without writing the PC into anybody's ARP cache.
struct AddressWatchTiming {
    // RFC 5227 probing, shortened to about a second: three probes, then a last listen.
    int probeCount = 3;
    int probeIntervalMs = 350;
    int lastListenMs = 350;
    // While waiting for the camera: one probe per second.
    int watchIntervalMs = 1000;
    // The longest single wait for a frame, so that a stop request is seen promptly.
    int receiveSliceMs = 100;
};

// Who else holds `address`: the first device, other than the camera (`cameraMac`) and the
// interface itself, that answers a probe for it, sends ARP from it, or probes for it itself.
// Nothing when no such device spoke within the probing time, or when `stop` was set.
std::optional<MacAddress> FindAddressHolder(ArpSocket& socket, Clock& clock, std::uint32_t address,
                                            const MacAddress& cameraMac,
                                            const std::atomic<bool>& stop,
                                            const AddressWatchTiming& timing = {});

enum class CameraWatch {
    Seen,      // an ARP message from `address` with the camera's MAC
    TimedOut,  // nothing of the kind within the wait
    Stopped,   // `stop` was set
};

// Probes for `address` every second for up to waitMs, until the camera answers from it.
CameraWatch WatchForCamera(ArpSocket& socket, Clock& clock, std::uint32_t address,
                           const MacAddress& cameraMac, int waitMs, const std::atomic<bool>& stop,
                           const AddressWatchTiming& timing = {});

// Who holds each of `addresses` on one interface, all probed at once: each of the probing's
// rounds sends one probe per address, and one listen hears the answers to all of them, so a
// hundred addresses take as long as one. For each address (in the order given), every device
// other than the interface itself that answered a probe for it, sent ARP from it or probed for
// it itself, each once, in the order heard. The caller tells its own cameras apart.
std::vector<std::vector<MacAddress>> FindAddressHolders(ArpSocket& socket, Clock& clock,
                                                        std::span<const std::uint32_t> addresses,
                                                        const std::atomic<bool>& stop,
                                                        const AddressWatchTiming& timing = {});
