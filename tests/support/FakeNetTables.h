#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/NetTables.h"

// The kernel's tables in memory, the one fake of them. Each read answers from what the test
// gives it (`addresses`, `interfaces`, `neighbours`, `routes`) and can be made to fail; every call
// is recorded in order in `calls` ("addr", "links", "neigh", "routes", "flush N", "create N"),
// every entry written in `created`, every flushed interface in `flushes`. `neighbours` is the
// table as the kernel would hold it (a flush empties the interface's rows, a written entry is
// added), unless `keepsWrites` is false: then each read returns the rows the test set, whatever
// was written or flushed. Every call on interface index 0 fails, as on the system. Safe to call
// from several threads at once, as the cameras of a final pass do; a test reads the members
// directly once the calls have ended, or through Created() while they run.
class FakeNetTables : public NetTables {
  public:
    FakeNetTables() = default;
    // Every interface named in the rows is a connected Ethernet interface "ethN" (N = index),
    // unless a test sets `interfaces` itself.
    explicit FakeNetTables(std::vector<IpAddrRow> rows) { Connect(std::move(rows)); }
    void Connect(std::vector<IpAddrRow> rows) {
        std::lock_guard lock(m_mutex);
        addresses = std::move(rows);
        interfaces.clear();
        for (const IpAddrRow& row : addresses) {
            if (std::none_of(interfaces.begin(), interfaces.end(),
                             [&](const NetInterfaceRow& i) { return i.dwIndex == row.dwIndex; })) {
                interfaces.push_back(Ethernet(row.dwIndex));
            }
        }
    }
    static NetInterfaceRow Ethernet(std::uint32_t index, std::string name = {}) {
        NetInterfaceRow row;
        row.dwIndex = index;
        row.name = name.empty() ? "eth" + std::to_string(index) : std::move(name);
        row.up = row.running = row.ethernet = true;
        return row;
    }

    // What the reads return, and whether they succeed.
    std::vector<IpAddrRow> addresses;
    bool addressesOk = true;
    std::vector<NetInterfaceRow> interfaces;
    bool interfacesOk = true;
    std::vector<IpNetRow> neighbours;
    bool neighboursOk = true;
    std::vector<IpForwardRow> routes;
    // false: the neighbour rows are the test's alone; entries written and flushes leave them.
    bool keepsWrites = true;
    // The entry of this address (network byte order) is refused, and not recorded, as a kernel
    // may refuse one; 0: none is.
    std::uint32_t refusedEntry = 0;
    // Called with each entry about to be written (not the refused one).
    std::function<void(const IpNetRow&)> onCreate;

    // What the calls did.
    std::vector<std::string> calls;
    std::vector<IpNetRow> created;
    std::vector<std::uint32_t> flushes;
    int addressReads = 0;

    bool GetIpAddrTable(std::vector<IpAddrRow>& rows) override {
        std::lock_guard lock(m_mutex);
        calls.emplace_back("addr");
        ++addressReads;
        rows = addresses;
        return addressesOk;
    }
    bool GetInterfaceTable(std::vector<NetInterfaceRow>& rows) override {
        std::lock_guard lock(m_mutex);
        calls.emplace_back("links");
        rows = interfaces;
        return interfacesOk;
    }
    bool FlushIpNetTable(std::uint32_t ifIndex) override {
        std::lock_guard lock(m_mutex);
        calls.push_back("flush " + std::to_string(ifIndex));
        flushes.push_back(ifIndex);
        if (ifIndex == 0) return false;
        if (keepsWrites)
            std::erase_if(neighbours, [&](const IpNetRow& r) { return r.dwIndex == ifIndex; });
        return true;
    }
    bool CreateIpNetEntry(const IpNetRow& row) override {
        if (refusedEntry != 0 && row.dwAddr == refusedEntry) return false;
        if (onCreate) onCreate(row);
        std::lock_guard lock(m_mutex);
        calls.push_back("create " + std::to_string(row.dwIndex));
        created.push_back(row);
        if (row.dwIndex == 0) return false;
        if (keepsWrites) neighbours.push_back(row);
        return true;
    }
    bool GetIpNetTable(std::vector<IpNetRow>& rows) override {
        std::lock_guard lock(m_mutex);
        calls.emplace_back("neigh");
        rows = neighbours;
        return neighboursOk;
    }
    bool GetIpForwardTable(std::vector<IpForwardRow>& rows) override {
        std::lock_guard lock(m_mutex);
        calls.emplace_back("routes");
        rows = routes;
        return true;
    }
    // The entries written so far, while other threads may still write.
    std::vector<IpNetRow> Created() {
        std::lock_guard lock(m_mutex);
        return created;
    }

    // a.b.c.d in network byte order, as the kernel gives addresses.
    static std::uint32_t Address(int a, int b, int c, int d) {
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                       static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d)};
        std::uint32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

  private:
    std::mutex m_mutex;
};
