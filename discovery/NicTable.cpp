#include "discovery/NicTable.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/DebugLog.h"
#include "platform/Sockets.h"

namespace {

constexpr std::size_t kMacTextLength = 17;  // "00-11-22-aa-bb-cc"
constexpr int kMacBytes = 6;

// True for exactly six two-digit hex fields joined by '-'.
bool IsMacText(const char* text) {
    if (text == nullptr || std::strlen(text) != kMacTextLength) return false;
    for (std::size_t i = 0; i < kMacTextLength; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool ok = (i % 3 == 2) ? c == '-' : std::isxdigit(c) != 0;
        if (!ok) return false;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

}  // namespace

void NicTable::RefreshNicTable() {
    std::vector<IpAddrRow> rows;
    const bool read = m_tables.GetIpAddrTable(rows);

    for (NIC_INFO& entry : m_nicTable) {
        entry.dwIfIndex = 0;
        entry.strIp.clear();
    }
    if (!read) return;

    int n = 0;
    for (const IpAddrRow& row : rows) {
        m_nicTable[n].dwIfIndex = row.dwIndex;
        m_nicTable[n].strIp = InetNtoa(row.dwAddr);
        // A further address of the interface just taken.
        if (n > 0 && m_nicTable[n - 1].dwIfIndex == row.dwIndex) {
            m_nicTable[n].dwIfIndex = 0;
            m_nicTable[n].strIp.clear();
            continue;
        }
        ++n;
        DebugOutput("[NIC(%d)]%d:%s\n", n, static_cast<int>(row.dwIndex),
                    m_nicTable[n - 1].strIp.c_str());
        if (row.dwIndex != 0) m_tables.FlushIpNetTable(row.dwIndex);
        // Both slots are filled once the second one holds an interface; the count bound keeps
        // a row with index 0 from pushing the table past its end.
        if (m_nicTable[1].dwIfIndex != 0 || n == kNicSlots) break;
    }
}

void NicTable::AddStaticArpEntry(const char* ipText, const char* macText) {
    const std::uint32_t address = InetAddr(ipText);
    if (address == INADDR_NONE_VALUE || !IsMacText(macText)) return;

    IpNetRow row;
    row.dwAddr = address;
    row.dwPhysAddrLen = kMacBytes;
    for (int i = 0; i < kMacBytes; ++i) {
        row.bPhysAddr[i] =
            static_cast<std::uint8_t>(HexDigit(macText[i * 3]) * 16 + HexDigit(macText[i * 3 + 1]));
    }
    row.dwType = IPNET_TYPE_STATIC;

    for (const NIC_INFO& entry : m_nicTable) {
        // The empty slot has no interface; on Linux index 0 could reach every interface.
        if (entry.dwIfIndex == 0) continue;
        m_tables.FlushIpNetTable(entry.dwIfIndex);
        row.dwIndex = entry.dwIfIndex;
        m_tables.CreateIpNetEntry(row);
    }
}

std::string NicTable::LookupArpMac(const char* ipText) {
    std::string result;
    if (ipText == nullptr) return result;
    std::vector<IpNetRow> rows;
    if (!m_tables.GetIpNetTable(rows)) return result;

    for (const IpNetRow& row : rows) {
        if (InetNtoa(row.dwAddr) != ipText) continue;
        char text[kMacTextLength + 1];
        std::snprintf(text, sizeof text, "%.2x-%.2x-%.2x-%.2x-%.2x-%.2x", row.bPhysAddr[0],
                      row.bPhysAddr[1], row.bPhysAddr[2], row.bPhysAddr[3], row.bPhysAddr[4],
                      row.bPhysAddr[5]);
        result = text;  // every row is examined; the last match decides
    }
    return result;
}
