#include "platform/DatagramSockets.h"

namespace {

class SystemSockets final : public DatagramSockets {
  public:
    SOCKET Open() override { return UdpSocket(); }
    bool SetNonBlocking(SOCKET s) override { return ::SetNonBlocking(s); }
    bool SetBroadcast(SOCKET s) override { return ::SetBroadcast(s); }
    bool SetMulticastTtl(SOCKET s, int ttl) override { return ::SetMulticastTtl(s, ttl); }
    int Bind(SOCKET s, std::uint32_t address, std::uint16_t port) override {
        return BindIpv4(s, address, port);
    }
    bool JoinGroup(SOCKET s, std::uint32_t group, std::uint32_t interfaceAddress) override {
        return ::JoinGroup(s, group, interfaceAddress);
    }
    bool LeaveGroup(SOCKET s, std::uint32_t group, std::uint32_t interfaceAddress) override {
        return ::LeaveGroup(s, group, interfaceAddress);
    }
    long SendTo(SOCKET s, const void* data, std::size_t size, std::uint32_t address,
                std::uint16_t port) override {
        return ::SendTo(s, data, size, address, port);
    }
    long RecvFrom(SOCKET s, void* buffer, std::size_t size, std::uint32_t* from) override {
        return ::RecvFrom(s, buffer, size, from);
    }
    void Close(SOCKET s) override { CloseSocket(s); }
};

}  // namespace

DatagramSockets& SystemDatagramSockets() {
    static SystemSockets sockets;
    return sockets;
}
