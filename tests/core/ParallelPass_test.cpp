// The final pass of a search with the real HTTP engine against camera web servers on loopback
// addresses: several cameras asked at once, and a Cancel or a Close while they are.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "camera_api/CameraApi.h"
#include "core/Search.h"
#include "res/Texts.h"
#include "support/Fakes.h"
#include "support/Frames.h"
#include "support/RecordingSink.h"
#include "support/TestRows.h"

namespace {

std::string CameraAddress(int i) {
    return "127.0.0." + std::to_string(10 + i);
}

// Camera web servers on 127.0.0.10 and up, one listener per camera address on one port, all
// served by one thread. A camera answers each parameter request with the key, "=", its value
// and "&200 OK", or, when silent, keeps the connection open without a byte. A refusing camera
// has no listener. The servers count the connections open at once and remember the most.
class LoopbackCameras {
  public:
    LoopbackCameras(int count, bool silent, const std::set<int>& refusing = {})
        : m_bSilent(silent) {
        for (int i = 0; i < count; ++i) {
            if (refusing.count(i) != 0) continue;
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = InetAddr(CameraAddress(i).c_str());
            sa.sin_port = htons(m_port);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
                ::listen(fd, 64) != 0) {
                ::close(fd);
                continue;
            }
            socklen_t len = sizeof sa;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
            m_port = ntohs(sa.sin_port);
            m_listeners[fd] = i;
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~LoopbackCameras() {
        m_stop.store(true);
        m_thread.join();
        for (const auto& [fd, camera] : m_listeners) ::close(fd);
        for (const auto& [fd, connection] : m_connections) ::close(fd);
    }

    bool Listening(int cameras) const { return static_cast<int>(m_listeners.size()) == cameras; }
    std::uint16_t Port() const { return m_port; }
    int OpenNow() {
        std::lock_guard lock(m_mutex);
        return m_nOpen;
    }
    int MostOpen() {
        std::lock_guard lock(m_mutex);
        return m_nMost;
    }
    int Accepted() {
        std::lock_guard lock(m_mutex);
        return m_nAccepted;
    }
    // The keys camera i was asked, in order.
    std::vector<std::string> KeysOf(int i) {
        std::lock_guard lock(m_mutex);
        return m_keys[i];
    }
    // Waits up to 10 s until `open` connections are open; false when they never were.
    bool WaitForOpen(int open) {
        for (int i = 0; i < 1000; ++i) {
            if (OpenNow() == open) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

  private:
    struct Connection {
        int camera = 0;
        std::string request;
        bool answered = false;
    };

    static std::string ValueOf(const std::string& key) {
        if (key == "system.software.revision") return "1.23";
        if (key == "network.gateway(ipv4)") return "127.0.0.1";
        if (key == "network.interface.dhcp.status") return "off";
        return {};
    }

    void Run() {
        while (!m_stop.load()) {
            std::vector<pollfd> fds;
            for (const auto& [fd, connection] : m_connections) fds.push_back({fd, POLLIN, 0});
            const std::size_t connections = fds.size();
            for (const auto& [fd, camera] : m_listeners) fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
            // Ends before new connections, so a client's close and its next connect are
            // counted in the order they happened.
            for (std::size_t k = 0; k < connections; ++k)
                if (fds[k].revents != 0) Serve(fds[k].fd);
            for (std::size_t k = connections; k < fds.size(); ++k)
                if (fds[k].revents != 0) Accept(fds[k].fd);
        }
    }

    void Accept(int listener) {
        for (;;) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) return;
            m_connections[fd].camera = m_listeners[listener];
            std::lock_guard lock(m_mutex);
            ++m_nAccepted;
            m_nMost = std::max(m_nMost, ++m_nOpen);
        }
    }

    void Serve(int fd) {
        Connection& c = m_connections[fd];
        char buffer[4096];
        const long n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ::close(fd);
            m_connections.erase(fd);
            std::lock_guard lock(m_mutex);
            --m_nOpen;
            return;
        }
        c.request.append(buffer, static_cast<std::size_t>(n));
        if (c.answered || c.request.find("\r\n\r\n") == std::string::npos) return;
        c.answered = true;
        const std::string prefix = "GET /api/param?";
        const std::size_t end = c.request.find(" HTTP/1.1");
        const std::string key = c.request.rfind(prefix, 0) == 0 && end != std::string::npos
                                    ? c.request.substr(prefix.size(), end - prefix.size())
                                    : std::string();
        {
            std::lock_guard lock(m_mutex);
            m_keys[c.camera].push_back(key);
        }
        if (m_bSilent) return;
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n" + key +
                                   "=" + ValueOf(key) + "&200 OK\r\n";
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
    }

