#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "camera_api/CameraApi.h"
#include "discovery/AddressWatch.h"
#include "model/CameraInfo.h"
#include "model/CoreSink.h"
#include "discovery/NicTable.h"
#include "platform/ArpSocket.h"
#include "platform/Clock.h"
#include "platform/UiPort.h"

// How long the camera is given to turn up at its new address after the restart write.
inline constexpr int kCameraReturnWaitMs = 30000;

// Checks a new camera address A, subnet mask M and default gateway G (host order, first field
// most significant). Returns the TXT_ id of the first rule that refuses them, or -1.
int CheckSettingAddresses(std::uint32_t address, std::uint32_t mask, std::uint32_t gateway);

// "192.168.0.20": the four bytes, most significant first, in decimal.
std::string AddressText(std::uint32_t address);

// A confirmed setting: what the writes and the checks around them need, copied out of the row
// and the address fields so that the worker reads nothing of the window.
struct SettingPlan {
    int row = -1;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    std::uint32_t currentAddress = 0;  // the camera's present address (the row's szIp)
    MacAddress cameraMac{};
    std::uint32_t ifIndex = 0;           // the interface the camera answered on
    std::uint32_t interfaceAddress = 0;  // the PC's own address there, 0 when unknown
};

// The first half of the Setting command, on the window thread, after the address fields are
// read: checks the selected camera, its model, the password and the addresses, writes the
// camera's static ARP entry and asks for confirmation. Nothing when refused or cancelled.
std::optional<SettingPlan> PrepareNetworkSetting(CameraTable& table, UiPort& ui, NicTable& nics,
                                                 int lang, std::uint32_t address,
                                                 std::uint32_t mask, std::uint32_t gateway);

enum class SettingOutcome {
    AddressInUse,       // another device answered for the new address; nothing written
    AddressNotChecked,  // the interface could not be probed; nothing written
    Abandoned,          // stopped before the first write; nothing written
    WriteFailed,        // a write was not confirmed; the row keeps its values
    Verified,           // the camera answered at its new address
    NotBack,            // it did not within the wait
    NotWatched,         // written, but the interface could not be watched
    WaitStopped,        // written; the wait was ended early (the window is closing)
};

// What the second half works with. `write` sends one parameter write and says whether the
// camera confirmed it; `stop` abandons the setting before its first write and ends the wait
// for the camera, but never cuts the writes short (a camera left with DHCP off and no restart
// is worse than one that gets all five).
struct SettingPorts {
    UiPort& ui;
    ArpNetwork& arp;
    Clock& clock;
    std::function<bool(const std::string& parameter)> write;
    const std::atomic<bool>& stop;
    int returnWaitMs = kCameraReturnWaitMs;
    AddressWatchTiming timing{};
};

// The second half, on any thread: the conflict probe when the address changes, the five writes
// with their progress in the status text, the row and list update, and the wait for the camera
// at its new address. Boxes and texts go through the window port.
SettingOutcome ExecuteNetworkSetting(const SettingPlan& plan, CameraTable& table,
                                     const SettingPorts& ports, int lang);

// One write through the HTTP engine, with the engine's pauses around it; true on "ok".
std::function<bool(const std::string&)> CameraWriter(CameraApi& api, int row);

// The whole command on the calling thread (both halves).
void RunNetworkSetting(CameraApi& api, CameraTable& table, UiPort& ui, NicTable& nics,
                       ArpNetwork& arp, Clock& watchClock, int lang, std::uint32_t address,
                       std::uint32_t mask, std::uint32_t gateway,
                       int returnWaitMs = kCameraReturnWaitMs);
