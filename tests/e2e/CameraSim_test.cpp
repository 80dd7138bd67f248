// The camera simulator, checked on the wire from inside the PC namespace of a test LAN.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "support/SiteLan.h"
#include "support/TestLan.h"

namespace {

// These 11 bytes, nine letters and dots plus CR LF, are the whole datagram. Query compares against
// them to drop its own looped-back packet, and the first test expects a recorded len of 11, so a
// change here has to be carried there.
const std::string kQuery = "system.id\r\n";

// The steady clock keeps the deadlines built on this value right even if the wall clock is set
// during a wait. The number has no meaning as a date; callers use differences and sums of it.
std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Sole owner of a descriptor, closed when the object leaves scope, so early returns and failed
// assertions release the socket too. A failed socket() lands here as -1, which the destructor
// leaves alone.
class Fd {
  public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) close(m_fd);
    }
    // A copy would close the same number twice, and the second close could hit an unrelated
    // descriptor that had reused the number in between. Declaring these also suppresses the
    // implicit moves.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

  private:
    int m_fd;
};

// Takes the port in host order and converts it here, so callers pass plain numbers such as 80. The
// zeroed struct leaves the padding bytes clear.
sockaddr_in Addr(const std::string& ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    return a;
}

std::string IpText(const in_addr& a) {
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

struct Reply {
    std::string ip;
    int port = 0;
    std::string payload;
};

struct QueryTarget {
    std::string dest;    // 255.255.255.255 or 239.0.255.255
    std::string bindIp;  // empty: unbound; a limited broadcast then follows the default route
    // Used along with bindIp and ignored when that is empty. Zero lets the kernel pick a free
    // port; the group queries bind to 80 instead.
    int bindPort = 0;
};

// Sends the discovery query once and gathers the answers (datagrams other than the query)
// until `expect` of them came or waitMs passed; expect 0 always waits the full time.
std::vector<Reply> Query(const QueryTarget& target, int waitMs, std::size_t expect) {
    Fd fd(socket(AF_INET, SOCK_DGRAM, 0));
    const int one = 1, ttl = 32, big = 4 << 20;
    setsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // A segment of 255 cameras answers in one burst, and datagrams that do not fit in the receive
    // buffer are dropped silently. The FORCE form may exceed the system limit on buffer size,
    // given the network admin capability.
    setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big);
    // Multicast leaves with a TTL of 1 by default. The group case of the first test reads the TTL
    // back from the record and expects this 32.
    setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    // On Linux the bound source address also selects the outgoing interface for multicast and
    // limited broadcast. SimTwoNics depends on this to query one segment at a time.
    if (!target.bindIp.empty()) {
        sockaddr_in local = Addr(target.bindIp, target.bindPort);
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // so do not compile in a function that returns one.
        EXPECT_EQ(0, bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local))
            << "bind " << target.bindIp;
    }
    sockaddr_in to = Addr(target.dest, 80);
    EXPECT_EQ(static_cast<ssize_t>(kQuery.size()),
              sendto(fd.get(), kQuery.data(), kQuery.size(), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to))
        << "sendto " << target.dest;
    std::vector<Reply> replies;
    // One deadline covers the whole gathering, so a steady flow of datagrams cannot stretch the
    // wait beyond waitMs.
    const std::int64_t deadline = NowMs() + waitMs;
    // Datagrams are counted, not distinct cameras: a camera that answers twice uses up two places
    // of expect. To prove that a camera stays quiet, pass 0, since stopping at a count could end
    // the wait before its answer.
    while (expect == 0 || replies.size() < expect) {
        const std::int64_t left = deadline - NowMs();
        // This check has to come before poll, which takes a negative timeout as a wait without
        // end.
        if (left <= 0) break;
        pollfd p{fd.get(), POLLIN, 0};
        // A timeout or an interrupting signal goes back to the top, where the deadline decides
        // whether to go on.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n =
            recvfrom(fd.get(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0) continue;
        std::string payload(buf, static_cast<std::size_t>(n));
        if (payload == kQuery) continue;  // our own broadcast, looped back
        replies.push_back({IpText(from.sin_addr), ntohs(from.sin_port), payload});
    }
    return replies;
}

// A later answer from the same address replaces the earlier one, so the size of the map is the
// number of distinct addresses, while the size of the vector is the number of datagrams.
std::map<std::string, std::string> ByIp(const std::vector<Reply>& replies) {
    std::map<std::string, std::string> out;
    for (const Reply& r : replies) out[r.ip] = r.payload;
    return out;
}

// Frames seen on a PC interface through a packet socket: who sent which discovery answer.
class FrameTap {
  public:
    // The socket belongs to the network namespace of the calling thread, and the interface name is
    // looked up there too, so construct the tap inside RunInPc. It has to exist before the query
    // is sent, as a packet socket does not see earlier frames. Failure is reported by ok(), not
    // thrown.
    explicit FrameTap(const std::string& ifname)
        : m_fd(socket(AF_PACKET, SOCK_RAW, htons(ETH_P_IP))) {
        const int big = 8 << 20;
        setsockopt(m_fd.get(), SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big);
        sockaddr_ll sll{};
        sll.sll_family = AF_PACKET;
        sll.sll_protocol = htons(ETH_P_IP);
        // An unknown name gives index 0, which bind would take as every interface. The test of
        // m_ok below therefore refuses 0 before it gets to bind.
        sll.sll_ifindex = static_cast<int>(if_nametoindex(ifname.c_str()));
        m_ok = m_fd.get() >= 0 && sll.sll_ifindex != 0 &&
               bind(m_fd.get(), reinterpret_cast<sockaddr*>(&sll), sizeof sll) == 0;
    }
    bool ok() const { return m_ok; }

