#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lan/AddressTurns.h"
#include "model/AddressText.h"
#include "model/CameraInfo.h"
#include "platform/DebugLog.h"
#include "platform/NetTables.h"

// The local interfaces of a search and the operations on the machine's ARP cache.
class NicTable {
  public:
    explicit NicTable(NetTables& tables, DebugLog& debug = SystemDebugLog())
        : m_tables(tables), m_debug(debug) {}

    // Selects the search's interfaces: every interface that is up, has carrier, is Ethernet
    // and not loopback, and has an IPv4 address; in the kernel's order, each once with its
    // first address, at most kNicSlots. Flushes the ARP cache of each interface taken. When
    // `onlyNames` is not empty, an interface whose kernel name is not in it is not taken.
    void RefreshNicTable(std::span<const std::string> onlyNames = {});
    // Interfaces taken by the last refresh; they fill slots 0 to count - 1.
    int SelectedCount() const;
    // Every address of the PC (host order) as the last refresh read them, of every interface.
    const std::vector<std::uint32_t>& PcAddresses() const { return m_pcAddresses; }
    // Interfaces the last refresh would have taken but found no slot for.
    int LeftOutCount() const { return m_nLeftOut; }
    // The slot of an interface taken by the last refresh, or null.
    const NIC_INFO* FindSlot(std::uint32_t ifIndex) const;
    // Maps address (host order) to mac on the interface the camera answered on, flushing that
    // interface first unless the entries of several cameras must stand side by side (the
    // search's cameras asked at once; the search's start and closing flush them). An interface
    // the search did not take writes nothing, nor does 0.0.0.0 (a row without an address) or
    // the broadcast address. True when the entry was written.
    enum class Flush { InterfaceFirst, Keep };
    bool AddStaticArpEntry(std::uint32_t address, const MacAddress& mac, std::uint32_t ifIndex,
                           Flush flush = Flush::InterfaceFirst);
    // The page launch's entry: written as above (the interface flushed first) once no other
    // camera of the same interface and address is being asked or set, which it waits for.
    bool AddStaticArpEntryInTurn(std::uint32_t address, const MacAddress& mac,
                                 std::uint32_t ifIndex);
    // The turns of the cameras: whoever writes a camera's entry and then talks to it holds the
    // camera's turn (interface, address) from the entry to its last request.
    AddressTurns& Turns() { return m_turns; }
    // The MAC the ARP cache holds for address (host order; the last matching row that names a
    // device), or nothing. With an interface, only its rows count: the same address behind
    // another interface is another device.
    std::optional<MacAddress> LookupArpMac(std::uint32_t address, std::uint32_t ifIndex = 0);
    // The whole ARP cache read once: address (host order) to the MAC of its last row that names
    // a device.
    std::map<std::uint32_t, MacAddress> ReadArpMacs();

    // The search's slots as the last refresh took them: those in use first, the rest empty.
    std::span<const NIC_INFO, kNicSlots> Slots() const { return m_nicTable; }

  private:
    NIC_INFO m_nicTable[kNicSlots];
    NetTables& m_tables;
    DebugLog& m_debug;
    int m_nLeftOut = 0;
    AddressTurns m_turns;
    std::vector<std::uint32_t> m_pcAddresses;
};
