#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "model/AddressText.h"
#include "model/CameraInfo.h"

// A camera row for tests, written field by field the way the capture and queries fill it.
struct RowFields {
    std::string model{};
    std::string ip{};
    int prefixLen = 24;
    std::string mac{};
    std::string gateway{};
    std::string dhcp{};
    std::string version{};
    std::string revSys{};
    std::string revCam{};
    std::string revLens{};
    // The details the neighbour table did not vouch for (CAMERA_INFO::kUnvouched... bits).
    std::int32_t unvouched = 0;
};

// A row's texts as given, and the numbers beside them read from those texts as the frame and
// the answers would give them (0 and zero bytes for a text that holds none).
inline void FillRow(CAMERA_INFO& row, const RowFields& fields) {
    row.Clear();
    CopyText(row.szModel, fields.model);
    CopyText(row.szIp, fields.ip);
    row.dwIp = ParseIpv4(fields.ip).value_or(0);
    row.nPrefixLen = fields.prefixLen;
    CopyText(row.szMac, fields.mac);
    row.bMac = ParseMac(fields.mac, "-").value_or(MacAddress{});
    CopyText(row.szGateway, fields.gateway);
    row.dwGateway = ParseIpv4(fields.gateway).value_or(0);
    CopyText(row.szDhcp, fields.dhcp);
    CopyText(row.szVersion, fields.version);
    CopyText(row.szRevSys, fields.revSys);
    CopyText(row.szRevCam, fields.revCam);
    CopyText(row.szRevLens, fields.revLens);
    row.nUnvouched = fields.unvouched;
    row.nValid.store(1, std::memory_order_release);
}

// Fills camera row `index` as a search would with a model, address and MAC, and counts it as
// shown; the rest of the row is empty.
inline CAMERA_INFO& PutCamera(CameraTable& table, int index, const std::string& model,
                              const std::string& ip = "127.0.0.1",
                              const std::string& mac = "02-00-00-12-34-56") {
    CAMERA_INFO& row = table.m_cameraTable[index];
    FillRow(row, {.model = model, .ip = ip, .mac = mac});
    if (table.m_nCameraCount <= index) table.m_nCameraCount = index + 1;
    return row;
}

// Fills rows 0..n-1 and sets the count; every sort state is 0, as after a search.
template <typename FieldList>
void FillTable(CameraTable& table, const FieldList& fieldList) {
    table.ClearRows();
    int k = 0;
    for (const RowFields& fields : fieldList) FillRow(table.m_cameraTable[k++], fields);
    table.m_nCameraCount = k;
    table.m_nSortModel = table.m_nSortIp = table.m_nSortMask = table.m_nSortVersion =
        table.m_nSortMac = table.m_nSortGateway = table.m_nSortDhcp = 0;
}

// Waits (up to 5 s) until the capture thread has made `rows` rows of the table valid.
inline void WaitForValidRows(const CameraTable& table, int rows) {
    for (int i = 0; i < 1000; ++i) {
        int valid = 0;
        for (const auto& row : table.m_cameraTable) valid += row.IsValid() ? 1 : 0;
        if (valid >= rows) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