    // Source MAC of each UDP frame from port 80 carrying a discovery answer, by IPv4 source.
    std::map<std::string, std::string> AnswerMacs() {
        std::map<std::string, std::string> macs;
        for (;;) {
            std::uint8_t frame[2048];
            // Drains what is already queued and does not wait for more, so call it once Query has
            // gathered the answers. Frames read here are gone; a second call reports just those
            // that came later.
            const ssize_t n = recv(m_fd.get(), frame, sizeof frame, MSG_DONTWAIT);
            if (n <= 0) break;
            Take(std::span<const std::uint8_t>(frame, static_cast<std::size_t>(n)), &macs);
        }
        return macs;
    }

  private:
    // Parses a raw Ethernet frame by fixed offsets and leaves the map alone unless all the checks
    // pass. If several answers come from one address, the MAC of the last one stays.
    static void Take(std::span<const std::uint8_t> f, std::map<std::string, std::string>* macs) {
        // 14 bytes of Ethernet header, at least 20 of IPv4 and 8 of UDP make 42; below that the
        // fixed indexes further down could run past the end.
        if (f.size() < 14 + 20 + 8) return;
        if (f[12] != 0x08 || f[13] != 0x00) return;
        // The low half of the first IPv4 byte counts 32-bit words: 0x45 gives 5 * 4 = 20 bytes,
        // 0x46 gives 24 because of options.
        const std::size_t ihl = static_cast<std::size_t>(f[14] & 0x0f) * 4;
        // Offset 23 is the protocol byte, 14 + 9, and 17 is UDP. The size is tested again because
        // options move the UDP header: with ihl 24 the frame needs 46 bytes, not 42.
        if (ihl < 20 || f[23] != 17 || f.size() < 14 + ihl + 8) return;
        const std::size_t udp = 14 + ihl;
        // The source port is in network order, so bytes 0x00 0x50 give 80. A group query sent by
        // the PC from port 80 passes here as well; the prefix test below rejects it, since the
        // query has CR LF where an answer has an equals sign.
        if (((f[udp] << 8) | f[udp + 1]) != 80) return;
        // Runs to the end of the frame, so it may include padding that Ethernet adds to short
        // frames. That does no harm while just the start is examined. The size check above keeps
        // the subtraction from wrapping.
        const std::string payload(reinterpret_cast<const char*>(f.data() + udp + 8),
                                  f.size() - udp - 8);
        if (payload.rfind("system.id=", 0) != 0) return;
        // Sized exactly: 17 characters of MAC and 15 of address, plus a terminator for both.
        char mac[18], ip[16];
        // Bytes 6 to 11 are the source MAC; the destination comes first. Lower-case hex matches
        // the form in which the tests write their MACs.
        std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", f[6], f[7], f[8], f[9],
                      f[10], f[11]);
        // The IPv4 source address is at 12 in its header, hence 14 + 12 = 26 in the frame.
        std::snprintf(ip, sizeof ip, "%u.%u.%u.%u", f[26], f[27], f[28], f[29]);
        (*macs)[ip] = mac;
    }

    Fd m_fd;
    bool m_ok = false;
};

