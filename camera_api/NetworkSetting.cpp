#include "camera_api/NetworkSetting.h"

#include <arpa/inet.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "catalogue/ModelRules.h"
#include "discovery/ArpFrame.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "result_list/ListText.h"

namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr int kWritePauseMs = 350;

struct AddressRange {
    std::uint32_t first;
    std::uint32_t last;
};

// The unicast ranges a camera may take: 1.0.0.1-126.255.255.254, 128.0.0.1-191.255.255.254,
// 192.0.0.1-223.255.255.254.
constexpr AddressRange kCameraRanges[] = {
    {0x01000001u, 0x7EFFFFFEu},
    {0x80000001u, 0xBFFFFFFEu},
    {0xC0000001u, 0xDFFFFFFEu},
};

void Refuse(UiPort& ui, int lang, int textId) {
    ui.ShowMessageBox(Text(textId, lang), Text(TXT_APP_NAME, lang), MB_ICONEXCLAMATION);
}

// "192.168.0.20" to host order; 0 for anything else.
std::uint32_t ParseAddress(const char* text) {
    in_addr address{};
    if (inet_pton(AF_INET, text, &address) != 1) return 0;
    return ntohl(address.s_addr);
}

// A text of the table with its %s and %d filled in.
template <class... Args>
std::string Format(int textId, int lang, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, Text(textId, lang), args...);
    return text;
}

}  // namespace

int CheckSettingAddresses(std::uint32_t address, std::uint32_t mask, std::uint32_t gateway) {
    if (address == 0 || address == kAllOnes) return TXT_BAD_IP;
    bool inRange = false;
    for (const auto& range : kCameraRanges) {
        if (address >= range.first && address <= range.last) inRange = true;
    }
    if (!inRange) return TXT_BAD_IP;
    if (mask == 0 || mask == kAllOnes) return TXT_BAD_IP_MASK;
    // Host part all zeros or all ones.
    if ((address | mask) == mask || (address | mask) == kAllOnes) return TXT_BAD_IP_MASK;
    if (gateway != 0 && ((gateway | mask) == mask || (gateway | mask) == kAllOnes))
        return TXT_BAD_GATEWAY_MASK;
    if (gateway == address) return TXT_BAD_IP_GATEWAY;
    if (gateway != 0 && (gateway & mask) != (address & mask)) return TXT_BAD_IP_GATEWAY;
    return -1;
}

std::string AddressText(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFFu,
                  (address >> 16) & 0xFFu, (address >> 8) & 0xFFu, address & 0xFFu);
    return text;
}

std::optional<SettingPlan> PrepareNetworkSetting(CameraTable& table, UiPort& ui, NicTable& nics,
                                                 int lang, std::uint32_t address,
                                                 std::uint32_t mask, std::uint32_t gateway) {
    const int row = ui.ListFirstSelected();
    if (row < 0 || row >= table.m_nCameraCount || row >= kCameraRows) {
        Refuse(ui, lang, TXT_SELECT_CAMERA);
        return std::nullopt;
    }
    CAMERA_INFO& info = table.m_cameraTable[row];
    const std::string model(info.szModel, strnlen(info.szModel, sizeof info.szModel));
    if (!IsSettingSupported(model.c_str())) {
        Refuse(ui, lang, TXT_SETTING_UNSUPPORTED);
        return std::nullopt;
    }
    if (ui.ControlText(IDC_PASSWORD).empty()) {
        Refuse(ui, lang, TXT_ENTER_PASSWORD);
        return std::nullopt;
    }
    const int refusal = CheckSettingAddresses(address, mask, gateway);
    if (refusal >= 0) {
        Refuse(ui, lang, refusal);
        return std::nullopt;
    }

    // The camera keeps its present address until the last write, so the PC must reach it there
    // by its MAC address; the entry stays even when the user cancels.
    const std::string ip(info.szIp, strnlen(info.szIp, sizeof info.szIp));
    const std::string mac(info.szMac, strnlen(info.szMac, sizeof info.szMac));
    nics.AddStaticArpEntry(ip.c_str(), mac.c_str(), info.dwIfIndex);

    const std::string ipText = AddressText(address);
    const std::string maskText = AddressText(mask);
    const std::string gatewayText = AddressText(gateway);

    char confirm[1024];
    std::snprintf(confirm, sizeof confirm, "%s\r\r\t%s: %s\r\t%s: %s\r\t%s: %s\r\t%s: %s",
                  Text(TXT_SETTING_CONFIRM, lang), Text(TXT_IP_ADDRESS, lang), ipText.c_str(),
                  Text(TXT_SUBNET_MASK, lang), maskText.c_str(), Text(TXT_DEFAULT_GATEWAY, lang),
                  gatewayText.c_str(), Text(TXT_IP_SETTING, lang), Text(TXT_DHCP_DISABLE, lang));
    if (ui.ShowMessageBox(confirm, Text(TXT_APP_NAME, lang), MB_OKCANCEL) != IDOK)
        return std::nullopt;

    SettingPlan plan;
    plan.row = row;
    plan.address = address;
    plan.mask = mask;
    plan.gateway = gateway;
    plan.currentAddress = ParseAddress(ip.c_str());
    // A row always holds the MAC its answer came from; a malformed one matches no frame.
    plan.cameraMac = ParseMacText(mac).value_or(MacAddress{});
    plan.ifIndex = info.dwIfIndex;
    if (const NIC_INFO* nic = nics.FindSlot(info.dwIfIndex))
        plan.interfaceAddress = ParseAddress(nic->strIp.c_str());
    return plan;
}