    const bool m_bSilent;
    std::uint16_t m_port = 0;
    std::map<int, int> m_listeners;  // descriptor -> camera
    std::map<int, Connection> m_connections;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    int m_nOpen = 0;
    int m_nMost = 0;
    int m_nAccepted = 0;
    std::map<int, std::vector<std::string>> m_keys;
};

class ParallelPassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Index 1, as the kernel numbers its loopback: the questions are bound to the interface
        // their camera's answer came in on.
        net.Connect({{InetAddr("127.0.0.1"), 1}});
        driver.adapters = {{"lo", InetAddr("127.0.0.1")}};
        // The search runs in no time on the fake clock; its first cycle enters every camera.
        clock.onSleep = [this](long long slept) {
            if (slept == 10) EnterCameras();
        };
        request.password = "secret";
    }

    void AddCameras(int count) { cameras = count; }

    // The cameras here are servers on loopback addresses, which no real camera has: the capture
    // drops an answer from one. Their rows are entered as the capture enters a camera's, on the
    // search's own thread before its final pass.
    void EnterCameras() {
        for (int i = 0; i < cameras; ++i) {
            CAMERA_INFO& row = table.m_cameraTable[i];
            if (row.IsValid()) continue;
            SetCameraIp(row, HostOrder(InetAddr(CameraAddress(i).c_str())));
            SetCameraMac(row, {2, 0, 0, 0, 0, static_cast<std::uint8_t>(i)});
            CopyText(row.szModel, "TR-Y81");
            row.nPrefixLen = 8;
            row.dwIfIndex = 1;
            row.nValid.store(1, std::memory_order_release);
        }
    }

    CameraTable table;
    FakeNetTables net;
    NicTable nics{net};
    RecordingSink sink{LANG_ENGLISH};
    SearchRequest request;
    FakeCaptureDriver driver;
    FakeDatagramSockets sockets;
    FakeClock clock;
    // The requests to the cameras served on port: only the test's bound ends one early.
    CameraApi& ApiOn(int port) {
        m_api = std::make_unique<CameraApi>(table, sink, SystemClock(),
                                            CameraApiOptions{.httpPort = port,
                                                             .connectTimeoutMs = 60000,
                                                             .receiveTimeoutMs = 60000,
                                                             .exchangeDeadlineMs = 60000});
        return *m_api;
    }
    std::unique_ptr<CameraApi> m_api;
    int cameras = 0;
};

TEST_F(ParallelPassTest, EachCameraIsAskedItsQuestionsInOrderAndAFailingOneIsReportedAlone) {
    constexpr int kCameras = 24;
    constexpr int kRefusing = 5;
    LoopbackCameras servers(kCameras, false, {kRefusing});
    ASSERT_TRUE(servers.Listening(kCameras - 1));
    CameraApi& api = ApiOn(servers.Port());
    AddCameras(kCameras);
    SearchRun run(table, nics, sink, driver, api, clock, sockets);
    run.OnSearch(request);
    run.WaitForSearchEnd();

    EXPECT_LE(servers.MostOpen(), SearchRun::kCamerasAskedAtOnce);
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kCameras));
    for (int i = 0; i < kCameras; ++i) {
        const auto& item = items[static_cast<std::size_t>(i)];
        EXPECT_EQ(item[2], CameraAddress(i));
        if (i == kRefusing) {
            EXPECT_EQ(item[5] + item[6] + item[7], "");
            continue;
        }
        EXPECT_EQ(servers.KeysOf(i),
                  (std::vector<std::string>{"system.software.revision", "network.gateway(ipv4)",
                                            "network.interface.dhcp.status"}));
        EXPECT_EQ(item[5], "127.0.0.1");
        EXPECT_EQ(item[6], "DHCP Disable");
        EXPECT_EQ(item[7], "1.23");
    }
    // The one camera that cannot be reached: one box, for that camera, and the warning.
    const auto failures = sink.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, FailureCode::ConnectFailed);
    EXPECT_EQ(failures[0].row, kRefusing);
    EXPECT_EQ(failures[0].socketError, 10061);
    EXPECT_EQ(sink.StatusLine(),
              "There is product that failed in the Version acquisition.\r Please confirm PC's "
              "network setting and admin password.");
}

// Cancel, or the window closing, while sixteen cameras keep their questions waiting.
struct StopCase {
    const char* name;
    bool closing;
};

class StopWithSixteenInFlight : public ParallelPassTest,
                                public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopWithSixteenInFlight, EndsEveryRequestAtOnceAndSendsNothingAfter) {
    constexpr int kCameras = 40;
    LoopbackCameras servers(kCameras, true);
    ASSERT_TRUE(servers.Listening(kCameras));
    CameraApi& api = ApiOn(servers.Port());
    AddCameras(kCameras);
    SearchRun run(table, nics, sink, driver, api, clock, sockets);
    run.OnSearch(request);
    ASSERT_TRUE(servers.WaitForOpen(SearchRun::kCamerasAskedAtOnce));
    // The bound holds while they wait: no seventeenth camera is asked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(servers.OpenNow(), SearchRun::kCamerasAskedAtOnce);
    const int accepted = servers.Accepted();

    // Every request waits up to a minute for its answer; ending them is the wake's work.
    auto stopped = std::async(std::launch::async, [&] {
        if (GetParam().closing) {
            api.StopForClosing();
            run.Shutdown();
        } else {
            run.OnCancelSearch();
            run.WaitForSearchEnd();
        }
    });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(servers.WaitForOpen(0));
    EXPECT_EQ(servers.Accepted(), accepted);
    EXPECT_EQ(servers.MostOpen(), SearchRun::kCamerasAskedAtOnce);
    // A request ended by the user is no camera's failure; after a Cancel no version is missing
    // for it either (a closing window shows no status any more).
    EXPECT_TRUE(sink.Failures().empty());
    EXPECT_EQ(sink.Items().size(), static_cast<std::size_t>(kCameras));
    if (!GetParam().closing) {
        EXPECT_EQ(sink.StatusLine(), "Detected 40 products.");
    }
    EXPECT_FALSE(run.IsSearching());
}

INSTANTIATE_TEST_SUITE_P(Table, StopWithSixteenInFlight,
                         ::testing::Values(StopCase{"Cancel", false}, StopCase{"Close", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