// Standard Base64 with padding. Three bytes become four characters: "adm" is 0x61646d, which
// splits into 24, 22, 17 and 45, giving "YWRt". Empty input gives an empty string.
std::string Base64(const std::string& in) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size rather than i < size - 2, because the unsigned subtraction would
    // wrap for inputs shorter than two bytes.
    for (; i + 2 < in.size(); i += 3) {
        // The casts to unsigned char stop a byte above 0x7f from being sign-extended and spilling
        // ones into the upper bits.
        const unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                           (static_cast<unsigned char>(in[i + 1]) << 8) |
                           static_cast<unsigned char>(in[i + 2]);
        out += {abc[v >> 18], abc[(v >> 12) & 63], abc[(v >> 6) & 63], abc[v & 63]};
    }
    // After the loop zero, one or two bytes remain. One byte fills two characters and takes two
    // equals signs. "admin:wrong" has 11 bytes, so it leaves two and ends in a single equals sign,
    // while "admin:secret" has 12 and needs none.
    if (i + 1 == in.size()) {
        const unsigned v = static_cast<unsigned char>(in[i]) << 16;
        out += {abc[v >> 18], abc[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        const unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                           (static_cast<unsigned char>(in[i + 1]) << 8);
        out += {abc[v >> 18], abc[(v >> 12) & 63], abc[(v >> 6) & 63], '='};
    }
    return out;
}

// The two request forms the program sends.
std::string ParamRequest(const std::string& ip, const std::string& param,
                         const std::string& password) {
    // The parameter goes in as given, without percent-encoding, so brackets as in
    // network.gateway(ipv4) stay raw on the wire. A bare key reads a value and key=value writes
    // it.
    return "GET /api/param?" + param + " HTTP/1.1\r\nHOST: " + ip +
           "\r\nConnection: Keep-Alive\r\nAuthorization: Basic " + Base64("admin:" + password) +
           "\r\n\r\n";
}

std::string PageRequest(const std::string& ip, const std::string& page) {
    // This form carries no Authorization header and has one more CR LF after the blank line that
    // ends the headers. The test of recorded requests compares byte for byte, so the extra line
    // end counts.
    return "GET /" + page + " HTTP/1.1\r\nHOST: " + ip + "\r\nConnection: Keep-Alive\r\n\r\n\r\n";
}

// The fields tell the outcomes apart: connected false means the connection failed; timedOut means
// the camera kept it open too long; connected without timedOut and without pieces means it closed
// and said nothing.
struct HttpResult {
    bool connected = false;
    bool timedOut = false;            // no end of the answer within the wait
    std::vector<std::string> pieces;  // what each receive returned
    std::string All() const {
        std::string all;
        for (const std::string& p : pieces) all += p;
        return all;
    }
};

// One exchange: connect, send the request, receive until the camera closes or waitMs passes.
HttpResult Http(const std::string& ip, const std::string& request, int waitMs = 5000) {
    HttpResult r;
    Fd fd(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in to = Addr(ip, 80);
    // The connection attempt is not covered by waitMs, whose clock starts after the send.
    if (connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return r;
    r.connected = true;
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the whole test process.
    send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL);
    const std::int64_t deadline = NowMs() + waitMs;
    for (;;) {
        const std::int64_t left = deadline - NowMs();
        pollfd p{fd.get(), POLLIN, 0};
        // The budget is for the whole exchange, so a camera that trickles bytes cannot renew it.
        // Pieces received before the timeout stay in the result.
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            r.timedOut = true;
            break;
        }
        char buf[4096];
        const ssize_t n = recv(fd.get(), buf, sizeof buf, 0);
        // Zero is an orderly close and a negative value an error such as a reset; both count as
        // the end of the answer, not as a timeout.
        if (n <= 0) break;
        // TCP keeps no message boundaries, so several sends may arrive as one piece. Tests can ask
        // for a minimum number of pieces but not an exact one.
        r.pieces.emplace_back(buf, static_cast<std::size_t>(n));
    }
    return r;
}

// Everything after the first blank line, which is four bytes long. An answer whose headers never
// end gives an empty body, the same as an answer without one.
std::string Body(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

std::string StatusLine(const std::string& answer) {
    // Without a line end, find returns npos and substr yields the whole text, so an empty answer
    // gives an empty status line. The close case of the fault tests expects just that.
    return answer.substr(0, answer.find("\r\n"));
}

class LanTest : public ::testing::Test {
  protected:
    // The skip and the fatal assertion return from this function alone, not from the SetUp that
    // calls it. gtest then passes over the test body, but nothing placed after StartLan in a SetUp
    // may rely on a running LAN.
    void StartLan(const std::string& tag, std::vector<std::string> lines,
                  const TestLan::Options& options = {}) {
        const std::string missing = TestLan::MissingCapability();
        if (!missing.empty()) GTEST_SKIP() << missing;
        m_lan = std::make_unique<TestLan>(TestLan::UniqueName(tag), std::move(lines), options);
        std::string error;
        ASSERT_TRUE(m_lan->Up(&error)) << error;
    }
    // Runs after a skipped setup too, when m_lan is still null and the reset does nothing.
    // Otherwise the LAN is destroyed here.
    void TearDown() override { m_lan.reset(); }

    std::unique_ptr<TestLan> m_lan;
};

// --- three cameras of three families ---------------------------------------------------------

const std::vector<std::string> kThree = {
    "model=TR-Y81 mac=02:00:00:00:00:01 ip=10.77.0.11 prefix=24 gw=10.77.0.1 dhcp=off "
    "version=1.23 password=secret",
    "model=TR-S94 mac=02:00:00:00:00:02 ip=10.77.0.12 prefix=24 gw=10.77.0.1 dhcp=on "
    "version=2.01 password=secret",
    "model=TR-T303H mac=02:00:00:00:00:03 ip=10.77.0.13 prefix=16 gw=10.77.0.254 dhcp=off "
    "rev_net=1.10 rev_sys=2.20 rev_cam=3.30 rev_lens=4.40 mode=TR-T303ZQS password=secret",
};

// The number in brackets is the prefix the camera was configured with: 24 for the first two, 16
// for the third.
const std::map<std::string, std::string> kThreeAnswers = {
    {"10.77.0.11", "system.id=TR-Y81(ipcam/24)&200 OK\r\n"},
    {"10.77.0.12", "system.id=TR-S94(ipcam/24)&200 OK\r\n"},
    {"10.77.0.13", "system.id=TR-T303H(ipcam/16)&200 OK\r\n"},
};

const std::map<std::string, std::string> kThreeMacs = {
    {"10.77.0.11", "02:00:00:00:00:01"},
    {"10.77.0.12", "02:00:00:00:00:02"},
    {"10.77.0.13", "02:00:00:00:00:03"},
};

class SimThreeCameras : public LanTest {
  protected:
    void SetUp() override { StartLan("s", kThree); }
};

TEST_F(SimThreeCameras, BroadcastAndGroupQueriesAreAnsweredFromEachCamera) {
    struct Case {
        const char* name;
        QueryTarget target;
        // Text to compare with the ttl field of the record; null leaves the TTL unchecked.
        const char* ttl;
    };
    const std::vector<Case> cases = {
        {"broadcast", {"255.255.255.255", "10.77.0.1", 0}, nullptr},
        {"group", {"239.0.255.255", "10.77.0.1", 80}, "32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Reply> replies;
        std::map<std::string, std::string> macs;
        m_lan->RunInPc([&] {
            // Opened ahead of the query so that the answers are queued on the tap while Query
            // reads the same datagrams from its own UDP socket.
            FrameTap tap("pc0");
            // A failure here leaves just the lambda. The replies then stay empty and the
            // comparisons below fail as well.
            ASSERT_TRUE(tap.ok());
            replies = Query(c.target, 3000, kThreeAnswers.size());
            macs = tap.AnswerMacs();
        });
        // Query stops at three datagrams, so a duplicate would take the place of another camera;
        // this size would still match and the map comparison below would show the gap.
        EXPECT_EQ(kThreeAnswers.size(), replies.size());
        EXPECT_EQ(kThreeAnswers, ByIp(replies));
        for (const Reply& r : replies) EXPECT_EQ(80, r.port) << r.ip;
        EXPECT_EQ(kThreeMacs, macs);

        std::set<std::string> heard;
        for (const RecordEntry& e : m_lan->RecordEntries("udp")) {
            // Both cases run on one LAN and share its record, so entries are picked by the
            // destination of the current query.
            if (e.Field("to") != c.target.dest) continue;
            heard.insert(e.Field("ip"));
            EXPECT_EQ(kQuery, e.data);
            EXPECT_EQ("11", e.Field("len"));
            EXPECT_EQ(0u, e.Field("from").rfind("10.77.0.1:", 0)) << e.Field("from");
            if (c.ttl) {
                EXPECT_EQ(c.ttl, e.Field("ttl"));
            }
        }
        EXPECT_EQ((std::set<std::string>{"10.77.0.11", "10.77.0.12", "10.77.0.13"}), heard);
    }
}

TEST_F(SimThreeCameras, HttpAnswersAndRecordedRequests) {
    struct Case {
        const char* name;
        std::string ip;
        std::string request;
        std::string status;
        std::string body;  // exact, or empty to check only that "Version:" text is in it
        // Looked for anywhere in the body; empty turns this check off.
        std::string contains;
    };
    // The order matters at the end, where the last case reads the name that the case before it
    // wrote. The HTTP status and the status inside the body are separate: an unknown key gives
    // HTTP 200 with 404 Not Found in the text.
    const std::vector<Case> cases = {
        {"version", "10.77.0.11", ParamRequest("10.77.0.11", "system.software.revision", "secret"),
         "HTTP/1.1 200 OK", "system.software.revision=1.23&200 OK\r\n", ""},
        {"gateway", "10.77.0.11", ParamRequest("10.77.0.11", "network.gateway(ipv4)", "secret"),
         "HTTP/1.1 200 OK", "network.gateway(ipv4)=10.77.0.1&200 OK\r\n", ""},
        {"dhcp off", "10.77.0.11",
         ParamRequest("10.77.0.11", "network.interface.dhcp.status", "secret"), "HTTP/1.1 200 OK",
         "network.interface.dhcp.status=off&200 OK\r\n", ""},
        {"dhcp on", "10.77.0.12",
         ParamRequest("10.77.0.12", "network.interface.dhcp.status", "secret"), "HTTP/1.1 200 OK",
         "network.interface.dhcp.status=on&200 OK\r\n", ""},
        {"wrong password", "10.77.0.11",
         ParamRequest("10.77.0.11", "system.software.revision", "wrong"),
         "HTTP/1.1 401 Unauthorized", "401 Unauthorized\r\n", ""},
        {"no credentials", "10.77.0.11", PageRequest("10.77.0.11", "api/param?system.mode"),
         "HTTP/1.1 401 Unauthorized", "401 Unauthorized\r\n", ""},
        {"version page", "10.77.0.12", PageRequest("10.77.0.12", "GetVersion.cgi"),
         "HTTP/1.1 200 OK", "", "\r\nVersion:2.01<br>\r\n"},
        {"no version page", "10.77.0.11", PageRequest("10.77.0.11", "GetVersion.cgi"),
         "HTTP/1.1 404 Not Found", "404 Not Found\r\n", ""},
        {"revision net", "10.77.0.13",
         ParamRequest("10.77.0.13", "system.software.revision(net)", "secret"), "HTTP/1.1 200 OK",
         "system.software.revision(net)=1.10&200 OK\r\n", ""},
        {"revision sys", "10.77.0.13",
         ParamRequest("10.77.0.13", "system.software.revision(sys)", "secret"), "HTTP/1.1 200 OK",
         "system.software.revision(sys)=2.20&200 OK\r\n", ""},
        {"revision cam", "10.77.0.13",
         ParamRequest("10.77.0.13", "system.software.revision(cam)", "secret"), "HTTP/1.1 200 OK",
         "system.software.revision(cam)=3.30&200 OK\r\n", ""},
        {"revision lens", "10.77.0.13",
         ParamRequest("10.77.0.13", "system.software.revision(lens)", "secret"), "HTTP/1.1 200 OK",
         "system.software.revision(lens)=4.40&200 OK\r\n", ""},
        {"mode", "10.77.0.13", ParamRequest("10.77.0.13", "system.mode", "secret"),
         "HTTP/1.1 200 OK", "system.mode=TR-T303ZQS&200 OK\r\n", ""},
        {"unknown key", "10.77.0.11", ParamRequest("10.77.0.11", "system.nothing", "secret"),
         "HTTP/1.1 200 OK", "system.nothing&404 Not Found\r\n", ""},
        {"write", "10.77.0.11", ParamRequest("10.77.0.11", "system.name=door", "secret"),
         "HTTP/1.1 200 OK", "&200 OK\r\n", ""},
        {"read back", "10.77.0.11", ParamRequest("10.77.0.11", "system.name", "secret"),
         "HTTP/1.1 200 OK", "system.name=door&200 OK\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult r = m_lan->RunInPc([&] { return Http(c.ip, c.request); });
        ASSERT_TRUE(r.connected);
        EXPECT_FALSE(r.timedOut);
        const std::string answer = r.All();
        EXPECT_EQ(c.status, StatusLine(answer));
        if (!c.body.empty()) {
            EXPECT_EQ(c.body, Body(answer));
        }
        if (!c.contains.empty()) {
            EXPECT_NE(std::string::npos, Body(answer).find(c.contains));
        }

        // The record holds the request exactly as it went over the wire.
        const std::vector<RecordEntry> http = m_lan->RecordEntries("http");
        // Fatal, because back() on an empty vector is undefined. The exchanges run one at a time,
        // so the last entry belongs to the request just made.
        ASSERT_FALSE(http.empty());
        EXPECT_EQ(c.request, http.back().data);
        EXPECT_EQ(c.ip, http.back().Field("ip"));
    }
}

TEST_F(SimThreeCameras, WritesAndRestartMoveTheCamera) {
    const std::string old = "10.77.0.11";
    // All five go to the old address: the new values take effect at the restart, which therefore
    // has to come last.
    const std::vector<std::string> writes = {
        "network.interface.dhcp.status=off", "network.interface.ip=10.77.0.50",
        "network.interface.subnetmask=255.255.255.0", "network.gateway(ipv4)=10.77.0.254",
        "network.interface.status=restart"};
    for (const std::string& w : writes) {
        SCOPED_TRACE(w);
        const HttpResult r =
            m_lan->RunInPc([&] { return Http(old, ParamRequest(old, w, "secret")); });
        EXPECT_EQ("&200 OK\r\n", Body(r.All()));
    }
    // The camera restarts once the client has closed; its answers then come from the new address.
    std::map<std::string, std::string> answers;
    std::map<std::string, std::string> macs;
    const std::int64_t deadline = NowMs() + 5000;
    // Searches again until the new address shows up, up to about five seconds. Both maps are
    // replaced in each round, so the checks below judge the final search alone, and an answer seen
    // earlier from the old address does not count.
    while (NowMs() < deadline && !answers.count("10.77.0.50")) {
        m_lan->RunInPc([&] {
            FrameTap tap("pc0");
            answers = ByIp(Query({"255.255.255.255", "10.77.0.1", 0}, 500, 3));
            macs = tap.AnswerMacs();
        });
    }
    // Indexing a missing key yields an empty string, so an absent camera shows up as a failed
    // comparison, not an exception.
    EXPECT_EQ("system.id=TR-Y81(ipcam/24)&200 OK\r\n", answers["10.77.0.50"]);
    EXPECT_FALSE(answers.count(old));
    EXPECT_EQ("02:00:00:00:00:01", macs["10.77.0.50"]);

    const std::string now = "10.77.0.50";
    const std::vector<std::pair<std::string, std::string>> reads = {
        {"network.interface.ip", "10.77.0.50"},
        {"network.interface.subnetmask", "255.255.255.0"},
        {"network.gateway(ipv4)", "10.77.0.254"},
        {"network.interface.dhcp.status", "off"},
    };
    for (const auto& read : reads) {
        const std::string& key = read.first;
        SCOPED_TRACE(key);
        const HttpResult r =
            m_lan->RunInPc([&] { return Http(now, ParamRequest(now, key, "secret")); });
        std::string expected = key;
        expected += "=" + read.second + "&200 OK\r\n";
        EXPECT_EQ(expected, Body(r.All()));
    }
    const std::vector<RecordEntry> restarts = m_lan->RecordEntries("restart");
    // Fatal because the next lines index the first entry. Exactly one restart shows that the four
    // writes before it did not trigger any.
    ASSERT_EQ(1u, restarts.size());
    EXPECT_EQ("ok", restarts[0].Field("result"));
    EXPECT_EQ("10.77.0.50", restarts[0].Field("ip"));
}

// --- faults ------------------------------------------------------------------------------------

const std::string kFaultBase = "model=TR-Y81 gw=10.77.0.1 password=secret version=1.23 ";

// Gives each special behaviour a camera and address of its own, so that one test can go through
// several of them on a single LAN without their mixing.
class SimFaults : public LanTest {
  protected:
    void SetUp() override {
        // The reply_model value is percent-encoded here and expected decoded in DiscoveryFaults:
        // %3D becomes an equals sign, %22 a quote and %0D%0A a CR LF.
        StartLan("f",
                 {
                     kFaultBase + "mac=02:00:00:00:01:01 ip=10.77.0.21 fault=silent",
                     kFaultBase + "mac=02:00:00:00:01:02 ip=10.77.0.22 fault=slow delay_ms=300",
                     kFaultBase + "mac=02:00:00:00:01:03 ip=10.77.0.23 fault=pieces "
                                  "piece_gap_ms=300",
                     kFaultBase + "mac=02:00:00:00:01:04 ip=10.77.0.24 fault=401",
                     kFaultBase + "mac=02:00:00:00:01:05 ip=10.77.0.25 fault=500",
                     kFaultBase + "mac=02:00:00:00:01:06 ip=10.77.0.26 fault=close",
                     kFaultBase + "mac=02:00:00:00:01:07 ip=10.77.0.27 fault=no-discovery",
                     kFaultBase + "mac=02:00:00:00:01:08 ip=10.77.0.28 fault=second-query",
                     kFaultBase + "mac=02:00:00:00:01:09 ip=10.77.0.29 write_status=202",
                     kFaultBase + "mac=02:00:00:00:01:0a ip=10.77.0.30 fault=trickle "
                                  "trickle_bps=100",
                     kFaultBase + "mac=02:00:00:00:01:0b ip=10.77.0.31 fault=no-stop-text",
                     kFaultBase + "mac=02:00:00:00:01:0c ip=10.77.0.32 "
                                  "reply_model=%3DHYPERLINK(%22x%22)%0D%0A",
                     kFaultBase + "mac=02:00:00:00:01:0d ip=10.77.0.33 latency_ms=300",
                 });
    }
    // The default wait must outlast the slowest answer. At 10 ms a byte, 5000 ms leaves room for
    // about 500 bytes from the trickling camera.
    HttpResult Ask(const std::string& ip, const std::string& param, int waitMs = 5000) {
        return m_lan->RunInPc([&] { return Http(ip, ParamRequest(ip, param, "secret"), waitMs); });
    }
};

TEST_F(SimFaults, SilentCameraAcceptsButNeverAnswers) {
    const HttpResult r = Ask("10.77.0.21", "system.software.revision", 1500);
    EXPECT_TRUE(r.connected);
    EXPECT_TRUE(r.timedOut);
    EXPECT_TRUE(r.pieces.empty());
    const std::vector<RecordEntry> http = m_lan->RecordEntries("http");
    // The LAN is fresh for this test, so the one request made is the one entry. It is recorded
    // although no answer follows.
    ASSERT_EQ(1u, http.size());
    EXPECT_EQ("10.77.0.21", http[0].Field("ip"));
    EXPECT_TRUE(m_lan->RecordEntries("http-answer").empty());
}

TEST_F(SimFaults, AnswersThatComeLateInPiecesOrNotAtAll) {
    struct Case {
        const char* name;
        std::string ip;
        std::string status;
        std::string body;
    };
    // The close case expects two empty strings because no byte arrives. The no-stop-text body is
    // 4096 letters without the usual &200 OK ending, so its end can be told only by the close.
    const std::vector<Case> cases = {
        {"slow", "10.77.0.22", "HTTP/1.1 200 OK", "system.software.revision=1.23&200 OK\r\n"},
        {"pieces", "10.77.0.23", "HTTP/1.1 200 OK", "system.software.revision=1.23&200 OK\r\n"},
        {"401", "10.77.0.24", "HTTP/1.1 401 Unauthorized", "401 Unauthorized\r\n"},
        {"500", "10.77.0.25", "HTTP/1.1 500 Internal Server Error",
         "500 Internal Server Error\r\n"},
        {"close", "10.77.0.26", "", ""},
        {"trickle", "10.77.0.30", "HTTP/1.1 200 OK", "system.software.revision=1.23&200 OK\r\n"},
        {"no-stop-text", "10.77.0.31", "HTTP/1.1 200 OK", std::string(4096, 'x')},
        {"latency", "10.77.0.33", "HTTP/1.1 200 OK", "system.software.revision=1.23&200 OK\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult r = Ask(c.ip, "system.software.revision");
        ASSERT_TRUE(r.connected);
        // The request asks for Keep-Alive, yet the camera has to close by itself within the wait,
        // as Http knows no other end of an answer.
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(c.status, StatusLine(r.All()));
        EXPECT_EQ(c.body, Body(r.All()));
    }
    // The pieces camera sends its headers alone first, the value later.
    const HttpResult pieces = Ask("10.77.0.23", "system.software.revision");
    // Fatal, since the first piece is examined next. The 300 ms gap makes it very likely that
    // headers and value arrive in separate receives.
    ASSERT_GE(pieces.pieces.size(), 2u);
    EXPECT_EQ(std::string::npos, pieces.pieces[0].find("&200 OK"));
    EXPECT_NE(std::string::npos, pieces.pieces[0].find("\r\n\r\n"));
    // The trickling camera sends a byte at a time, 10 ms apart.
    const HttpResult trickle = Ask("10.77.0.30", "system.software.revision");
    // Half, not all, since bytes that queue up while the reader is delayed come out in one
    // receive. An answer of 120 bytes would need at least 61 pieces.
    EXPECT_GT(trickle.pieces.size(), trickle.All().size() / 2);
    // A camera with a latency answers whole, but never before its latency has passed.
    const auto asked = std::chrono::steady_clock::now();
    const HttpResult late = Ask("10.77.0.33", "network.gateway(ipv4)");
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(300));
    EXPECT_EQ("network.gateway(ipv4)=10.77.0.1&200 OK\r\n", Body(late.All()));
}

// The setting changes the answer to a write but not its effect: the name is stored, and reading it
// back gives the usual 200 OK.
TEST_F(SimFaults, WriteAnsweredWithAccepted) {
    EXPECT_EQ("&202 Accepted\r\n", Body(Ask("10.77.0.29", "system.name=gate").All()));
    EXPECT_EQ("system.name=gate&200 OK\r\n", Body(Ask("10.77.0.29", "system.name").All()));
}

TEST_F(SimFaults, DiscoveryFaults) {
    const QueryTarget broadcast{"255.255.255.255", "10.77.0.1", 0};
    // Every camera but the two with discovery faults answers; all of them hear the query.
    std::map<std::string, std::string> first, second, third;
    // An expected count of 0 makes each query listen for its full second. Stopping at eleven
    // answers would hide a twelfth that should not have come.
    m_lan->RunInPc([&] {
        first = ByIp(Query(broadcast, 1000, 0));
        second = ByIp(Query(broadcast, 1000, 0));
        third = ByIp(Query(broadcast, 1000, 0));
    });
    EXPECT_EQ(11u, first.size());
    // The model of a discovery reply as given, control characters and all.
    EXPECT_EQ("system.id==HYPERLINK(\"x\")\r\n(ipcam/24)&200 OK\r\n", first["10.77.0.32"]);
    EXPECT_FALSE(first.count("10.77.0.27"));
    EXPECT_FALSE(first.count("10.77.0.28"));
    EXPECT_EQ(12u, second.size());
    EXPECT_EQ("system.id=TR-Y81(ipcam/24)&200 OK\r\n", second["10.77.0.28"]);
    EXPECT_FALSE(second.count("10.77.0.27"));
    EXPECT_EQ(11u, third.size());
    EXPECT_FALSE(third.count("10.77.0.28"));

    int heardByMute = 0;
    for (const RecordEntry& e : m_lan->RecordEntries("udp")) {
        if (e.Field("ip") == "10.77.0.27") ++heardByMute;
    }
    // Three queries, three entries: the mute camera does receive them, so its silence is not a
    // lost packet.
    EXPECT_EQ(3, heardByMute);
    for (const RecordEntry& e : m_lan->RecordEntries("udp-reply")) {
        EXPECT_NE("10.77.0.27", e.Field("ip"));
    }
}

// --- two interfaces ------------------------------------------------------------------------

class SimTwoNics : public LanTest {
  protected:
    // The lan field puts one camera on each segment, and the addresses differ in subnet: 10.77 on
    // the first, 10.78 on the second.
    void SetUp() override {
        TestLan::Options options;
        options.twoNics = true;
        StartLan("t",
                 {"model=TR-Y81 mac=02:00:00:00:02:01 ip=10.77.0.31 lan=1",
                  "model=TR-Y82 mac=02:00:00:00:02:02 ip=10.78.0.32 lan=2"},
                 options);
    }
};

TEST_F(SimTwoNics, EachSegmentHearsTheGroupQueryFromItsInterface) {
    std::map<std::string, std::string> one, two;
    // The two queries differ in their source address alone. Listening for the full second lets a
    // stray answer from the other segment show up in the comparison.
    m_lan->RunInPc([&] {
        one = ByIp(Query({"239.0.255.255", "10.77.0.1", 80}, 1000, 0));
        two = ByIp(Query({"239.0.255.255", "10.78.0.1", 80}, 1000, 0));
    });
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"10.77.0.31", "system.id=TR-Y81(ipcam/24)&200 OK\r\n"}}),
              one);
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"10.78.0.32", "system.id=TR-Y82(ipcam/24)&200 OK\r\n"}}),
              two);
}

