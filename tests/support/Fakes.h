#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "discovery/DetailQueries.h"
#include "platform/CaptureDriver.h"
#include "platform/Clock.h"
#include "platform/NetTables.h"

// A clock that only moves when the code sleeps; onSleep may act at a given time.
class FakeClock : public Clock {
  public:
    explicit FakeClock(int startMs = 0) : m_now(startMs) {}
    int MillisecondsOfMinute() override { return m_now.load() % 60000; }
    void SleepMs(int ms) override {
        m_slept += ms;
        m_now.store(m_now.load() + ms);
        if (onSleep) onSleep(m_slept);
    }
    std::function<void(long long sleptMs)> onSleep;
    long long Slept() const { return m_slept; }
    void ResetSlept() { m_slept = 0; }

  private:
    std::atomic<int> m_now;
    long long m_slept = 0;
};

// Adapters that deliver scripted frames and record what was opened and closed.
class FakeCaptureDriver : public CaptureDriver {
  public:
    struct Adapter {
        std::string name;
        std::uint32_t address;
    };
    std::vector<Adapter> adapters;
    int failEnumWith = 0;     // non-zero: EnumAdapter fails with this code
    int failOpenAtSlot = -1;  // OpenAdapter fails for this slot
    int failOpenWith = ERR_OPEN_LIVE;

    int EnumAdapter(std::uint32_t* addresses, char (*names)[kAdapterNameSize], int& count,
                    int capacity) override {
        if (failEnumWith != 0) return Fail(failEnumWith);
        for (const auto& a : adapters) {
            if (count >= capacity) break;
            addresses[count] = a.address;
            std::snprintf(names[count], kAdapterNameSize, "%s", a.name.c_str());
            ++count;
        }
        return 1;
    }
    int OpenAdapter(const char* name, int slot) override {
        std::lock_guard lock(m_mutex);
        if (slot == failOpenAtSlot) return Fail(failOpenWith);
        if (m_open[slot]) return Fail(ERR_SLOT_IN_USE);
        m_open[slot] = true;
        opened.push_back(name);
        return 1;
    }
    int CloseAdapter(int slot) override {
        std::lock_guard lock(m_mutex);
        if (!m_open[slot]) return Fail(ERR_SLOT_CLOSED);
        m_open[slot] = false;
        ++closes;
        return 1;
    }
    int ReadPacket(std::uint8_t* buffer, int& length, int slot) override {
        length = 0;
        std::unique_lock lock(m_mutex);
        if (!m_open[slot]) return Fail(ERR_SLOT_CLOSED);
        auto& queue = m_frames[slot];
        if (queue.empty()) {
            ++emptyReads[slot];
            // Like a real adapter, a quiet one waits out its read time-out.
            lock.unlock();
            if (readTimeoutMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(readTimeoutMs));
            return 1;
        }
        const auto frame = queue.front();
        queue.pop_front();
        std::memcpy(buffer, frame.data(), frame.size());
        length = static_cast<int>(frame.size());
        ++delivered;
        return 1;
    }
    int LastError() const override { return t_error; }

    void Push(int slot, std::vector<std::uint8_t> frame) {
        std::lock_guard lock(m_mutex);
        m_frames[slot].push_back(std::move(frame));
    }
    bool IsOpen(int slot) {
        std::lock_guard lock(m_mutex);
        return m_open[slot];
    }
    bool Drained() {
        std::lock_guard lock(m_mutex);
        for (auto& q : m_frames)
            if (!q.empty()) return false;
        return true;
    }

    std::vector<std::string> opened;
    int closes = 0;
    int readTimeoutMs = 0;
    std::atomic<int> emptyReads[kCaptureSlots] = {};
    std::atomic<int> delivered{0};

  private:
    static int Fail(int code) {
        t_error = code;
        return 0;
    }
    static inline thread_local int t_error = 0;
    std::mutex m_mutex;
    bool m_open[kCaptureSlots] = {};
    std::deque<std::vector<std::uint8_t>> m_frames[kCaptureSlots];
};

// Address list and neighbour table in memory, recording every call. `neighbours` is the table
// as the kernel would hold it (a flush empties the interface's rows); `created` keeps every
// entry ever written.
class FakeNetTables : public NetTables {
  public:
    FakeNetTables() = default;
    explicit FakeNetTables(std::vector<IpAddrRow> rows) : addresses(std::move(rows)) {}

    std::vector<IpAddrRow> addresses;
    std::vector<IpNetRow> neighbours;
    std::vector<IpNetRow> created;
    std::vector<std::uint32_t> flushes;
    std::vector<std::string> calls;
    int addressReads = 0;

    bool GetIpAddrTable(std::vector<IpAddrRow>& rows) override {
        std::lock_guard lock(m_mutex);
        ++addressReads;
        rows = addresses;
        return true;
    }
    bool FlushIpNetTable(std::uint32_t ifIndex) override {
        std::lock_guard lock(m_mutex);
        calls.push_back("flush " + std::to_string(ifIndex));
        flushes.push_back(ifIndex);
        if (ifIndex == 0) return false;
        std::erase_if(neighbours, [&](const IpNetRow& r) { return r.dwIndex == ifIndex; });
        return true;
    }
    bool CreateIpNetEntry(const IpNetRow& row) override {
        std::lock_guard lock(m_mutex);
        calls.push_back("add " + std::to_string(row.dwIndex));
        created.push_back(row);
        if (row.dwIndex == 0) return false;
        neighbours.push_back(row);
        return true;
    }
    bool GetIpNetTable(std::vector<IpNetRow>& rows) override {
        std::lock_guard lock(m_mutex);
        rows = neighbours;
        return true;
    }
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

// Detail answers per row, recording the questions.
class FakeDetailQueries : public DetailQueries {
  public:
    std::function<bool(int)> version = [](int) { return false; };
    std::function<bool(int)> gateway = [](int) { return false; };
    std::function<bool(int)> dhcp = [](int) { return false; };
    std::vector<std::string> asked;
    bool QueryVersion(int row) override {
        Record("version", row);
        return version(row);
    }
    bool QueryGateway(int row) override {
        Record("gateway", row);
        return gateway(row);
    }
    bool QueryDhcpStatus(int row) override {
        Record("dhcp", row);
        return dhcp(row);
    }

  private:
    void Record(const char* what, int row) {
        std::lock_guard lock(m_mutex);
        asked.push_back(std::string(what) + " " + std::to_string(row));
    }
    std::mutex m_mutex;
};
