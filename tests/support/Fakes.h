#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "camera_api/DetailQueries.h"
#include "platform/CaptureDriver.h"
#include "platform/Clock.h"
#include "platform/DatagramSockets.h"
#include "support/FakeClock.h"
#include "support/FakeNetTables.h"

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
        if (beforeOpen) beforeOpen(slot);
        std::lock_guard lock(m_mutex);
        if (slot == failOpenAtSlot) return Fail(failOpenWith);
        if (m_open[slot]) return Fail(ERR_SLOT_IN_USE);
        m_open[slot] = true;
        m_openedName[slot] = name;
        return 1;
    }
    int CloseAdapter(int slot) override {
        if (beforeClose) beforeClose(slot);
        std::lock_guard lock(m_mutex);
        if (!m_open[slot]) return Fail(ERR_SLOT_CLOSED);
        m_open[slot] = false;
        ++closes;
        return 1;
    }
    int ReadPacket(std::uint8_t* buffer, int& length, int slot) override {
        length = 0;
        std::lock_guard lock(m_mutex);
        if (!m_open[slot]) return Fail(ERR_SLOT_CLOSED);
        if (slot == failReadAtSlot) return Fail(ERR_RECEIVE);
        auto& queue = m_frames[slot];
        if (queue.empty()) {
            ++emptyReads[slot];
            return 1;
        }
        const auto frame = queue.front();
        queue.pop_front();
        std::memcpy(buffer, frame.data(), frame.size());
        length = static_cast<int>(frame.size());
        ++delivered;
        return 1;
    }
    // Like a real adapter set: returns as soon as one of the slots holds a frame, else after
    // the time-out.
    int WaitForFrames(const int* slotList, int count, int timeoutMs) override {
        ++waits;
        std::unique_lock lock(m_mutex);
        auto ready = [&] {
            int n = 0;
            for (int i = 0; i < count; ++i) {
                const int slot = slotList[i];
                if (m_open[slot] && (!m_frames[slot].empty() || slot == failReadAtSlot)) ++n;
            }
            return n;
        };
        m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ready() > 0; });
        return ready();
    }
    int LastError() const override { return t_error; }

    void Push(int slot, std::vector<std::uint8_t> frame) {
        {
            std::lock_guard lock(m_mutex);
            m_frames[slot].push_back(std::move(frame));
        }
        m_arrived.notify_all();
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

    // The adapters opened, in slot order (they may be opened side by side): the last name
    // each slot was opened with.
    std::vector<std::string> Opened() {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> names;
        for (const std::string& name : m_openedName)
            if (!name.empty()) names.push_back(name);
        return names;
    }
    std::atomic<int> closes{0};
    // Run at the start of each open and close, on that thread, before the adapter is touched.
    std::function<void(int slot)> beforeOpen;
    std::function<void(int slot)> beforeClose;
    int failReadAtSlot = -1;  // ReadPacket fails on this slot, as on an interface taken away
    std::atomic<int> waits{0};
    std::atomic<int> emptyReads[kCaptureSlots] = {};
    std::atomic<int> delivered{0};

  private:
    static int Fail(int code) {
        t_error = code;
        return 0;
    }
    static inline thread_local int t_error = 0;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    bool m_open[kCaptureSlots] = {};
    std::string m_openedName[kCaptureSlots];
    std::deque<std::vector<std::uint8_t>> m_frames[kCaptureSlots];
};

// Detail answers per row, recording the questions and the passwords given.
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
    void SetPassword(const std::string& password) override {
        std::lock_guard lock(m_mutex);
        m_passwords.push_back(password);
    }
    // Every password the queries were given, in order.
    std::vector<std::string> Passwords() {
        std::lock_guard lock(m_mutex);
        return m_passwords;
    }

  private:
    void Record(const char* what, int row) {
        std::lock_guard lock(m_mutex);
        asked.push_back(std::string(what) + " " + std::to_string(row));
    }
    std::mutex m_mutex;
    std::vector<std::string> m_passwords;
};

