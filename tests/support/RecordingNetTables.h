#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NetTables.h"

// Kernel tables that answer from what a test gives them, can fail each read, and record every
// call in order ("addr", "links", "neigh", "flush N", "create N", "routes"). Unlike FakeNetTables
// it keeps no neighbour table of its own: a test sets the rows each read returns. Safe to call from
// several threads at once, as the cameras of a final pass do; the test reads its members once
// the calls have ended.
class RecordingTables final : public NetTables {
  public:
    bool GetIpAddrTable(std::vector<IpAddrRow>& rows) override {
        std::lock_guard lock(m_mutex);
        calls.push_back("addr");
        rows = addrRows;
        return addrOk;
    }
    bool GetInterfaceTable(std::vector<NetInterfaceRow>& rows) override {
        std::lock_guard lock(m_mutex);
        calls.push_back("links");
        rows = links;
        return linksOk;
    }
    bool FlushIpNetTable(std::uint32_t ifIndex) override {
        std::lock_guard lock(m_mutex);
        calls.push_back("flush " + std::to_string(ifIndex));
        return ifIndex != 0;
    }
    bool CreateIpNetEntry(const IpNetRow& row) override {
        std::lock_guard lock(m_mutex);
        calls.push_back("create " + std::to_string(row.dwIndex));
        created.push_back(row);
        return row.dwIndex != 0;
    }
    bool GetIpNetTable(std::vector<IpNetRow>& rows) override {
        std::lock_guard lock(m_mutex);
        calls.push_back("neigh");
        rows = netRows;
        return netOk;
    }
    bool GetIpForwardTable(std::vector<IpForwardRow>& rows) override {
        std::lock_guard lock(m_mutex);
        calls.push_back("routes");
        rows = routeRows;
        return true;
    }

    std::vector<IpAddrRow> addrRows;
    bool addrOk = true;
    std::vector<NetInterfaceRow> links;
    bool linksOk = true;
    std::vector<IpNetRow> netRows;
    bool netOk = true;
    std::vector<IpForwardRow> routeRows;
    std::vector<std::string> calls;
    std::vector<IpNetRow> created;

  private:
    std::mutex m_mutex;
};