// --- a full segment ------------------------------------------------------------------------

class SimFullSegment : public LanTest {
  protected:
    void SetUp() override {
        std::vector<std::string> lines;
        for (int i = 1; i <= 255; ++i) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "model=TR-Y81 mac=02:00:00:01:00:%02x ip=10.77.1.%d prefix=16", i, i);
            lines.push_back(line);
        }
        TestLan::Options options;
        // The PC needs the same prefix of 16, or the 10.77.1.x cameras would lie outside its own
        // subnet.
        options.pcIp = "10.77.0.1/16";
        StartLan("b", lines, options);
    }
};

TEST_F(SimFullSegment, AllCamerasAnswerOneBroadcast) {
    std::vector<Reply> replies;
    std::map<std::string, std::string> macs;
    m_lan->RunInPc([&] {
        FrameTap tap("pc0");
        // Ends as soon as 255 datagrams are in; the ten seconds are just the limit. The enlarged
        // receive buffers of Query and FrameTap matter most here.
        replies = Query({"255.255.255.255", "10.77.0.1", 0}, 10000, 255);
        macs = tap.AnswerMacs();
    });
    const std::map<std::string, std::string> byIp = ByIp(replies);
    // Fatal, because at() below throws for an address that is missing.
    ASSERT_EQ(255u, byIp.size());
    for (int i = 1; i <= 255; ++i) {
        const std::string ip = "10.77.1." + std::to_string(i);
        char mac[18];
        std::snprintf(mac, sizeof mac, "02:00:00:01:00:%02x", i);
        EXPECT_EQ("system.id=TR-Y81(ipcam/16)&200 OK\r\n", byIp.at(ip)) << ip;
        EXPECT_EQ(mac, macs[ip]) << ip;
    }
}

