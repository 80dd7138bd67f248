#pragma once

// A camera's own interface: a macvlan with the camera's MAC in the cameras' namespace. It is the
// ARP side of the camera: the kernel answers ARP for the addresses the interface holds, from the
// interface's own MAC, and for no other (the test LAN sets arp_ignore=1), so a camera answers
// ARP for its present address and nothing else, and moving the address to a new one moves the
// camera's ARP answers with it, also out of an address that other cameras still share. Every
// socket of the camera is bound to the interface, so a request reaches the camera whose MAC it
// was sent to and the answer leaves from that MAC.

#include <string>

class CameraInterface {
  public:
    // index: the camera's number (its own routing table's and rule's number comes from it).
    CameraInterface(std::string name, int index) : m_name(std::move(name)), m_index(index) {}

    // Looks the interface up; false when there is none of that name.
    bool Find();
    const std::string& Name() const { return m_name; }
    unsigned Index() const { return m_ifindex; }

    // The camera's HTTP listener on port 80 of ip, bound to the interface; -1 on failure.
    int OpenTcpListener(const std::string& ip) const;
    // The camera's discovery socket: UDP port 80 of any address on the interface, in the
    // discovery group; -1 on failure.
    int OpenUdpSocket() const;

    // The interface holds ip/prefix alone from now on: the camera answers ARP there.
    bool MoveTo(const std::string& ip, int prefix) const;
    // The interface holds no address: the camera answers ARP for none.
    bool DropAddresses() const;

    // A boxed camera's own routing: a rule for its address and its own interface that leads to a
    // table of its own, holding its subnet and a default route through its gateway and nothing
    // else. Every camera shares this namespace's main table, which knows every camera's subnet;
    // the rule keeps a boxed camera from using it. A gateway that nobody holds swallows the rest,
    // as a real camera's absent gateway does. The rule names the interface as well as the
    // address because cameras fresh from their box share one factory address: every socket of a
    // camera is bound to its interface, so each one's answers take its own rule and table, and
    // leave through its own interface with its own MAC.
    bool RouteOwnSubnetOnly(const std::string& ip, int prefix, const std::string& gateway) const;

  private:
    std::string m_name;
    int m_index = 0;
    unsigned m_ifindex = 0;
};