// UDP sockets that put nothing on any network: every call is recorded as a line, in order
// ("open 3", "bind 3 10.77.0.1:80", "send 3 239.0.255.255:80 system.id\r\n", ...), and a
// receive finds nothing waiting.
class FakeDatagramSockets : public DatagramSockets {
  public:
    SOCKET Open() override {
        std::lock_guard lock(m_mutex);
        const SOCKET s = m_next++;
        m_open.push_back(s);
        m_calls.push_back("open " + std::to_string(s));
        return s;
    }
    bool SetNonBlocking(SOCKET s) override { return Record(s, "nonblocking"); }
    bool SetBroadcast(SOCKET s) override { return Record(s, "broadcast"); }
    bool SetMulticastTtl(SOCKET s, int ttl) override {
        return Record(s, "ttl " + std::to_string(ttl));
    }
    int Bind(SOCKET s, std::uint32_t address, std::uint16_t port) override {
        if (!Record(s, "bind " + InetNtoa(address) + ":" + std::to_string(port))) return 10038;
        std::lock_guard lock(m_mutex);
        const auto taken = bindErrors.find(InetNtoa(address));
        return taken == bindErrors.end() ? 0 : taken->second;
    }
    // Binds to these addresses fail with the Winsock code given (10048: the port is taken).
    std::map<std::string, int> bindErrors;
    bool JoinGroup(SOCKET s, std::uint32_t group, std::uint32_t interfaceAddress) override {
        return Record(s, "join " + InetNtoa(group) + " on " + InetNtoa(interfaceAddress));
    }
    bool LeaveGroup(SOCKET s, std::uint32_t group, std::uint32_t interfaceAddress) override {
        return Record(s, "leave " + InetNtoa(group) + " on " + InetNtoa(interfaceAddress));
    }
    long SendTo(SOCKET s, const void* data, std::size_t size, std::uint32_t address,
                std::uint16_t port) override {
        const std::string bytes(static_cast<const char*>(data), size);
        if (!Record(s, "send " + InetNtoa(address) + ":" + std::to_string(port) + " " + bytes)) {
            return -1;
        }
        return static_cast<long>(size);
    }
    long RecvFrom(SOCKET, void*, std::size_t, std::uint32_t*) override {
        std::lock_guard lock(m_mutex);
        ++m_receives;
        return -1;  // nothing is ever waiting
    }
    void Close(SOCKET s) override {
        std::lock_guard lock(m_mutex);
        m_calls.push_back("close " + std::to_string(s));
        std::erase(m_open, s);
    }

    std::vector<std::string> Calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // The recorded lines of one socket, without the socket number.
    std::vector<std::string> CallsOf(SOCKET s) {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> out;
        const std::string tag = " " + std::to_string(s);
        for (const std::string& call : m_calls) {
            const std::size_t space = call.find(' ');
            if (space == std::string::npos) continue;
            const std::size_t end = call.find(' ', space + 1);
            if (call.substr(space, end - space) != tag) continue;
            out.push_back(end == std::string::npos ? call.substr(0, space)
                                                   : call.substr(0, space) + call.substr(end));
        }
        return out;
    }
    std::size_t OpenCount() {
        std::lock_guard lock(m_mutex);
        return m_open.size();
    }
    int Receives() {
        std::lock_guard lock(m_mutex);
        return m_receives;
    }

  private:
    bool IsOpen(SOCKET s) const {
        return std::find(m_open.begin(), m_open.end(), s) != m_open.end();
    }
    bool Record(SOCKET s, const std::string& what) {
        std::lock_guard lock(m_mutex);
        const std::size_t space = what.find(' ');
        m_calls.push_back(space == std::string::npos ? what + " " + std::to_string(s)
                                                     : what.substr(0, space) + " " +
                                                           std::to_string(s) + what.substr(space));
        return IsOpen(s);
    }
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::vector<SOCKET> m_open;
    SOCKET m_next = 3;
    int m_receives = 0;
};
