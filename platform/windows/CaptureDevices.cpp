#include "platform/windows/CaptureDevices.h"

#include <winsock2.h>

#include <algorithm>
#include <cctype>

#include "platform/windows/NetAdapters.h"
#include "platform/windows/Wpcap.h"

namespace {

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool DeviceBelongsToAdapter(const std::string& deviceName, const std::string& guid) {
    // "\Device\NPF_{GUID}": the GUID in braces ends the name.
    if (guid.size() < 3 || guid.front() != '{' || guid.back() != '}') return false;
    if (deviceName.size() <= guid.size()) return false;
    const std::string tail = deviceName.substr(deviceName.size() - guid.size());
    const char before = deviceName[deviceName.size() - guid.size() - 1];
    return (before == '_' || before == '\\') && SameTextIgnoringCase(tail, guid);
}

const NetAdapter* FindAdapterByName(const std::vector<NetAdapter>& adapters,
                                    const std::string& name) {
    for (const NetAdapter& adapter : adapters) {
        if (adapter.friendlyName == name) return &adapter;
    }
    for (const NetAdapter& adapter : adapters) {
        if (SameTextIgnoringCase(adapter.guid, name)) return &adapter;
    }
    return nullptr;
}

std::string CaptureDeviceFor(const std::string& interfaceName) {
    if (interfaceName.rfind("\\Device\\", 0) == 0) return interfaceName;
    std::vector<NetAdapter> adapters;
    if (!ReadNetAdapters(adapters)) return std::string();
    const NetAdapter* adapter = FindAdapterByName(adapters, interfaceName);
    if (adapter == nullptr) return std::string();

    const wpcap::Library& lib = wpcap::Load();
    if (!lib.Loaded()) return std::string();
    char errbuf[wpcap::kErrbufSize] = {};
    wpcap::pcap_if* devices = nullptr;
    if (lib.findalldevs(&devices, errbuf) == -1) return std::string();
    std::string found;
    for (wpcap::pcap_if* dev = devices; dev != nullptr && found.empty(); dev = dev->next) {
        if (dev->name != nullptr && DeviceBelongsToAdapter(dev->name, adapter->guid))
            found = dev->name;
    }
    lib.freealldevs(devices);
    return found;
}
