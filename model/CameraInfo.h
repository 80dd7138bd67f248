#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "model/AddressText.h"

// Copies text into a fixed field, cut to the field's capacity; the field always ends in NUL.
template <std::size_t N>
void CopyText(char (&field)[N], std::string_view text) {
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// The text of a fixed field, never reading past the field.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The facts of one discovered camera, written once here: copies, clearing and comparison
// follow from this list. Text fields are NUL-terminated 8-bit text of fixed width.
struct CameraFields {
    char szMac[18] = {};
    char szDhcp[16] = {};
    char szIp[16] = {};
    std::int32_t nPrefixLen = 0;
    char szGateway[16] = {};
    char szModel[32] = {};
    char szVersion[16] = {};
    char szRevSys[16] = {};
    char szRevCam[16] = {};
    char szRevLens[16] = {};
    // The interface the camera's answer came in on: its neighbour entries go there only.
    std::uint32_t dwIfIndex = 0;
    // Facts behind the texts above: the DHCP state the camera told (kDhcpUnknown, kDhcpOff,
    // kDhcpOn), and whether the neighbour table does not vouch for the camera: it maps the
    // address to another MAC, or has no entry for an address whose details were asked, in which
    // case the details may be another device's.
    std::int32_t nDhcpState = kDhcpUnknown;
    std::int32_t bNeighbourMismatch = 0;
    // Which of the details the neighbour table did not vouch for (kUnvouched... bits): the
    // fields keep what was answered, and show as "-". A setting's own writes are vouched for.
    std::int32_t nUnvouched = 0;
    // The PC's address the camera's questions left from (host order): an address of its
    // interface, or a temporary one on its subnet; 0 when the camera was not asked.
    std::uint32_t dwReachedFrom = 0;
    // The numbers behind szIp, szMac and szGateway, written with them (SetCameraIp and the
    // like) where the frame and the answers are read; the core works with these, the list and
    // the exports show the texts. The camera's address (host order, 0 when the row has none),
    // its MAC as sent, and its gateway (host order, 0 when szGateway holds no address).
    std::uint32_t dwIp = 0;
    MacAddress bMac{};
    std::uint32_t dwGateway = 0;

    static constexpr std::int32_t kDhcpUnknown = -1;
    static constexpr std::int32_t kDhcpOff = 0;
    static constexpr std::int32_t kDhcpOn = 1;

    static constexpr std::int32_t kUnvouchedVersion = 1;  // szVersion
    static constexpr std::int32_t kUnvouchedGateway = 2;  // szGateway
    static constexpr std::int32_t kUnvouchedDhcp = 4;     // szDhcp and nDhcpState

    bool IsUnvouched(std::int32_t detail) const { return (nUnvouched & detail) != 0; }

    // Every field, byte for byte (a text field's bytes after its NUL included).
    bool operator==(const CameraFields&) const = default;
};

// One camera row of the table. A row becomes visible to other threads through nValid: the
// writer fills the fields first and stores nValid = 1 last with release order; readers load it
// with acquire order.
struct CAMERA_INFO : CameraFields {
    std::atomic<std::int32_t> nValid{0};

    CAMERA_INFO() = default;
    CAMERA_INFO(const CAMERA_INFO& other) : CameraFields(other) {
        nValid.store(other.nValid.load(std::memory_order_acquire), std::memory_order_release);
    }
    CAMERA_INFO& operator=(const CAMERA_INFO& other) {
        if (this != &other) {
            CameraFields::operator=(other);
            nValid.store(other.nValid.load(std::memory_order_acquire), std::memory_order_release);
        }
        return *this;
    }

    bool IsValid() const { return nValid.load(std::memory_order_acquire) == 1; }

    // Every field back to what a new row holds (zero bytes, the DHCP state unknown): the row is
    // free.
    void Clear() {
        nValid.store(0, std::memory_order_relaxed);
        CameraFields::operator=(CameraFields{});
    }

    // The same fields (nValid aside).
    bool SameFields(const CAMERA_INFO& other) const {
        return static_cast<const CameraFields&>(*this) == other;
    }
};

// A row's address, MAC and gateway: the number and the text the list shows, together.
inline void SetCameraIp(CameraFields& row, std::uint32_t address) {
    row.dwIp = address;
    CopyText(row.szIp, Ipv4Text(address));
}
inline void SetCameraMac(CameraFields& row, const MacAddress& mac) {
    row.bMac = mac;
    CopyText(row.szMac, MacText(mac));
}
inline void SetCameraGateway(CameraFields& row, std::uint32_t gateway) {
    row.dwGateway = gateway;
    CopyText(row.szGateway, Ipv4Text(gateway));
}

inline constexpr int kCameraRows = 255;

// The camera table with its row count and the seven column sort states. The compiler's own copy
// of the row array counts its rows with a variable named __i0, which clang-tidy 14 takes for one
// of ours.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
struct CameraTable {
    CAMERA_INFO m_cameraTable[kCameraRows];
    int m_nCameraCount = 0;
    int m_nSortModel = -1;
    int m_nSortIp = -1;
    int m_nSortMask = -1;
    int m_nSortVersion = -1;
    int m_nSortMac = -1;
    int m_nSortGateway = -1;
    int m_nSortDhcp = -1;

    void ClearRows() {
        for (auto& row : m_cameraTable) row.Clear();
    }
};

// Calls visit(index, row) for each row the list shows: the valid rows below the count.
template <typename Visit>
void ForEachShownRow(const CameraTable& table, Visit visit) {
    const int count = std::min(table.m_nCameraCount, kCameraRows);
    for (int k = 0; k < count; ++k)
        if (table.m_cameraTable[k].IsValid()) visit(k, table.m_cameraTable[k]);
}

// One local IPv4 interface of a search; index 0 = empty entry.
struct NIC_INFO {
    std::uint32_t dwIfIndex = 0;
    std::uint32_t dwIp = 0;  // its first address (host order)
    std::string strName;     // the kernel's interface name, which the capture opens
};

// The interfaces a search takes at the most; the capture's handle table has room for them.
inline constexpr int kNicSlots = 8;
