#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Sockets.h"

// The UDP side of a search behind one seam, like the capture's: the search's own tests record
// what it would put on the wire, the program uses the system's sockets. Addresses are 32-bit
// values in network byte order, ports in host order; results as the free functions of
// Sockets.h give them.
class DatagramSockets {
  public:
    virtual ~DatagramSockets() = default;
    virtual SOCKET Open() = 0;
    virtual bool SetNonBlocking(SOCKET s) = 0;
    virtual bool SetBroadcast(SOCKET s) = 0;
    virtual bool SetMulticastTtl(SOCKET s, int ttl) = 0;
    // 0 when bound, otherwise the Winsock code of the reason (10048 when another socket holds
    // the address and port).
    virtual int Bind(SOCKET s, std::uint32_t address, std::uint16_t port) = 0;
    virtual bool JoinGroup(SOCKET s, std::uint32_t group, std::uint32_t interfaceAddress) = 0;
    virtual bool LeaveGroup(SOCKET s, std::uint32_t group, std::uint32_t interfaceAddress) = 0;
    virtual long SendTo(SOCKET s, const void* data, std::size_t size, std::uint32_t address,
                        std::uint16_t port) = 0;
    virtual long RecvFrom(SOCKET s, void* buffer, std::size_t size, std::uint32_t* from) = 0;
    virtual void Close(SOCKET s) = 0;
};

// The system's sockets.
DatagramSockets& SystemDatagramSockets();
