#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "camera_api/CameraApi.h"
#include "lan/AddressWatch.h"
#include "lan/CameraReach.h"
#include "lan/NicTable.h"
#include "model/CameraInfo.h"
#include "model/CoreSink.h"
#include "model/Outcomes.h"
#include "platform/ArpSocket.h"
#include "platform/Clock.h"

// How long the camera is given to turn up at its new address after the restart write.
inline constexpr int kCameraReturnWaitMs = 30000;

// Checks a new camera address A, subnet mask M and default gateway G (host order, first field
// most significant): A a unicast host, M one run of one bits from the top (/1 to /30), A neither
// the network nor the broadcast address of the subnet, G (unless 0.0.0.0) another host of it.
// Returns the first rule that refuses them, or nothing.
std::optional<FailureCode> CheckSettingAddresses(std::uint32_t address, std::uint32_t mask,
                                                 std::uint32_t gateway);

// Checks the password a setting's writes carry: none, or longer than kMaxPasswordBytes.
std::optional<FailureCode> CheckSettingPassword(const std::string& password);

// A confirmed setting: what the writes and the checks around them need, copied out of the row
// and the request so that the worker reads nothing of the front-end.
struct SettingPlan {
    int row = -1;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    std::uint32_t currentAddress = 0;  // the camera's present address (the row's dwIp)
    MacAddress cameraMac{};
    std::uint32_t ifIndex = 0;           // the interface the camera answered on
    std::uint32_t interfaceAddress = 0;  // the PC's own address there, 0 when unknown
};

// How the first half ended: the plan when the setting was confirmed.
struct SettingPreparation {
    std::optional<SettingPlan> plan;
    SettingOutcome ending = SettingOutcome::Rejected;  // without a plan: Rejected or Declined
};

// The first half of the Setting command, on the front-end's thread: checks the camera row, its
// model, the password and the addresses (a refusal goes to the sink as a failure), writes the
// camera's static ARP entry and asks the sink for confirmation.
SettingPreparation PrepareNetworkSetting(CameraTable& table, CoreSink& sink, NicTable& nics,
                                         const SettingRequest& request);

// What the second half works with. `write` sends one parameter write and says what the camera
// made of it; `stop` abandons the setting before its first write and ends the wait
// for the camera, but never cuts the writes short (a camera left with DHCP off and no restart
// is worse than one that gets all five).
struct SettingPorts {
    CoreSink& sink;
    ArpNetwork& arp;
    Clock& clock;
    std::function<WriteAnswer(const std::string& parameter)> write;
    const std::atomic<bool>& stop;
    int returnWaitMs = kCameraReturnWaitMs;
    AddressWatchTiming timing{};
    // Makes the camera reachable for the writes (a camera on a subnet the PC has no address in
    // is written through a temporary address) and lets go of that afterwards. Null: as the
    // routes say.
    CameraReach* reach = nullptr;
    // Whether the writes let go of what the reach added once they are done. A batch, whose
    // cameras share the temporary addresses side by side, lets go once, after its last write.
    bool releaseReach = true;
    // The search's interfaces: the camera's entry is written again, and its turn held, from
    // just before the first write to the last. Null: neither.
    NicTable* nics = nullptr;
};

// The second half, on any thread: the conflict probe when the address changes, the five writes
// with their progress as status, the row update, and the wait for the camera at its new
// address. Everything is reported through the sink; the outcome is never Rejected or Declined.
SettingOutcome ExecuteNetworkSetting(const SettingPlan& plan, CameraTable& table,
                                     const SettingPorts& ports);

// The parts of the second half, for a batch that probes its addresses before and watches for
// its cameras apart from the writes. WriteNewAddress: the five writes in the camera's turn,
// through its reach, and the row update; nothing when all five were confirmed, otherwise how
// the setting ended (Abandoned when stopped before the first write). WatchForMovedCamera: the
// wait for the camera at its new address.
std::optional<SettingOutcome> WriteNewAddress(const SettingPlan& plan, CameraTable& table,
                                              const SettingPorts& ports);
SettingOutcome WatchForMovedCamera(const SettingPlan& plan, const SettingPorts& ports);

// One write through the HTTP engine, with the engine's pauses around it.
std::function<WriteAnswer(const std::string&)> CameraWriter(CameraApi& api, int row);

// The whole command on the calling thread (both halves).
SettingOutcome RunNetworkSetting(CameraApi& api, CameraTable& table, CoreSink& sink, NicTable& nics,
                                 ArpNetwork& arp, Clock& watchClock, const SettingRequest& request,
                                 int returnWaitMs = kCameraReturnWaitMs,
                                 CameraReach* reach = nullptr,
                                 const std::atomic<bool>* stop = nullptr);
