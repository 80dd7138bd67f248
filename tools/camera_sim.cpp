// camera-sim: many simulated network cameras in one process.
//
// Runs inside the cameras' network namespace, where every camera owns one interface (a macvlan
// with its own MAC address and IPv4 address). Each camera answers the discovery query on UDP
// port 80 and serves its parameter interface on TCP port 80. Every request received is written
// to a record file, one line each, so that tests can check what went over the wire.
//
// Usage: camera-sim --config FILE --record FILE [--ready FILE]
//
// The configuration holds one camera per line of blank-separated key=value fields:
//   model=TR-Y81 mac=02:00:00:00:00:01 ip=10.77.0.11 prefix=24 gw=10.77.0.1 dhcp=off
//   version=1.23 password=secret if=c1 fault=none
// Lines that are empty or begin with '#' are skipped. See the keys in ParseCameraLine.
// A device that is no camera (a printer, a recorder) is a line with fault=no-discovery,no-http:
// its interface answers ARP for its address and nothing else answers.
// A camera as it comes out of its box (boxed=on) routes only its own subnet and its gateway
// (gw=, which need not exist; without one, a stand-in that nobody holds), and answers a query
// from outside its subnet with a limited broadcast.
// Several cameras may share one address (as cameras fresh from their box share the factory
// address), each on its own interface with its own MAC: every socket of a camera is bound to its
// interface, so a request reaches the camera whose MAC it was sent to and the answer leaves
// through that camera's interface; a boxed camera's routing rule names its interface as well as
// its address. Each of them answers ARP for the address, as real cameras do (the test LAN sets
// arp_ignore=1: an interface answers only for its own addresses).

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr std::uint16_t kPort = 80;
constexpr const char* kGroup = "239.0.255.255";
constexpr std::size_t kMaxRequestBytes = 8192;
constexpr std::int64_t kRoundGapMs = 500;      // queries closer together than this form one round
constexpr std::int64_t kDrainMs = 3000;        // how long a finished connection waits for the close
constexpr std::int64_t kSilentMaxMs = 600000;  // a silent connection is dropped after this

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------------------------
// Configuration

struct CameraConfig {
    std::string model;
    std::string mac;
    std::string ip;
    int prefix = 24;
    std::string gateway = "0.0.0.0";
    bool dhcp = false;
    std::string version = "1.00";
    std::string revNet, revSys, revCam, revLens;
    std::string mode;
    std::string password = "admin";
    std::string ifname;
    std::string text = "ipcam";
    std::set<std::string> faults;
    int delayMs = 2000;      // fault "slow": wait before the HTTP answer
    int latencyMs = 0;       // every HTTP answer comes this late, as small camera web servers do
    int udpDelayMs = 0;      // wait before the discovery answer
    int pieceBytes = 0;      // fault "pieces": body piece size (0: headers, then the whole body)
    int pieceGapMs = 300;    // fault "pieces": pause between pieces
    int trickleBps = 1;      // fault "trickle": bytes of the HTTP answer per second
    std::string replyModel;  // the model the discovery reply names, percent-encoded; empty: model
    std::string writeStatus = "200";  // "200" answers "&200 OK", "202" answers "&202 Accepted"
    std::map<std::string, std::string> params;  // extra readable keys (param.KEY=VALUE)
    bool boxed = false;  // routes only its own subnet, answers strangers by broadcast
};

const std::set<std::string> kKnownFaults = {
    "none",         "silent",       "slow",    "pieces",  "401",          "500",        "close",
    "no-discovery", "second-query", "no-http", "trickle", "no-stop-text", "never-back",
};