// --- the commissioning site: forty cameras set at once --------------------------------------

// The five writes of a setting, in their order, for a new address on 10.77.0.0/24.
std::vector<std::string> FiveWrites(const std::string& planned) {
    // The restart comes last because it applies the values before it. WritesPerCamera results are
    // compared with this list, so the order is checked as well as the content.
    return {"network.interface.dhcp.status=off", "network.interface.ip=" + planned,
            "network.interface.subnetmask=255.255.255.0", "network.gateway(ipv4)=10.77.0.1",
            "network.interface.status=restart"};
}

class SimSite : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = SiteLan::MissingCapability();
        if (!missing.empty()) GTEST_SKIP() << missing;
        site = std::make_unique<SiteLan>("ss");
        std::string error;
        ASSERT_TRUE(site->Up(&error)) << error;
    }

    // Passes the PC namespace itself, so it works both inside and outside RunInPc.
    std::string Pc(const std::string& command) const {
        return nt_test::RunCommand(command, site->Lan().PcNamespace()).output;
    }

    // One camera's five writes to the address it has now; the first answer that is not a
    // confirmation, or empty.
    static std::string WriteFive(const std::string& present, const std::string& planned) {
        // Stops at the first write that is not confirmed, so a camera with part of its settings is
        // not told to restart. Http opens its socket in the calling thread's namespace, so this
        // has to run inside RunInPc.
        for (const std::string& write : FiveWrites(planned)) {
            const HttpResult r = Http(present, ParamRequest(present, write, "secret"));
            if (Body(r.All()) != "&200 OK\r\n") return write + ": " + r.All();
        }
        return std::string();
    }

    // The network writes (and the restart) each camera received, by its number in the record.
    std::map<std::string, std::vector<std::string>> WritesPerCamera() const {
        std::map<std::string, std::vector<std::string>> writes;
        for (const RecordEntry& e : site->Lan().RecordEntries("http")) {
            const std::string prefix = "GET /api/param?";
            // Cuts out the text between the prefix and the protocol: "GET
            // /api/param?network.interface.status=restart HTTP/1.1" leaves
            // "network.interface.status=restart".
            const std::size_t end = e.data.find(" HTTP/1.1");
            // Reads of a parameter have the same form and would be listed too, so the test calls
            // this before it reads any MAC.
            if (e.data.rfind(prefix, 0) != 0 || end == std::string::npos) continue;
            // Keyed by camera number, because ten cameras received their writes at one and the
            // same address.
            writes[e.Field("cam")].push_back(e.data.substr(prefix.size(), end - prefix.size()));
        }
        return writes;
    }

    std::unique_ptr<SiteLan> site;
};

