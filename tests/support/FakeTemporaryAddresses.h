/*
 * Keeps interface addresses and host routes in two in-memory lists that the add and remove calls
 * change. Each call first writes its line to `calls`; an add then consults its scripted answer,
 * and only Done lets it reach the list. Every method holds the same mutex, so calls from several
 * threads leave whole lines and entries. The public lists have no lock of their own: read them
 * directly once the calling threads have finished, and use Calls() before that.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Sockets.h"
#include "platform/TemporaryAddresses.h"

// The machine's temporary addresses and host routes in memory, every call recorded as a line
// ("add-address 2 192.168.0.254/24 120", "add-route 2 192.168.0.90 via 192.168.0.254", ...).
class FakeTemporaryAddresses : public TemporaryAddresses {
  public:
    struct Route {
        std::uint32_t ifIndex;
        std::uint32_t destination;
        std::uint32_t source;
        // Compares all the members; the duplicate check and the removal both rely on it.
        bool operator==(const Route&) const = default;
    };
    struct Address {
        std::uint32_t ifIndex;
        std::uint32_t address;
        int prefixLength;
        bool operator==(const Address&) const = default;
    };

    // A value other than Done is handed back as it is and leaves the list unchanged, though the
    // attempt is still recorded.
    AddressChange addAnswer = AddressChange::Done;
    AddressChange routeAnswer = AddressChange::Done;

    AddressChange AddAddress(std::uint32_t ifIndex, std::uint32_t address, int prefixLength,
                             int lifetimeSeconds) override {
        std::lock_guard lock(m_mutex);
        calls.push_back("add-address " + std::to_string(ifIndex) + " " + InetNtoa(address) + "/" +
                        std::to_string(prefixLength) + " " + std::to_string(lifetimeSeconds));
        if (addAnswer != AddressChange::Done) return addAnswer;
        const Address held{ifIndex, address, prefixLength};
        // Adding the same entry twice answers Done both times but holds it once. The lifetime is
        // only recorded: it is not part of the entry, and nothing expires here.
        if (std::find(addresses.begin(), addresses.end(), held) == addresses.end())
            addresses.push_back(held);
        return AddressChange::Done;
    }
    bool RemoveAddress(std::uint32_t ifIndex, std::uint32_t address, int prefixLength) override {
        std::lock_guard lock(m_mutex);
        calls.push_back("remove-address " + std::to_string(ifIndex) + " " + InetNtoa(address) +
                        "/" + std::to_string(prefixLength));
        std::erase(addresses, Address{ifIndex, address, prefixLength});
        return true;
    }
    AddressChange AddHostRoute(std::uint32_t ifIndex, std::uint32_t destination,
                               std::uint32_t source, int /*lifetimeSeconds*/) override {
        std::lock_guard lock(m_mutex);
        calls.push_back("add-route " + std::to_string(ifIndex) + " " + InetNtoa(destination) +
                        " via " + InetNtoa(source));
        // Checked after the recording, so a refused route still shows in `calls` but not in
        // `routes`.
        if (routeAnswer != AddressChange::Done) return routeAnswer;
        const Route route{ifIndex, destination, source};
        if (std::find(routes.begin(), routes.end(), route) == routes.end()) routes.push_back(route);
        return AddressChange::Done;
    }
    bool RemoveHostRoute(std::uint32_t ifIndex, std::uint32_t destination,
                         std::uint32_t source) override {
        std::lock_guard lock(m_mutex);
        calls.push_back("remove-route " + std::to_string(ifIndex) + " " + InetNtoa(destination) +
                        " via " + InetNtoa(source));
        std::erase(routes, Route{ifIndex, destination, source});
        return true;
    }

    // Returns a copy taken under the lock, which stays valid while other threads go on recording.
    std::vector<std::string> Calls() {
        std::lock_guard lock(m_mutex);
        return calls;
    }

    std::vector<std::string> calls;
    std::vector<Address> addresses;
    std::vector<Route> routes;

  private:
    std::mutex m_mutex;
};