bool ParseInt(const std::string& s, int lo, int hi, int* out) {
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool IsIpv4(const std::string& s) {
    in_addr a{};
    return inet_pton(AF_INET, s.c_str(), &a) == 1;
}

bool ParseCameraLine(const std::string& line, CameraConfig* cfg, std::string* error) {
    std::istringstream in(line);
    std::string field;
    while (in >> field) {
        const std::size_t eq = field.find('=');
        if (eq == std::string::npos || eq == 0) {
            *error = "field without key=value: " + field;
            return false;
        }
        const std::string key = field.substr(0, eq);
        const std::string value = field.substr(eq + 1);
        bool ok = true;
        if (key == "model") {
            cfg->model = value;
        } else if (key == "mac") {
            cfg->mac = value;
        } else if (key == "ip") {
            cfg->ip = value;
            ok = IsIpv4(value);
        } else if (key == "prefix") {
            ok = ParseInt(value, 0, 32, &cfg->prefix);
        } else if (key == "gw") {
            cfg->gateway = value;
        } else if (key == "dhcp") {
            ok = value == "on" || value == "off";
            cfg->dhcp = value == "on";
        } else if (key == "version") {
            cfg->version = value;
        } else if (key == "rev_net") {
            cfg->revNet = value;
        } else if (key == "rev_sys") {
            cfg->revSys = value;
        } else if (key == "rev_cam") {
            cfg->revCam = value;
        } else if (key == "rev_lens") {
            cfg->revLens = value;
        } else if (key == "mode") {
            cfg->mode = value;
        } else if (key == "password") {
            cfg->password = value;
        } else if (key == "if") {
            cfg->ifname = value;
            ok = !value.empty() && value.size() < IFNAMSIZ;
        } else if (key == "text") {
            cfg->text = value;
        } else if (key == "fault") {
            std::size_t start = 0;
            while (start <= value.size()) {
                std::size_t comma = value.find(',', start);
                if (comma == std::string::npos) comma = value.size();
                const std::string f = value.substr(start, comma - start);
                if (!kKnownFaults.count(f)) {
                    *error = "unknown fault: " + f;
                    return false;
                }
                if (f != "none") cfg->faults.insert(f);
                start = comma + 1;
            }
        } else if (key == "delay_ms") {
            ok = ParseInt(value, 0, 600000, &cfg->delayMs);
        } else if (key == "latency_ms") {
            ok = ParseInt(value, 0, 600000, &cfg->latencyMs);
        } else if (key == "udp_delay_ms") {
            ok = ParseInt(value, 0, 600000, &cfg->udpDelayMs);
        } else if (key == "piece_bytes") {
            ok = ParseInt(value, 0, 65536, &cfg->pieceBytes);
        } else if (key == "piece_gap_ms") {
            ok = ParseInt(value, 0, 600000, &cfg->pieceGapMs);
        } else if (key == "trickle_bps") {
            ok = ParseInt(value, 1, 1000, &cfg->trickleBps);
        } else if (key == "reply_model") {
            cfg->replyModel = value;
            ok = !value.empty();
        } else if (key == "write_status") {
            ok = value == "200" || value == "202";
            cfg->writeStatus = value;
        } else if (key == "boxed") {
            ok = value == "on" || value == "off";
            cfg->boxed = value == "on";
        } else if (key == "lan") {
            // Which segment the interface hangs on: the test-LAN script's business.
        } else if (key.rfind("param.", 0) == 0 && key.size() > 6) {
            cfg->params[key.substr(6)] = value;
        } else {
            *error = "unknown key: " + key;
            return false;
        }
        if (!ok) {
            *error = "bad value for " + key;
            *error += ": " + value;
            return false;
        }
    }
    if (cfg->model.empty() || cfg->ip.empty() || cfg->ifname.empty()) {
        *error = "model=, ip= and if= are required";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Small text helpers

// Raw bytes in a record line: readable, on one line and unambiguous. The data= field is always
// the last one of a line, so it may hold blanks.
std::string Escape(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 16);
    for (unsigned char c : bytes) {
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (c < 0x20 || c >= 0x7f) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02x", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

bool Contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

bool UsesPageRequest(const std::string& model) {
    for (const char* name : {"TR-S358", "TR-S94", "TR-F7", "TR-S74", "TR-S388", "TR-S548"}) {
        if (Contains(model, name)) return true;
    }
    return false;
}

std::string PercentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string DecodeBase64(std::string_view s) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (char c : s) {
        if (c == '=') break;
        const int v = value(c);
        if (v < 0) return std::string();
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    return out;
}

std::string ToLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::string MaskText(int prefix) {
    const std::uint32_t mask = prefix == 0 ? 0 : 0xffffffffu << (32 - prefix);
    char buf[20];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", mask >> 24, (mask >> 16) & 0xff,
                  (mask >> 8) & 0xff, mask & 0xff);
    return buf;
}

// The prefix length the camera takes from a written mask: its number of one bits (the
// camera does not insist on contiguous masks), or -1 when the text is no address.
int PrefixOfMask(const std::string& text) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return -1;
    return std::popcount(ntohl(a.s_addr));
}

std::string AddrText(const sockaddr_in& a) {
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
    return std::string(buf) + ":" + std::to_string(ntohs(a.sin_port));
}

// ---------------------------------------------------------------------------------------------
// Record file

class Record {
  public:
    bool Open(const std::string& path) {
        m_file = std::fopen(path.c_str(), "a");
        return m_file != nullptr;
    }
    void Line(const std::string& text) {
        if (!m_file) return;
        std::fputs(text.c_str(), m_file);
        std::fputc('\n', m_file);
        std::fflush(m_file);
    }
    ~Record() {
        if (m_file) std::fclose(m_file);
    }

  private:
    FILE* m_file = nullptr;
};

Record g_record;

// ---------------------------------------------------------------------------------------------
// Cameras

struct Camera {
    CameraConfig cfg;
    int index = 0;  // 1-based, as the lines of the configuration
    unsigned ifindex = 0;
    int udpFd = -1;
    int tcpFd = -1;
    std::string ip;
    int prefix = 24;
    std::string gateway;
    bool dhcp = false;
    std::map<std::string, std::string> pending;  // network settings waiting for the restart
    std::map<std::string, std::string> params;   // other written or preset keys
    int round = 0;
    std::int64_t roundStartMs = -1;
    bool gone = false;  // fault "never-back" after its restart: answers nothing any more
};

std::string CamTag(const Camera& cam) {
    return "cam=" + std::to_string(cam.index) + " if=" + cam.cfg.ifname + " ip=" + cam.ip;
}

// Ties a socket to the camera's interface and binds it to port 80 of the given address.
bool BindToCamera(int fd, const Camera& cam, const char* ip) {
    if (setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, cam.cfg.ifname.c_str(),
                   static_cast<socklen_t>(cam.cfg.ifname.size())) != 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kPort);
    return inet_pton(AF_INET, ip, &a.sin_addr) == 1 &&
           bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

int OpenTcpListener(const Camera& cam) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(fd, IPPROTO_IP, IP_FREEBIND, &one, sizeof one);
    // The accepted connections inherit the device, so every answer leaves through the
    // camera's own interface with the camera's own MAC address.
    if (!BindToCamera(fd, cam, cam.ip.c_str()) || listen(fd, 64) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int OpenUdpSocket(const Camera& cam) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
    setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    if (!BindToCamera(fd, cam, "0.0.0.0")) {
        close(fd);
        return -1;
    }
    ip_mreqn mreq{};
    inet_pton(AF_INET, kGroup, &mreq.imr_multiaddr);
    mreq.imr_ifindex = static_cast<int>(cam.ifindex);
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool RunIp(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("ip"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ip", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::uint32_t HostAddress(const std::string& text) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return 0;
    return ntohl(a.s_addr);
}

std::string AddressString(std::uint32_t host) {
    in_addr a{};
    a.s_addr = htonl(host);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::uint32_t MaskOfPrefix(int prefix) {
    return prefix <= 0 ? 0u : 0xFFFFFFFFu << (32 - prefix);
}

bool InCameraSubnet(const Camera& cam, std::uint32_t host) {
    const std::uint32_t mask = MaskOfPrefix(cam.prefix);
    return (host & mask) == (HostAddress(cam.ip) & mask);
}

// A boxed camera's own routing: a rule for its address and its own interface that leads to a
// table of its own, holding its subnet and a default route through its gateway and nothing else.
// Every camera shares this namespace's main table, which knows every camera's subnet; the rule
// keeps a boxed camera from using it. A gateway that nobody holds swallows the rest, as a real
// camera's absent gateway does. The rule names the interface as well as the address because
// cameras fresh from their box share one factory address: every socket of a camera is bound to
// its interface, so each one's answers take its own rule and table, and leave through its own
// interface with its own MAC.
bool RouteOwnSubnetOnly(const Camera& cam) {
    // The rule's priority is the table's number.
    const std::string table = std::to_string(1000 + cam.index);
    const std::string& priority = table;
    RunIp({"-4", "rule", "del", "priority", priority});
    RunIp({"-4", "route", "flush", "table", table});
    const std::uint32_t ip = HostAddress(cam.ip);
    const std::uint32_t mask = MaskOfPrefix(cam.prefix);
    const std::uint32_t net = ip & mask;
    std::uint32_t gateway = HostAddress(cam.gateway);
    if (gateway == 0 || (gateway & mask) != net) gateway = net + 1 == ip ? net + 2 : net + 1;
    const std::string subnet = AddressString(net) + "/" + std::to_string(cam.prefix);
    return RunIp({"-4", "rule", "add", "from", cam.ip, "oif", cam.cfg.ifname, "lookup", table,
                  "priority", priority}) &&
           RunIp({"-4", "route", "add", subnet, "dev", cam.cfg.ifname, "src", cam.ip, "table",
                  table}) &&
           RunIp({"-4", "route", "add", "default", "via", AddressString(gateway), "dev",
                  cam.cfg.ifname, "onlink", "table", table});
}

// The camera takes the network settings written before "network.interface.status=restart".
void ApplyRestart(Camera& cam) {
    std::string ip = cam.ip;
    int prefix = cam.prefix;
    auto it = cam.pending.find("network.interface.ip");
    if (it != cam.pending.end()) ip = it->second;
    it = cam.pending.find("network.interface.subnetmask");
    if (it != cam.pending.end()) prefix = PrefixOfMask(it->second);
    it = cam.pending.find("network.gateway(ipv4)");
    if (it != cam.pending.end()) cam.gateway = it->second;
    it = cam.pending.find("network.interface.dhcp.status");
    if (it != cam.pending.end()) cam.dhcp = it->second == "on";
    cam.pending.clear();

    bool ok = true;
    if (cam.cfg.faults.count("never-back")) {
        // Fault "never-back": the camera takes the settings and drops off the network, at its
        // old address and its new one alike (a mask or gateway typed wrong on a real camera).
        ok = RunIp({"-4", "addr", "flush", "dev", cam.cfg.ifname});
        if (cam.tcpFd >= 0) close(cam.tcpFd);
        cam.tcpFd = -1;
        cam.gone = true;
        g_record.Line("restart " + CamTag(cam) + " prefix=" + std::to_string(prefix) +
                      " gw=" + cam.gateway + " dhcp=" + (cam.dhcp ? "on" : "off") +
                      " result=" + (ok ? "gone" : "failed"));
        return;
    }
    if (ip != cam.ip || prefix != cam.prefix) {
        ok = RunIp({"-4", "addr", "flush", "dev", cam.cfg.ifname}) &&
             RunIp({"-4", "addr", "add", ip + "/" + std::to_string(prefix), "dev", cam.cfg.ifname});
        if (ok) {
            cam.ip = ip;
            cam.prefix = prefix;
            if (cam.tcpFd >= 0) close(cam.tcpFd);
            cam.tcpFd = OpenTcpListener(cam);
            ok = cam.tcpFd >= 0;
        }
    }
    if (ok && cam.cfg.boxed) ok = RouteOwnSubnetOnly(cam);
    g_record.Line("restart " + CamTag(cam) + " prefix=" + std::to_string(cam.prefix) +
                  " gw=" + cam.gateway + " dhcp=" + (cam.dhcp ? "on" : "off") +
                  " result=" + (ok ? "ok" : "failed"));
}

// ---------------------------------------------------------------------------------------------
// HTTP

struct Answer {
    std::string bytes;
    std::size_t headerBytes = 0;
    int status = 200;
    bool restart = false;
    bool silent = false;
    bool closeAtOnce = false;
};

Answer MakeAnswer(int status, const std::string& reason, const std::string& contentType,
                  const std::string& body, bool challenge = false) {
    Answer a;
    a.status = status;
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    if (challenge) head += "WWW-Authenticate: Basic realm=\"camera\"\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    a.headerBytes = head.size();
    a.bytes = head + body;
    return a;
}

bool ReadValue(const Camera& cam, const std::string& key, std::string* value) {
    static const std::map<std::string, std::string CameraConfig::*> kRevisions = {
        {"system.software.revision(net)", &CameraConfig::revNet},
        {"system.software.revision(sys)", &CameraConfig::revSys},
        {"system.software.revision(cam)", &CameraConfig::revCam},
        {"system.software.revision(lens)", &CameraConfig::revLens},
    };
    if (auto p = cam.params.find(key); p != cam.params.end()) {
        *value = p->second;
    } else if (auto r = kRevisions.find(key); r != kRevisions.end()) {
        *value = cam.cfg.*(r->second);
        if (value->empty()) return false;
    } else if (key == "system.software.revision") {
        *value = cam.cfg.version;
    } else if (key == "system.mode") {
        if (cam.cfg.mode.empty()) return false;
        *value = cam.cfg.mode;
    } else if (key == "system.id") {
        *value = cam.cfg.model + "(" + cam.cfg.text + "/" + std::to_string(cam.prefix) + ")";
    } else if (key == "network.gateway(ipv4)") {
        *value = cam.gateway;
    } else if (key == "network.interface.dhcp.status") {
        *value = cam.dhcp ? "on" : "off";
    } else if (key == "network.interface.ip") {
        *value = cam.ip;
    } else if (key == "network.interface.subnetmask") {
        *value = MaskText(cam.prefix);
    } else if (key == "network.interface.mac") {
        *value = cam.cfg.mac;
    } else {
        return false;
    }
    return true;
}

Answer ParamAnswer(Camera& cam, const std::string& query) {
    const std::string ok = "&200 OK\r\n";
    const std::size_t eq = query.find('=');
    if (eq == std::string::npos) {
        std::string value;
        if (!ReadValue(cam, query, &value)) {
            return MakeAnswer(200, "OK", "text/plain", query + "&404 Not Found\r\n");
        }
        return MakeAnswer(200, "OK", "text/plain", query + "=" + value + ok);
    }

    const std::string key = query.substr(0, eq);
    const std::string value = query.substr(eq + 1);
    const std::string bad = "&400 Bad Request\r\n";
    bool restart = false;
    if (key == "network.interface.ip" || key == "network.gateway(ipv4)") {
        if (!IsIpv4(value)) return MakeAnswer(200, "OK", "text/plain", bad);
        cam.pending[key] = value;
    } else if (key == "network.interface.subnetmask") {
        if (PrefixOfMask(value) < 0) return MakeAnswer(200, "OK", "text/plain", bad);
        cam.pending[key] = value;
    } else if (key == "network.interface.dhcp.status") {
        if (value != "on" && value != "off") return MakeAnswer(200, "OK", "text/plain", bad);
        cam.pending[key] = value;
    } else if (key == "network.interface.status") {
        if (value != "restart") return MakeAnswer(200, "OK", "text/plain", bad);
        restart = true;
    } else {
        cam.params[key] = value;
    }
    const std::string body = cam.cfg.writeStatus == "202" ? std::string("&202 Accepted\r\n") : ok;
    Answer made = MakeAnswer(200, "OK", "text/plain", body);
    made.restart = restart;
    return made;
}

Answer HandleRequest(Camera& cam, const std::string& request) {
    const auto& faults = cam.cfg.faults;
    if (faults.count("silent")) {
        Answer a;
        a.silent = true;
        return a;
    }
    if (faults.count("close")) {
        Answer a;
        a.closeAtOnce = true;
        return a;
    }
    if (faults.count("500")) {
        return MakeAnswer(500, "Internal Server Error", "text/plain",
                          "500 Internal Server Error\r\n");
    }
    if (faults.count("no-stop-text")) {
        // A body of filler that holds none of the texts a client stops at.
        return MakeAnswer(200, "OK", "text/plain", std::string(4096, 'x'));
    }

    const std::size_t lineEnd = request.find("\r\n");
    const std::string line = request.substr(0, lineEnd);
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos || line.substr(0, sp1) != "GET") {
        return MakeAnswer(400, "Bad Request", "text/plain", "400 Bad Request\r\n");
    }
    const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);

    if (ToLower(target) == "/getversion.cgi") {
        if (!UsesPageRequest(cam.cfg.model)) {
            return MakeAnswer(404, "Not Found", "text/plain", "404 Not Found\r\n");
        }
        return MakeAnswer(200, "OK", "text/html",
                          "<html><body>\r\nModel:" + cam.cfg.model +
                              "<br>\r\nVersion:" + cam.cfg.version + "<br>\r\n</body></html>\r\n");
    }

    const std::string prefix = "/api/param?";
    if (target.rfind(prefix, 0) != 0 || target.size() == prefix.size()) {
        return MakeAnswer(404, "Not Found", "text/plain", "404 Not Found\r\n");
    }

    // Basic authentication as "admin".
    bool authorised = false;
    std::size_t pos = lineEnd == std::string::npos ? request.size() : lineEnd + 2;
    while (pos < request.size()) {
        std::size_t end = request.find("\r\n", pos);
        if (end == std::string::npos) end = request.size();
        const std::string header = request.substr(pos, end - pos);
        pos = end + 2;
        const std::size_t colon = header.find(':');
        if (colon == std::string::npos) continue;
        if (ToLower(Trim(header.substr(0, colon))) != "authorization") continue;
        const std::string value = Trim(header.substr(colon + 1));
        if (ToLower(value.substr(0, 6)) == "basic ") {
            authorised = DecodeBase64(Trim(value.substr(6))) == "admin:" + cam.cfg.password;
        }
    }
    if (!authorised || faults.count("401")) {
        return MakeAnswer(401, "Unauthorized", "text/plain", "401 Unauthorized\r\n", true);
    }
    return ParamAnswer(cam, PercentDecode(target.substr(prefix.size())));
}

enum class ConnState { Reading, Sending, Silent, Draining };

struct Connection {
    int fd = -1;
    Camera* cam = nullptr;
    std::string peer;
    ConnState state = ConnState::Reading;
    std::string in;
    bool recorded = false;
    std::size_t recordedBytes = 0;
    Answer answer;
    std::vector<std::size_t> pieceEnds;  // where each piece ends in answer.bytes
    std::size_t piece = 0;
    std::size_t sent = 0;
    std::int64_t dueMs = 0;  // next piece (Sending) or give-up time (Draining, Silent)
    int gapMs = 0;           // pause between pieces
    bool restartAfter = false;
};

struct DelayedReply {
    Camera* cam;
    sockaddr_in to;
    std::int64_t dueMs;
};

class Simulator {
  public:
    bool Start(std::vector<CameraConfig> configs, std::string* error) {
        int index = 0;
        for (CameraConfig& cfg : configs) {
            auto cam = std::make_unique<Camera>();
            cam->index = ++index;
            cam->ip = cfg.ip;
            cam->prefix = cfg.prefix;
            cam->gateway = cfg.gateway;
            cam->dhcp = cfg.dhcp;
            cam->params = cfg.params;
            cam->cfg = std::move(cfg);
            cam->ifindex = if_nametoindex(cam->cfg.ifname.c_str());
            if (cam->ifindex == 0) {
                *error = "no interface " + cam->cfg.ifname;
                return false;
            }
            if (cam->cfg.boxed && !RouteOwnSubnetOnly(*cam)) {
                *error = "own routes for " + cam->cfg.ifname;
                return false;
            }
            cam->udpFd = OpenUdpSocket(*cam);
            if (cam->udpFd < 0) {
                *error = "udp socket for " + cam->cfg.ifname + ": " + std::strerror(errno);
                return false;
            }
            if (!cam->cfg.faults.count("no-http")) {
                cam->tcpFd = OpenTcpListener(*cam);
                if (cam->tcpFd < 0) {
                    *error = "tcp listener for " + cam->cfg.ifname + ": " + std::strerror(errno);
                    return false;
                }
            }
            m_cameras.push_back(std::move(cam));
        }
        return true;
    }

    void Run() {
        std::vector<pollfd> fds;
        std::vector<std::pair<int, std::size_t>> owners;  // kind (0 udp, 1 listener, 2 conn), index
        while (!g_stop) {
            fds.clear();
            owners.clear();
            for (std::size_t i = 0; i < m_cameras.size(); ++i) {
                fds.push_back({m_cameras[i]->udpFd, POLLIN, 0});
                owners.push_back({0, i});
                if (m_cameras[i]->tcpFd >= 0) {
                    fds.push_back({m_cameras[i]->tcpFd, POLLIN, 0});
                    owners.push_back({1, i});
                }
            }
            for (std::size_t i = 0; i < m_conns.size(); ++i) {
                const Connection& c = *m_conns[i];
                short events = POLLIN;
                if (c.state == ConnState::Sending && c.dueMs <= NowMs() &&
                    c.sent < c.pieceEnds[c.piece]) {
                    events |= POLLOUT;
                }
                fds.push_back({c.fd, events, 0});
                owners.push_back({2, i});
            }
            const int timeout = NextTimeout();
            const int n = poll(fds.data(), fds.size(), timeout);
            if (n < 0 && errno != EINTR) break;
            if (n > 0) {
                for (std::size_t i = 0; i < fds.size(); ++i) {
                    if (!fds[i].revents) continue;
                    const auto [kind, idx] = owners[i];
                    if (kind == 0) {
                        OnUdp(*m_cameras[idx]);
                    } else if (kind == 1) {
                        OnAccept(*m_cameras[idx]);
                    } else {
                        OnConnection(*m_conns[idx], fds[i].revents);
                    }
                }
            }
            OnTimers();
            CloseFinished();
        }
    }

  private:
    int NextTimeout() const {
        std::int64_t next = NowMs() + 1000;
        for (const DelayedReply& d : m_delayed) next = std::min(next, d.dueMs);
        for (const auto& c : m_conns) {
            if (c->state != ConnState::Reading && c->dueMs >= 0) next = std::min(next, c->dueMs);
        }
        return static_cast<int>(std::max<std::int64_t>(0, next - NowMs()));
    }

    void SendDiscoveryAnswer(Camera& cam, const sockaddr_in& from) {
        // A boxed camera cannot route to a stranger: it answers to everybody on the segment.
        sockaddr_in to = from;
        if (cam.cfg.boxed && !InCameraSubnet(cam, ntohl(from.sin_addr.s_addr)))
            to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        const std::string model =
            cam.cfg.replyModel.empty() ? cam.cfg.model : PercentDecode(cam.cfg.replyModel);
        const std::string reply = "system.id=" + model + "(" + cam.cfg.text + "/" +
                                  std::to_string(cam.prefix) + ")" + "&200 OK\r\n";
        iovec iov{const_cast<char*>(reply.data()), reply.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        msghdr msg{};
        msg.msg_name = const_cast<sockaddr_in*>(&to);
        msg.msg_namelen = sizeof to;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* cm = CMSG_FIRSTHDR(&msg);
        cm->cmsg_level = IPPROTO_IP;
        cm->cmsg_type = IP_PKTINFO;
        cm->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = static_cast<int>(cam.ifindex);
        inet_pton(AF_INET, cam.ip.c_str(), &info.ipi_spec_dst);
        std::memcpy(CMSG_DATA(cm), &info, sizeof info);
        const ssize_t n = sendmsg(cam.udpFd, &msg, 0);
        g_record.Line("udp-reply " + CamTag(cam) + " to=" + AddrText(to) +
                      " len=" + std::to_string(reply.size()) +
                      (n < 0 ? std::string(" error=") + std::strerror(errno) : std::string()) +
                      " data=" + Escape(reply));
    }

    void OnUdp(Camera& cam) {
        for (int burst = 0; burst < 64; ++burst) {
            char buf[2048];
            sockaddr_in from{};
            alignas(cmsghdr) char control[256];
            iovec iov{buf, sizeof buf};
            msghdr msg{};
            msg.msg_name = &from;
            msg.msg_namelen = sizeof from;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = recvmsg(cam.udpFd, &msg, MSG_DONTWAIT);
            if (n < 0) return;
            int ttl = -1;
            std::string to = "?";
            for (cmsghdr* cm = CMSG_FIRSTHDR(&msg); cm; cm = CMSG_NXTHDR(&msg, cm)) {
                if (cm->cmsg_level != IPPROTO_IP) continue;
                if (cm->cmsg_type == IP_TTL && cm->cmsg_len >= CMSG_LEN(sizeof(int))) {
                    std::memcpy(&ttl, CMSG_DATA(cm), sizeof ttl);
                } else if (cm->cmsg_type == IP_PKTINFO &&
                           cm->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
                    in_pktinfo info{};
                    std::memcpy(&info, CMSG_DATA(cm), sizeof info);
                    char text[INET_ADDRSTRLEN] = {};
                    inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
                    to = text;
                }
            }
            const std::string_view payload(buf, static_cast<std::size_t>(n));
            g_record.Line("udp " + CamTag(cam) + " from=" + AddrText(from) + " to=" + to +
                          " ttl=" + std::to_string(ttl) + " len=" + std::to_string(n) +
                          " data=" + Escape(payload));

            const bool isQuery = payload == "system.id\r\n" || payload == "system.id";
            if (!isQuery) continue;
            const std::int64_t now = NowMs();
            if (cam.roundStartMs < 0 || now - cam.roundStartMs > kRoundGapMs) {
                ++cam.round;
                cam.roundStartMs = now;
            }
            if (cam.cfg.faults.count("no-discovery") || cam.gone) continue;
            if (cam.cfg.faults.count("second-query") && cam.round != 2) continue;
            if (cam.cfg.udpDelayMs > 0) {
                m_delayed.push_back({&cam, from, now + cam.cfg.udpDelayMs});
            } else {
                SendDiscoveryAnswer(cam, from);
            }
        }
    }

    void OnAccept(Camera& cam) {
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const int fd = accept4(cam.tcpFd, reinterpret_cast<sockaddr*>(&from), &len,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            c->cam = &cam;
            c->peer = AddrText(from);
            m_conns.push_back(std::move(c));
        }
    }

    void RecordRequest(Connection& c) {
        const std::string_view fresh =
            std::string_view(c.in).substr(std::min(c.recordedBytes, c.in.size()));
        if (fresh.empty()) return;
        g_record.Line(std::string(c.recorded ? "http-more " : "http ") + CamTag(*c.cam) + " from=" +
                      c.peer + " len=" + std::to_string(fresh.size()) + " data=" + Escape(fresh));
        c.recorded = true;
        c.recordedBytes = c.in.size();
    }

    // Marks the connection for closing at the end of the loop cycle.
    void Finish(Connection& c) {
        c.state = ConnState::Draining;
        c.dueMs = -1;
    }

    void BeginAnswer(Connection& c) {
        c.answer = HandleRequest(*c.cam, c.in);
        const auto& faults = c.cam->cfg.faults;
        if (c.answer.closeAtOnce) {
            g_record.Line("http-close " + CamTag(*c.cam) + " from=" + c.peer);
            Finish(c);
            return;
        }
        if (c.answer.silent) {
            c.state = ConnState::Silent;
            c.dueMs = NowMs() + kSilentMaxMs;
            return;
        }
        g_record.Line("http-answer " + CamTag(*c.cam) + " from=" + c.peer +
                      " status=" + std::to_string(c.answer.status) + " len=" +
                      std::to_string(c.answer.bytes.size()) + " data=" + Escape(c.answer.bytes));
        c.pieceEnds.clear();
        c.gapMs = c.cam->cfg.pieceGapMs;
        if (faults.count("trickle")) {
            // One byte at a time, at the configured rate.
            for (std::size_t end = 1; end < c.answer.bytes.size(); ++end)
                c.pieceEnds.push_back(end);
            c.gapMs = 1000 / c.cam->cfg.trickleBps;
        } else if (faults.count("pieces")) {
            c.pieceEnds.push_back(c.answer.headerBytes);
            const std::size_t step = c.cam->cfg.pieceBytes > 0
                                         ? static_cast<std::size_t>(c.cam->cfg.pieceBytes)
                                         : c.answer.bytes.size();
            for (std::size_t end = c.answer.headerBytes + step; end < c.answer.bytes.size();
                 end += step) {
                c.pieceEnds.push_back(end);
            }
        }
        c.pieceEnds.push_back(c.answer.bytes.size());
        c.piece = 0;
        c.sent = 0;
        c.restartAfter = c.answer.restart;
        c.state = ConnState::Sending;
        c.dueMs = NowMs() + c.cam->cfg.latencyMs + (faults.count("slow") ? c.cam->cfg.delayMs : 0);
        SendPieces(c);
    }

    void SendPieces(Connection& c) {
        while (c.state == ConnState::Sending && c.dueMs <= NowMs()) {
            const std::size_t end = c.pieceEnds[c.piece];
            while (c.sent < end) {
                const ssize_t n =
                    send(c.fd, c.answer.bytes.data() + c.sent, end - c.sent, MSG_NOSIGNAL);
                if (n < 0) {
                    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
                    Finish(c);
                    return;
                }
                c.sent += static_cast<std::size_t>(n);
            }
            if (++c.piece >= c.pieceEnds.size()) {
                // Answer complete: the camera closes its side and waits for the client.
                shutdown(c.fd, SHUT_WR);
                c.state = ConnState::Draining;
                c.dueMs = NowMs() + kDrainMs;
                return;
            }
            c.dueMs = NowMs() + c.gapMs;
        }
    }

    void OnConnection(Connection& c, short revents) {
        if (c.state == ConnState::Draining && c.dueMs < 0) return;
        if (revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[4096];
            const ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                if (c.state == ConnState::Reading || c.state == ConnState::Silent) {
                    RecordRequest(c);
                    g_record.Line("http-eof " + CamTag(*c.cam) + " from=" + c.peer);
                }
                if (c.state == ConnState::Draining) RecordRequest(c);
                Finish(c);
                return;
            }
            if (n > 0) {
                if (c.in.size() < kMaxRequestBytes) {
                    c.in.append(buf, std::min<std::size_t>(static_cast<std::size_t>(n),
                                                           kMaxRequestBytes - c.in.size()));
                }
                if (c.state == ConnState::Reading) {
                    if (Contains(c.in, "\r\n\r\n")) {
                        RecordRequest(c);
                        BeginAnswer(c);
                    } else if (c.in.size() >= kMaxRequestBytes) {
                        RecordRequest(c);
                        Finish(c);
                    }
                } else if (c.state == ConnState::Silent || c.state == ConnState::Draining ||
                           c.state == ConnState::Sending) {
                    RecordRequest(c);
                }
            }
        }
        if ((revents & POLLOUT) && c.state == ConnState::Sending) SendPieces(c);
    }

    void OnTimers() {
        const std::int64_t now = NowMs();
        for (std::size_t i = 0; i < m_delayed.size();) {
            if (m_delayed[i].dueMs <= now) {
                const DelayedReply d = m_delayed[i];
                m_delayed.erase(m_delayed.begin() + static_cast<std::ptrdiff_t>(i));
                SendDiscoveryAnswer(*d.cam, d.to);
            } else {
                ++i;
            }
        }
        for (auto& c : m_conns) {
            if (c->state == ConnState::Sending) {
                SendPieces(*c);
            } else if ((c->state == ConnState::Draining || c->state == ConnState::Silent) &&
                       c->dueMs >= 0 && c->dueMs <= now) {
                Finish(*c);
            }
        }
    }

    void CloseFinished() {
        std::vector<Camera*> restarts;
        for (std::size_t i = 0; i < m_conns.size();) {
            Connection& c = *m_conns[i];
            if (c.state == ConnState::Draining && c.dueMs < 0) {
                close(c.fd);
                if (c.restartAfter) restarts.push_back(c.cam);
                m_conns.erase(m_conns.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        // The camera restarts its interface once the client has taken the answer.
        for (Camera* cam : restarts) ApplyRestart(*cam);
    }

    std::vector<std::unique_ptr<Camera>> m_cameras;
    std::vector<std::unique_ptr<Connection>> m_conns;
    std::vector<DelayedReply> m_delayed;
};

void Usage() {
    std::fprintf(stderr, "usage: camera-sim --config FILE --record FILE [--ready FILE]\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string configPath, recordPath, readyPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        if (arg == "--config") {
            configPath = argv[++i];
        } else if (arg == "--record") {
            recordPath = argv[++i];
        } else if (arg == "--ready") {
            readyPath = argv[++i];
        } else {
            Usage();
            return 2;
        }
    }
    if (configPath.empty() || recordPath.empty()) {
        Usage();
        return 2;
    }

    std::ifstream in(configPath);
    if (!in) {
        std::fprintf(stderr, "camera-sim: cannot read %s\n", configPath.c_str());
        return 1;
    }
    std::vector<CameraConfig> configs;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        CameraConfig cfg;
        std::string error;
        if (!ParseCameraLine(trimmed, &cfg, &error)) {
            std::fprintf(stderr, "camera-sim: %s:%d: %s\n", configPath.c_str(), lineNo,
                         error.c_str());
            return 1;
        }
        configs.push_back(std::move(cfg));
    }

    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    if (!g_record.Open(recordPath)) {
        std::fprintf(stderr, "camera-sim: cannot write %s\n", recordPath.c_str());
        return 1;
    }
    Simulator sim;
    std::string error;
    if (!sim.Start(std::move(configs), &error)) {
        std::fprintf(stderr, "camera-sim: %s\n", error.c_str());
        return 1;
    }
    if (!readyPath.empty()) {
        std::ofstream ready(readyPath);
        ready << getpid() << "\n";
    }
    sim.Run();
    return 0;
}
