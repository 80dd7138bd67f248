#include "camera_sim/CameraState.h"

#include "camera_sim/SimText.h"

bool CameraState::Read(const CameraConfig& cfg, const std::string& key, std::string* value) const {
    static const std::map<std::string, std::string CameraConfig::*> kRevisions = {
        {"system.software.revision(net)", &CameraConfig::revNet},
        {"system.software.revision(sys)", &CameraConfig::revSys},
        {"system.software.revision(cam)", &CameraConfig::revCam},
        {"system.software.revision(lens)", &CameraConfig::revLens},
    };
    if (auto p = m_params.find(key); p != m_params.end()) {
        *value = p->second;
    } else if (auto r = kRevisions.find(key); r != kRevisions.end()) {
        *value = cfg.*(r->second);
        if (value->empty()) return false;
    } else if (key == "system.software.revision") {
        *value = cfg.version;
    } else if (key == "system.mode") {
        if (cfg.mode.empty()) return false;
        *value = cfg.mode;
    } else if (key == "system.id") {
        *value = cfg.model + "(" + cfg.text + "/" + std::to_string(prefix) + ")";
    } else if (key == "network.gateway(ipv4)") {
        *value = gateway;
    } else if (key == "network.interface.dhcp.status") {
        *value = dhcp ? "on" : "off";
    } else if (key == "network.interface.ip") {
        *value = ip;
    } else if (key == "network.interface.subnetmask") {
        *value = MaskText(prefix);
    } else if (key == "network.interface.mac") {
        *value = cfg.mac;
    } else {
        return false;
    }
    return true;
}

CameraState::Write CameraState::Take(const std::string& key, const std::string& value) {
    if (key == "network.interface.ip" || key == "network.gateway(ipv4)") {
        if (!IsIpv4(value)) return Write::Bad;
        m_pending[key] = value;
    } else if (key == "network.interface.subnetmask") {
        if (PrefixOfMask(value) < 0) return Write::Bad;
        m_pending[key] = value;
    } else if (key == "network.interface.dhcp.status") {
        if (value != "on" && value != "off") return Write::Bad;
        m_pending[key] = value;
    } else if (key == "network.interface.status") {
        if (value != "restart") return Write::Bad;
        return Write::Restart;
    } else {
        m_params[key] = value;
    }
    return Write::Accepted;
}

CameraState::Moved CameraState::TakePending() {
    Moved moved{ip, prefix};
    auto it = m_pending.find("network.interface.ip");
    if (it != m_pending.end()) moved.ip = it->second;
    it = m_pending.find("network.interface.subnetmask");
    if (it != m_pending.end()) moved.prefix = PrefixOfMask(it->second);
    it = m_pending.find("network.gateway(ipv4)");
    if (it != m_pending.end()) gateway = it->second;
    it = m_pending.find("network.interface.dhcp.status");
    if (it != m_pending.end()) dhcp = it->second == "on";
    m_pending.clear();
    return moved;
}