SettingOutcome ExecuteNetworkSetting(const SettingPlan& plan, CameraTable& table,
                                     const SettingPorts& ports, int lang) {
    UiPort& ui = ports.ui;
    const std::string ipText = AddressText(plan.address);
    const std::string statusBefore = ui.ControlText(IDC_STATUS);
    const auto warn = [&](const std::string& text) {
        ui.ShowMessageBox(text, Text(TXT_APP_NAME, lang), MB_ICONEXCLAMATION);
    };

    // Before anything is written: does another device hold the new address already? The
    // camera's own present address needs no check.
    if (plan.address != plan.currentAddress) {
        ui.SetControlText(IDC_STATUS, Format(TXT_CHECKING_ADDRESS, lang, ipText.c_str()));
        std::unique_ptr<ArpSocket> socket = ports.arp.Open(plan.ifIndex);
        if (!socket) {
            ui.SetControlText(IDC_STATUS, statusBefore);
            warn(Format(TXT_ADDRESS_NOT_CHECKED, lang, ipText.c_str()));
            return SettingOutcome::AddressNotChecked;
        }
        // The PC itself does not answer its own probes, so its own address is looked at here.
        std::optional<MacAddress> holder;
        if (plan.address == plan.interfaceAddress) {
            holder = socket->InterfaceMac();
        } else {
            holder = FindAddressHolder(*socket, ports.clock, plan.address, plan.cameraMac,
                                       ports.stop, ports.timing);
        }
        if (holder) {
            ui.SetControlText(IDC_STATUS, statusBefore);
            warn(Format(TXT_ADDRESS_IN_USE, lang, ipText.c_str(), MacText(*holder).c_str()));
            return SettingOutcome::AddressInUse;
        }
    }
    if (ports.stop.load()) {
        ui.SetControlText(IDC_STATUS, statusBefore);
        return SettingOutcome::Abandoned;
    }

    const std::string maskText = AddressText(plan.mask);
    const std::string gatewayText = AddressText(plan.gateway);
    const std::string writes[kSettingWriteCount] = {
        "network.interface.dhcp.status=off",        "network.interface.ip=" + ipText,
        "network.interface.subnetmask=" + maskText, "network.gateway(ipv4)=" + gatewayText,
        "network.interface.status=restart",
    };
    for (int i = 0; i < kSettingWriteCount; ++i) {
        ui.SetControlText(IDC_STATUS,
                          Format(TXT_SETTING_PROGRESS, lang, i + 1, kSettingWriteCount));
        // A failed write has already been reported by the request itself.
        if (!ports.write(writes[i])) {
            ui.SetControlText(IDC_STATUS, statusBefore);
            return SettingOutcome::WriteFailed;
        }
    }

    CAMERA_INFO& info = table.m_cameraTable[plan.row];
    CopyText(info.szIp, ipText);
    info.nPrefixLen = std::popcount(plan.mask);
    CopyText(info.szGateway, gatewayText);
    CopyText(info.szDhcp, Text(TXT_DHCP_DISABLE, lang));
    RefreshList(table, ui);

    // A fresh socket, so that nothing heard before the restart counts.
    std::unique_ptr<ArpSocket> socket = ports.arp.Open(plan.ifIndex);
    if (!socket) {
        ui.SetControlText(IDC_STATUS, Format(TXT_CAMERA_NOT_WATCHED, lang, ipText.c_str()));
        return SettingOutcome::NotWatched;
    }
    ui.SetControlText(IDC_STATUS, Format(TXT_WAITING_FOR_CAMERA, lang, ipText.c_str()));
    switch (WatchForCamera(*socket, ports.clock, plan.address, plan.cameraMac, ports.returnWaitMs,
                           ports.stop, ports.timing)) {
        case CameraWatch::Seen:
            ui.SetControlText(IDC_STATUS, Format(TXT_CAMERA_ANSWERS, lang, ipText.c_str()));
            return SettingOutcome::Verified;
        case CameraWatch::Stopped:
            ui.SetControlText(IDC_STATUS, statusBefore);
            return SettingOutcome::WaitStopped;
        case CameraWatch::TimedOut:
            break;
    }
    ui.SetControlText(IDC_STATUS, statusBefore);
    warn(Format(TXT_CAMERA_NOT_BACK, lang, ipText.c_str(), (ports.returnWaitMs + 999) / 1000));
    return SettingOutcome::NotBack;
}

std::function<bool(const std::string&)> CameraWriter(CameraApi& api, int row) {
    // One answer buffer, cleared once, for all five writes.
    auto answer = std::make_shared<std::array<char, 1024>>();
    return [&api, row, answer](const std::string& parameter) {
        const char* result = api.SendCameraRequest(row, parameter.c_str(), answer->data(),
                                                   answer->size(), kWritePauseMs);
        return result != nullptr && std::strcmp(result, "ok") == 0;
    };
}

void RunNetworkSetting(CameraApi& api, CameraTable& table, UiPort& ui, NicTable& nics,
                       ArpNetwork& arp, Clock& watchClock, int lang, std::uint32_t address,
                       std::uint32_t mask, std::uint32_t gateway, int returnWaitMs) {
    const auto plan = PrepareNetworkSetting(table, ui, nics, lang, address, mask, gateway);
    if (!plan) return;
    const std::atomic<bool> neverStop{false};
    SettingPorts ports{ui, arp, watchClock, CameraWriter(api, plan->row), neverStop};
    ports.returnWaitMs = returnWaitMs;
    ExecuteNetworkSetting(*plan, table, ports, lang);
}
