#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// IPv4 sockets. Addresses are 32-bit values in network byte order, ports in host order.
using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr std::uint32_t INADDR_NONE_VALUE = 0xFFFFFFFFu;

// Winsock numbering of socket errors, so that messages read the same on every platform.
int WinsockErrorFromErrno(int err);

// "192.168.0.10" -> address; INADDR_NONE_VALUE when the text is no dotted address.
std::uint32_t InetAddr(const char* text);
std::string InetNtoa(std::uint32_t address);

// UDP side; every call returns false or -1 on failure and never blocks.
SOCKET UdpSocket();
bool SetNonBlocking(SOCKET s);
bool SetBroadcast(SOCKET s);
bool SetMulticastTtl(SOCKET s, int ttl);
bool BindIpv4(SOCKET s, std::uint32_t address, std::uint16_t port);
bool JoinGroup(SOCKET s, std::uint32_t group, std::uint32_t interfaceAddress);
bool LeaveGroup(SOCKET s, std::uint32_t group, std::uint32_t interfaceAddress);
long SendTo(SOCKET s, const void* data, std::size_t size, std::uint32_t address,
            std::uint16_t port);
// At most one waiting datagram; -1 at once when nothing waits. from gets the sender.
long RecvFrom(SOCKET s, void* buffer, std::size_t size, std::uint32_t* from);
void CloseSocket(SOCKET s);

// TCP client side, blocking with bounds.
SOCKET TcpSocket();
// 0 when connected, otherwise the Winsock error code (10060 when timeoutMs passes).
int TcpConnect(SOCKET s, std::uint32_t address, std::uint16_t port, int timeoutMs);
long TcpSend(SOCKET s, const void* data, std::size_t size);
// > 0 bytes received, 0 when the peer closed or nothing came within timeoutMs, -1 on failure.
long TcpRecv(SOCKET s, void* buffer, std::size_t size, int timeoutMs);
