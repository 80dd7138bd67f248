#include "result_list/Sort.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "model/AddressText.h"
#include "result_list/ListText.h"

namespace {

int Sign(long long value) {
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// Byte for byte as unsigned values; a text that is a proper beginning of the other is smaller.
template <std::size_t N>
int CompareText(const char (&a)[N], const char (&b)[N]) {
    const std::size_t lenA = strnlen(a, N);
    const std::size_t lenB = strnlen(b, N);
    const std::size_t common = lenA < lenB ? lenA : lenB;
    const int r = std::memcmp(a, b, common);  // memcmp compares as unsigned char
    if (r != 0) return Sign(r);
    return Sign(static_cast<long long>(lenA) - static_cast<long long>(lenB));
}

template <typename Key>
int CompareKeys(const Key& a, const Key& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    return 0;
}

// A gateway shown as "-" or empty sorts before every address.
bool HasNoGateway(const CAMERA_INFO& row) {
    return row.IsUnvouched(CAMERA_INFO::kUnvouchedGateway) || row.szGateway[0] == '-' ||
           row.szGateway[0] == '\0';
}

// The version as its column shows it first: "-" for one the search could not vouch for.
std::string_view ShownVersion(const CAMERA_INFO& row) {
    if (row.IsUnvouched(CAMERA_INFO::kUnvouchedVersion)) return "-";
    return {row.szVersion, strnlen(row.szVersion, sizeof row.szVersion)};
}

// Byte for byte as unsigned values; a text that is a proper beginning of the other is smaller.
int CompareText(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    const int r = std::memcmp(a.data(), b.data(), common);  // memcmp compares as unsigned char
    if (r != 0) return Sign(r);
    return Sign(static_cast<long long>(a.size()) - static_cast<long long>(b.size()));
}

// What a row sorts by in the columns whose texts are read as numbers (the address, the MAC and
// the gateway), read once a sort instead of at every comparison. The texts are the row's, as
// the list shows them, so that odd ones order as they always have.
struct ReadKey {
    std::array<std::uint32_t, 4> address{};  // the address's or the gateway's four numbers
    std::array<std::uint8_t, 6> mac{};
    bool noGateway = false;
};

bool HasReadKey(int column) {
    return column == 2 || column == 4 || column == 5;
}

ReadKey ReadKeyOf(const CAMERA_INFO& row, int column) {
    ReadKey key;
    switch (column) {
        case 2:
            key.address = ReadIpv4Key(row.szIp, sizeof row.szIp);
            break;
        case 4:
            key.mac = ReadMacKey(row.szMac, sizeof row.szMac);
            break;
        case 5:
            key.noGateway = HasNoGateway(row);
            key.address = ReadIpv4Key(row.szGateway, sizeof row.szGateway);
            break;
        default:
            break;
    }
    return key;
}

int CompareReadKeys(const ReadKey& a, const ReadKey& b, int column) {
    switch (column) {
        case 4:
            return CompareKeys(a.mac, b.mac);
        case 5:
            if (!a.noGateway && b.noGateway) return 1;
            if (a.noGateway && !b.noGateway) return -1;
            // No gateway shown on either side: they are alike, whatever the rows hold.
            if (a.noGateway) return 0;
            return CompareKeys(a.address, b.address);
        default:
            return CompareKeys(a.address, b.address);
    }
}

int* SortState(CameraTable& table, int column) {
    switch (column) {
        case 1:
            return &table.m_nSortModel;
        case 2:
            return &table.m_nSortIp;
        case 3:
            return &table.m_nSortMask;
        case 4:
            return &table.m_nSortMac;
        case 5:
            return &table.m_nSortGateway;
        case 6:
            return &table.m_nSortDhcp;
        case 7:
            return &table.m_nSortVersion;
        default:
            return nullptr;
    }
}

}  // namespace

std::array<std::uint32_t, 4> ReadIpv4Key(const char* text, std::size_t size) {
    if (text == nullptr) return {};
    return ReadIpv4Fields(std::string_view(text, strnlen(text, size)));
}

std::array<std::uint8_t, 6> ReadMacKey(const char* text, std::size_t size) {
    if (text == nullptr) return {};
    // The list writes MAC addresses with "-" alone.
    return ParseMac(std::string_view(text, strnlen(text, size)), "-").value_or(MacAddress{});
}

int CompareRows(const CAMERA_INFO& a, const CAMERA_INFO& b, int column, int lang) {
    if (HasReadKey(column))
        return CompareReadKeys(ReadKeyOf(a, column), ReadKeyOf(b, column), column);
    switch (column) {
        case 1:
            return CompareText(a.szModel, b.szModel);
        case 3:
            // Reversed: the longest prefix (the largest mask) comes first in ascending order.
            if (b.nPrefixLen > a.nPrefixLen) return 1;
            if (b.nPrefixLen < a.nPrefixLen) return -1;
            return 0;
        case 6:
            return Sign(DhcpText(a, lang).compare(DhcpText(b, lang)));
        case 7:
            // Multi-revision rows show four revisions joined; their key is the first alone.
            return CompareText(ShownVersion(a), ShownVersion(b));
        default:
            return 0;
    }
}

void SortCameraTable(CameraTable& table, int column, int lang) {
    int* state = SortState(table, column);
    if (state == nullptr) return;
    if (*state == 0 || *state == 2)
        *state = 1;
    else if (*state == 1)
        *state = 2;
    else
        return;
    const bool ascending = *state == 1;

    int n = table.m_nCameraCount;
    if (n > kCameraRows) n = kCameraRows;
    // The texts read as numbers are read once, and their keys move with their rows.
    const bool readKeys = HasReadKey(column);
    std::vector<ReadKey> keys;
    if (readKeys) {
        keys.reserve(static_cast<std::size_t>(std::max(n, 0)));
        for (int k = 0; k < n; ++k) keys.push_back(ReadKeyOf(table.m_cameraTable[k], column));
    }
    // Exchanging only on a strict difference keeps equal keys in their order both ways.
    for (int pass = 0; pass < n - 1; ++pass) {
        for (int j = 0; j < n - 1; ++j) {
            CAMERA_INFO& first = table.m_cameraTable[j];
            CAMERA_INFO& second = table.m_cameraTable[j + 1];
            const auto at = static_cast<std::size_t>(j);
            const int r = readKeys ? CompareReadKeys(keys[at], keys[at + 1], column)
                                   : CompareRows(first, second, column, lang);
            if ((ascending && r > 0) || (!ascending && r < 0)) {
                const CAMERA_INFO held = first;
                first = second;
                second = held;
                if (readKeys) std::swap(keys[at], keys[at + 1]);
            }
        }
    }
}
