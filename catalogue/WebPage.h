#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/CameraInfo.h"
#include "platform/Shell.h"

// The target handed to the browser for a camera: the model's page on the camera's address.
// Only the "TR-G2" page carries a scheme ("https://"); every other target is the bare address,
// optionally followed by a path, which the launcher opens as http.
std::string BuildWebPageTarget(const char* model, const char* ip);

// Writes the static ARP entry (IPv4 text, MAC text "02-11-22-aa-bb-cc", the interface the
// camera answered on) for a camera before the browser talks to it: the search's interface
// table's AddStaticArpEntryInTurn, which waits while another camera of the same interface and
// address is being asked or set.
using ArpWriter =
    std::function<void(const char* ipText, const char* macText, std::uint32_t ifIndex)>;

// The web page command on camera row `item` (the selected one; -1 for none). No selection, a
// row outside the table, or a model without a web page: nothing. Otherwise the ARP entry is
// written, then the browser started; neither result is examined.
void OpenWebPage(const CameraTable& table, int item, const ArpWriter& writeArp,
                 ShellLauncher& launcher);
