#pragma once

#include <string>

#include "discovery/CameraInfo.h"
#include "platform/NetTables.h"

// The two local interfaces of a search and the operations on the machine's ARP cache.
class NicTable {
  public:
    explicit NicTable(NetTables& tables) : m_tables(tables) {}

    // Takes the first two rows of the address list that belong to two different interfaces
    // and flushes the ARP cache of each interface taken.
    void RefreshNicTable();
    // Maps ipText to macText ("00-11-22-aa-bb-cc") on both slots, flushing each slot first.
    // The empty slot and malformed texts write nothing.
    void AddStaticArpEntry(const char* ipText, const char* macText);
    // The MAC text the ARP cache holds for ipText (the last matching row), or "".
    std::string LookupArpMac(const char* ipText);

    NIC_INFO m_nicTable[kNicSlots];

  private:
    NetTables& m_tables;
};