// The ten cameras that share 192.168.0.90 are told apart only by their MAC: each is written
// through a static neighbour entry of its own, one after the other, while the thirty others
// are written side by side. Each then leaves the shared address for its own, answers ARP there
// from its own MAC, and answers the next search from there.
TEST_F(SimSite, FortyCamerasEachMovedOnItsOwnTheSharedOnesByTheirMac) {
    // Compared again at the very end, to show that the borrowed addresses and what came with them
    // are gone.
    const std::string before = site->AddressesAndRoutes();
    // The PC reaches the factory and link-local subnets through addresses of its own there.
    const std::vector<std::string> borrowed = {"192.168.0.254/24", "192.168.1.254/24",
                                               "169.254.1.1/16"};
    for (const std::string& address : borrowed) Pc("ip addr add " + address + " dev pc0");

    // One slot for each camera, whose index starts at 1. The threads write to different elements
    // and the vector keeps its size, so no lock is needed.
    std::vector<std::string> failures(site->Cameras().size());
    site->Lan().RunInPc([&] {
        std::vector<std::thread> writers;
        for (const SiteCamera& camera : site->Cameras()) {
            if (camera.present == "192.168.0.90") continue;
            // On Linux a new thread starts in the network namespace of its creator, so these
            // connections leave from the PC too.
            writers.emplace_back([&failures, &camera] {
                failures[camera.index - 1] = WriteFive(camera.present, camera.planned);
            });
        }
        for (const SiteCamera& camera : site->Cameras()) {
            if (camera.present != "192.168.0.90") continue;
            // A neighbour table holds one MAC for an address, hence one shared camera at a time.
            // The permanent state keeps ARP replies from the other owners from changing the entry
            // halfway through the five connections.
            Pc("ip neigh replace 192.168.0.90 lladdr " + camera.mac + " dev pc0 nud permanent");
            failures[camera.index - 1] = WriteFive(camera.present, camera.planned);
        }
        // Has to happen inside the lambda: destroying a thread that is still joinable terminates
        // the process.
        for (std::thread& writer : writers) writer.join();
    });
    // A permanent entry does not expire, so without this the PC would go on sending traffic for
    // the shared address to the last camera written.
    Pc("ip neigh del 192.168.0.90 dev pc0");
    for (const std::string& address : borrowed) Pc("ip addr del " + address + " dev pc0");
    for (const SiteCamera& camera : site->Cameras())
        EXPECT_EQ(failures[camera.index - 1], "") << camera.mac;

    // Each camera restarts once its client has taken the restart's answer.
    std::vector<RecordEntry> restarts;
    // Polls for at most 100 * 50 ms, five seconds, and stops once forty restarts are recorded.
    for (int i = 0; i < 100 && restarts.size() < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        restarts = site->Lan().RecordEntries("restart");
    }
    std::map<std::string, std::string> restartedAt;
    for (const RecordEntry& e : restarts) {
        EXPECT_EQ(e.Field("result"), "ok") << e.Field("cam");
        restartedAt[e.Field("cam")] = e.Field("ip");
    }
    // The ten that shared one address, each at its own now and each written only its own.
    const std::map<std::string, std::string> sharedMoved = {
        {"1", "10.77.0.101"}, {"2", "10.77.0.102"},  {"3", "10.77.0.103"}, {"4", "10.77.0.104"},
        {"5", "10.77.0.105"}, {"6", "10.77.0.106"},  {"7", "10.77.0.107"}, {"8", "10.77.0.108"},
        {"9", "10.77.0.109"}, {"10", "10.77.0.110"},
    };
    const std::map<std::string, std::vector<std::string>> writes = WritesPerCamera();
    for (const auto& [cam, planned] : sharedMoved) {
        EXPECT_EQ(restartedAt[cam], planned) << "cam " << cam;
        // The map is const and at() throws for a missing key, so a camera without writes is
        // compared as an empty list and reported by number.
        EXPECT_EQ(writes.count(cam) ? writes.at(cam) : std::vector<std::string>{},
                  FiveWrites(planned))
            << "cam " << cam;
    }
    ASSERT_EQ(restartedAt.size(), 40u);
    for (const SiteCamera& camera : site->Cameras())
        EXPECT_EQ(restartedAt[std::to_string(camera.index)], camera.planned) << camera.mac;

    // The next search: forty answers from the planned addresses, each from its camera's MAC,
    // none from the shared address; and each camera answers ARP for its new address.
    std::vector<Reply> replies;
    std::map<std::string, std::string> macs;
    std::map<std::string, std::string> macAnswered;
    site->Lan().RunInPc([&] {
        FrameTap tap("pc0");
        ASSERT_TRUE(tap.ok());
        replies = Query({"255.255.255.255", "10.77.0.1", 0}, 5000, 40);
        macs = tap.AnswerMacs();
        // Forgets the MACs learned so far, so that the entries checked below come from ARP
        // exchanges for the planned addresses.
        Pc("ip neigh flush dev pc0");
        for (const SiteCamera& camera : site->Cameras()) {
            // The connection makes the PC resolve the planned address, and the answer states which
            // MAC the camera there holds. The two are checked separately below.
            const std::string body =
                Body(Http(camera.planned,
                          ParamRequest(camera.planned, "network.interface.mac", "secret"))
                         .All());
            macAnswered[camera.planned] = body;
        }
    });
    const std::map<std::string, std::string> byIp = ByIp(replies);
    EXPECT_EQ(byIp.size(), 40u);
    EXPECT_FALSE(byIp.count("192.168.0.90"));
    // Turned round to MAC first, because the MAC identifies a camera while the address is what is
    // being tested.
    std::map<std::string, std::string> foundByMac;
    for (const auto& [ip, mac] : macs) foundByMac[mac] = ip;
    EXPECT_EQ(site->NotAtPlan(foundByMac), std::vector<std::string>{});
    const std::string neighbours = Pc("ip neigh show dev pc0");
    for (const SiteCamera& camera : site->Cameras()) {
        EXPECT_EQ(macAnswered[camera.planned],
                  "network.interface.mac=" + camera.mac + "&200 OK\r\n");
        // Filtered by device, ip neigh leaves out the device name, so the address is followed
        // directly by lladdr. That word also ends the address, so a longer one with the same start
        // does not match.
        EXPECT_NE(neighbours.find(camera.planned + " lladdr " + camera.mac), std::string::npos)
            << camera.planned << " in\n"
            << neighbours;
    }
    // Each camera's interface holds its new address alone: none holds the one they shared.
    for (const SiteCamera& camera : site->Cameras()) {
        const std::string held =
            nt_test::RunCommand(
                "ip -4 -o addr show dev cam" + std::to_string(camera.index) + " | awk '{print $4}'",
                site->Lan().CamNamespace())
                .output;
        // The command prints one line for each IPv4 address, so equality with a single line also
        // rules out a second address left on the interface.
        EXPECT_EQ(held, camera.planned + "/24\n") << camera.mac;
    }
    EXPECT_EQ(site->AddressesAndRoutes(), before);
}

}  // namespace
