#pragma once

#include <cstdint>
#include <string>

#include "camera_api/CameraApi.h"
#include "discovery/CameraInfo.h"
#include "discovery/NicTable.h"
#include "platform/UiPort.h"

// Checks a new camera address A, subnet mask M and default gateway G (host order, first field
// most significant). Returns the TXT_ id of the first rule that refuses them, or -1.
int CheckSettingAddresses(std::uint32_t address, std::uint32_t mask, std::uint32_t gateway);

// "192.168.0.20": the four bytes, most significant first, in decimal.
std::string AddressText(std::uint32_t address);

// The Setting command after the address fields are read: checks the selected camera, its
// model, the password and the addresses, writes the camera's static ARP entry, asks for
// confirmation and sends the five writes (each only after the one before was confirmed). After
// the fifth the row takes the new values and the list is rewritten. Runs on the window thread.
void RunNetworkSetting(CameraApi& api, CameraTable& table, UiPort& ui, NicTable& nics, int lang,
                       std::uint32_t address, std::uint32_t mask, std::uint32_t gateway);
