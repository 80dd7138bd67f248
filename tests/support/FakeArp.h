#pragma once

// A segment of devices that speak ARP and nothing else, for the address probe and the wait for
// a moved camera. Frames are written out byte by byte here, apart from the code under test.

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/ArpSocket.h"
#include "platform/Clock.h"

class FakeArpNetwork : public ArpNetwork {
  public:
    // clock moves on by the timeout of every Receive that finds nothing.
    explicit FakeArpNetwork(Clock& clock, MacAddress own = {0x02, 0x50, 0x43, 0, 0, 1})
        : m_clock(clock), m_own(own) {}

    // `mac` answers every probe for `address` from now on.
    void Hold(std::uint32_t address, const MacAddress& mac) {
        std::lock_guard lock(m_mutex);
        m_holders[address] = mac;
    }
    // `mac` answers probes for `address` sent on the interface `ifIndex` alone.
    void HoldOn(std::uint32_t ifIndex, std::uint32_t address, const MacAddress& mac) {
        std::lock_guard lock(m_mutex);
        m_holdersOn[{ifIndex, address}] = mac;
    }
    void Release(std::uint32_t address) {
        std::lock_guard lock(m_mutex);
        m_holders.erase(address);
    }
    // A frame every socket opened later receives first, whatever it sends.
    void Deliver(std::vector<std::uint8_t> frame) {
        std::lock_guard lock(m_mutex);
        m_unasked.push_back(std::move(frame));
    }
    // Called with each probe's target address, in the order sent.
    void OnProbe(std::function<void(std::uint32_t)> onProbe) {
        std::lock_guard lock(m_mutex);
        m_onProbe = std::move(onProbe);
    }
    void FailOpen() {
        std::lock_guard lock(m_mutex);
        m_failOpen = true;
    }

    std::vector<std::vector<std::uint8_t>> Sent() {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    std::vector<std::uint32_t> Opened() {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }

    // An ARP reply from `mac` for `address`, to this PC.
    std::vector<std::uint8_t> ReplyFrame(std::uint32_t address, const MacAddress& mac) const {
        std::vector<std::uint8_t> f;
        f.insert(f.end(), m_own.begin(), m_own.end());
        f.insert(f.end(), mac.begin(), mac.end());
        f.insert(f.end(), {0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x02});
        f.insert(f.end(), mac.begin(), mac.end());
        PutAddress(f, address);
        f.insert(f.end(), m_own.begin(), m_own.end());
        PutAddress(f, 0);
        return f;
    }

    std::unique_ptr<ArpSocket> Open(std::uint32_t ifIndex) override;

  private:
    class Socket;

    static void PutAddress(std::vector<std::uint8_t>& f, std::uint32_t address) {
        for (int shift = 24; shift >= 0; shift -= 8)
            f.push_back(static_cast<std::uint8_t>(address >> shift));
    }

    // A probe: broadcast ARP request, sender 0.0.0.0; its target address from bytes 38-41.
    bool Probe(std::uint32_t ifIndex, const std::vector<std::uint8_t>& frame,
               std::deque<std::vector<std::uint8_t>>& in) {
        std::function<void(std::uint32_t)> onProbe;
        std::uint32_t target = 0;
        {
            std::lock_guard lock(m_mutex);
            m_sent.push_back(frame);
            if (frame.size() < 42 || frame[12] != 0x08 || frame[13] != 0x06 || frame[21] != 1)
                return false;
            target = static_cast<std::uint32_t>(frame[38]) << 24 |
                     static_cast<std::uint32_t>(frame[39]) << 16 |
                     static_cast<std::uint32_t>(frame[40]) << 8 | frame[41];
            const auto holder = m_holders.find(target);
            if (holder != m_holders.end()) in.push_back(ReplyFrame(target, holder->second));
            const auto holderOn = m_holdersOn.find({ifIndex, target});
            if (holderOn != m_holdersOn.end()) in.push_back(ReplyFrame(target, holderOn->second));
            onProbe = m_onProbe;
        }
        // Outside the lock: the callback may change the holders.
        if (onProbe) onProbe(target);
        return true;
    }

    Clock& m_clock;
    MacAddress m_own;
    std::mutex m_mutex;
    std::map<std::uint32_t, MacAddress> m_holders;
    std::map<std::pair<std::uint32_t, std::uint32_t>, MacAddress> m_holdersOn;
    std::vector<std::vector<std::uint8_t>> m_unasked;
    std::vector<std::vector<std::uint8_t>> m_sent;
    std::vector<std::uint32_t> m_opened;
    std::function<void(std::uint32_t)> m_onProbe;
    bool m_failOpen = false;
};

class FakeArpNetwork::Socket : public ArpSocket {
  public:
    Socket(FakeArpNetwork& network, std::uint32_t ifIndex, std::deque<std::vector<std::uint8_t>> in)
        : m_network(network), m_ifIndex(ifIndex), m_in(std::move(in)) {}
    MacAddress InterfaceMac() const override { return m_network.m_own; }
    bool Send(std::span<const std::uint8_t> frame) override {
        return m_network.Probe(m_ifIndex, std::vector<std::uint8_t>(frame.begin(), frame.end()),
                               m_in);
    }
    int Receive(std::span<std::uint8_t> buffer, int timeoutMs) override {
        if (m_in.empty()) {
            m_network.m_clock.SleepMs(timeoutMs);
            return 0;
        }
        const std::vector<std::uint8_t> frame = std::move(m_in.front());
        m_in.pop_front();
        const std::size_t n = std::min(frame.size(), buffer.size());
        std::copy_n(frame.begin(), n, buffer.begin());
        return static_cast<int>(n);
    }

  private:
    FakeArpNetwork& m_network;
    std::uint32_t m_ifIndex;
    std::deque<std::vector<std::uint8_t>> m_in;
};

inline std::unique_ptr<ArpSocket> FakeArpNetwork::Open(std::uint32_t ifIndex) {
    std::lock_guard lock(m_mutex);
    m_opened.push_back(ifIndex);
    if (m_failOpen) return nullptr;
    return std::make_unique<Socket>(
        *this, ifIndex, std::deque<std::vector<std::uint8_t>>(m_unasked.begin(), m_unasked.end()));
}
