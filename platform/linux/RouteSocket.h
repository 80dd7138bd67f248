#pragma once

#include <netlink/addr.h>
#include <netlink/netlink.h>
#include <netlink/socket.h>

#include <memory>

// An rtnetlink socket and libnl addresses that free themselves. Every call of the adapters opens
// its own socket: several threads use the tables at once, and a socket belongs to the network
// namespace of the thread that opens it.

struct RouteSocketDeleter {
    void operator()(nl_sock* sock) const { nl_socket_free(sock); }
};
using RouteSocketPtr = std::unique_ptr<nl_sock, RouteSocketDeleter>;

struct NlAddrDeleter {
    void operator()(nl_addr* addr) const { nl_addr_put(addr); }
};
using NlAddrPtr = std::unique_ptr<nl_addr, NlAddrDeleter>;

// A connected NETLINK_ROUTE socket, or null.
inline RouteSocketPtr OpenRouteSocket() {
    RouteSocketPtr sock(nl_socket_alloc());
    if (!sock) return nullptr;
    if (nl_connect(sock.get(), NETLINK_ROUTE) < 0) return nullptr;
    return sock;
}
