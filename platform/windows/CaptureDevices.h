#pragma once

#include <string>

// The capture device of an interface the search names (its friendly name or its GUID), found
// among the capture library's devices by the adapter's GUID; a device name is taken as it is.
// Empty when the adapter or its device is not there.
std::string CaptureDeviceFor(const std::string& interfaceName);
