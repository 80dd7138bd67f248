#include "camera_api/NetworkSetting.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "catalogue/ModelRules.h"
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

void RunNetworkSetting(CameraApi& api, CameraTable& table, UiPort& ui, NicTable& nics, int lang,
                       std::uint32_t address, std::uint32_t mask, std::uint32_t gateway) {
    const int row = ui.ListFirstSelected();
    if (row < 0 || row >= table.m_nCameraCount || row >= kCameraRows) {
        Refuse(ui, lang, TXT_SELECT_CAMERA);
        return;
    }
    CAMERA_INFO& info = table.m_cameraTable[row];
    const std::string model(info.szModel, strnlen(info.szModel, sizeof info.szModel));
    if (!IsSettingSupported(model.c_str())) {
        Refuse(ui, lang, TXT_SETTING_UNSUPPORTED);
        return;
    }
    if (ui.ControlText(IDC_PASSWORD).empty()) {
        Refuse(ui, lang, TXT_ENTER_PASSWORD);
        return;
    }
    const int refusal = CheckSettingAddresses(address, mask, gateway);
    if (refusal >= 0) {
        Refuse(ui, lang, refusal);
        return;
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
    if (ui.ShowMessageBox(confirm, Text(TXT_APP_NAME, lang), MB_OKCANCEL) != IDOK) return;

    const std::string writes[] = {
        "network.interface.dhcp.status=off",        "network.interface.ip=" + ipText,
        "network.interface.subnetmask=" + maskText, "network.gateway(ipv4)=" + gatewayText,
        "network.interface.status=restart",
    };
    char answer[1024] = {};
    for (const std::string& write : writes) {
        const char* result =
            api.SendCameraRequest(row, write.c_str(), answer, sizeof answer, kWritePauseMs);
        // A failed write has already been reported by the request itself.
        if (result == nullptr || std::strcmp(result, "ok") != 0) return;
    }

    CopyText(info.szIp, ipText);
    info.nPrefixLen = std::popcount(mask);
    CopyText(info.szGateway, gatewayText);
    CopyText(info.szDhcp, Text(TXT_DHCP_DISABLE, lang));
    RefreshList(table, ui);
}
