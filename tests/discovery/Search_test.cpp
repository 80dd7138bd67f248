#include "discovery/Search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/DebugLog.h"
#include "res/Texts.h"
#include "result_list/ListText.h"
#include "support/FakeUi.h"
#include "support/Fakes.h"
#include "support/Frames.h"

namespace {

std::mutex g_linesMutex;
std::vector<std::string> g_lines;
void Collect(const std::string& line) {
    std::lock_guard lock(g_linesMutex);
    g_lines.push_back(line);
}

std::array<std::uint8_t, 4> CameraIp(int i) {
    return {10, 77, 0, std::uint8_t(10 + i)};
}
std::array<std::uint8_t, 6> CameraMac(int i) {
    return {2, 0, 0, 0, 0, std::uint8_t(i)};
}

class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        net.Connect({{InetAddr("10.77.0.1"), 2}, {InetAddr("10.78.0.1"), 3}});
        driver.adapters = {{"pc0", InetAddr("10.77.0.1")}, {"pc1", InetAddr("10.78.0.1")}};
        {
            std::lock_guard lock(g_linesMutex);
            g_lines.clear();
        }
        SetDebugSinkForTest(Collect);
        // The fake clock runs the search in no time; the capture thread reads in real time, so
        // the first cycle waits until it has entered the cameras pushed so far.
        clock.onSleep = [this](long long slept) {
            if (slept == 10) WaitForRows(expectedRows);
            if (atSleep) atSleep(slept);
        };
    }

    void WaitForRows(int rows) {
        for (int i = 0; i < 1000; ++i) {
            int valid = 0;
            for (const auto& row : table.m_cameraTable) valid += row.IsValid() ? 1 : 0;
            if (valid >= rows) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void TearDown() override { SetDebugSinkForTest(nullptr); }

    void AddCamera(int i, const std::string& model, int slot = 0) {
        ++expectedRows;
        driver.Push(slot, UdpFrame(CameraMac(i), CameraIp(i), Reply(model, "24")));
    }

    // Runs one whole search on this thread's clock and waits for its end.
    void RunSearch(int lang = LANG_ENGLISH) {
        SearchRun run(table, nics, ui, driver, queries, clock, lang, sockets);
        clock.ResetSlept();
        search = &run;
        run.OnSearch();
        run.WaitForSearchEnd();
        queriesSent = run.QueriesSent();
        search = nullptr;
    }

    std::vector<std::string> SendLines() {
        std::lock_guard lock(g_linesMutex);
        std::vector<std::string> out;
        for (const auto& l : g_lines)
            if (l.find("sendto") != std::string::npos) out.push_back(l);
        return out;
    }

    CameraTable table;
    FakeNetTables net;
    NicTable nics{net};
    FakeUi ui;
    FakeCaptureDriver driver;
    FakeDatagramSockets sockets;
    FakeDetailQueries queries;
    FakeClock clock;
    SearchRun* search = nullptr;
    int queriesSent = 0;
    int expectedRows = 0;
    std::function<void(long long)> atSleep;
};

TEST_F(SearchTest, WithoutAConnectedInterfaceTheBroadcastStillGoesOutAndTheStatusSaysWhy) {
    net.Connect({});
    for (const int lang : {LANG_ENGLISH, LANG_JAPANESE}) {
        RunSearch(lang);
        EXPECT_EQ(queriesSent, 3);
        EXPECT_TRUE(SendLines().empty()) << "no interface socket, so no per-slot line";
        EXPECT_EQ(sockets.OpenCount(), 0u);
        EXPECT_TRUE(driver.opened.empty());
        EXPECT_EQ(ui.ControlText(IDC_STATUS), Text(TXT_NO_INTERFACE, lang));
        EXPECT_TRUE(ui.IsEnabled(IDC_SEARCH));
    }
    const auto calls = sockets.Calls();
    const auto sends = std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
        return c.rfind("send ", 0) == 0 && c.find(" 255.255.255.255:80 ") != std::string::npos;
    });
    EXPECT_EQ(sends, 6) << "three rounds of each search on the broadcast socket";
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(),
                             [](const std::string& c) { return c.rfind("bind", 0) == 0; }));
}

TEST_F(SearchTest, AnEmptySearchSendsThreeRoundsAndEndsAfterAboutThreeSeconds) {
    RunSearch();
    EXPECT_EQ(queriesSent, 3);
    // Queries just past 1 s apart, the end just past 1 s after the third, in 10 ms cycles.
    EXPECT_GT(clock.Slept(), 3000);
    EXPECT_LT(clock.Slept(), 3100);
    // Only the first round writes debug lines, one per interface of the search.
    const auto lines = SendLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("nicNum:0, sendto:", 0), 0u);
    EXPECT_EQ(lines[1].rfind("nicNum:1, sendto:", 0), 0u);
    EXPECT_EQ(ui.ListItemCount(), 0);
    EXPECT_EQ(ui.ControlText(IDC_STATUS), "");
    EXPECT_TRUE(ui.IsEnabled(IDC_SEARCH));
    EXPECT_FALSE(ui.IsEnabled(IDC_CANCEL_SEARCH));
    EXPECT_TRUE(ui.IsEnabled(IDC_LIST));
    EXPECT_EQ(table.m_nCameraCount, 0);
}

// What goes on the wire: one unbound broadcast socket, and one socket per interface of the
// search, bound to its address and port 80, TTL 32, member of the group 239.0.255.254; three
// rounds of the 11-byte query; every membership left and every socket closed at the end.
TEST_F(SearchTest, EachInterfaceGetsItsOwnSocketAndTheThreeRoundsOfTheQuery) {
    RunSearch();
    const std::string query = "system.id\r\n";
    const std::vector<std::string> broadcast = {"open",
                                                "nonblocking",
                                                "broadcast",
                                                "send 255.255.255.255:80 " + query,
                                                "send 255.255.255.255:80 " + query,
                                                "send 255.255.255.255:80 " + query,
                                                "close"};
    auto perInterface = [&](const std::string& ip) {
        return std::vector<std::string>{"open",
                                        "nonblocking",
                                        "ttl 32",
                                        "bind " + ip + ":80",
                                        "join 239.0.255.254 on " + ip,
                                        "send 239.0.255.255:80 " + query,
                                        "send 239.0.255.255:80 " + query,
                                        "send 239.0.255.255:80 " + query,
                                        "leave 239.0.255.254 on " + ip,
                                        "close"};
    };
    EXPECT_EQ(sockets.CallsOf(3), broadcast);
    EXPECT_EQ(sockets.CallsOf(4), perInterface("10.77.0.1"));
    EXPECT_EQ(sockets.CallsOf(5), perInterface("10.78.0.1"));
    EXPECT_TRUE(sockets.CallsOf(6).empty()) << "a socket for an interface the search did not take";
    EXPECT_EQ(sockets.OpenCount(), 0u);
    EXPECT_GT(sockets.Receives(), 3 * 100) << "each socket is drained once per 10 ms cycle";

    const auto lines = SendLines();
    EXPECT_EQ(lines, (std::vector<std::string>{"nicNum:0, sendto:11\n", "nicNum:1, sendto:11\n"}));
}

TEST_F(SearchTest, TheMinuteWrapNeitherStretchesNorShortensTheSearch) {
    FakeClock early(0), late(59500);
    long long slept[2] = {-1, -2};  // differ unless both searches ran and took as long
    int index = 0;
    for (FakeClock* c : {&early, &late}) {
        SearchRun run(table, nics, ui, driver, queries, *c, LANG_ENGLISH, sockets);
        run.OnSearch();
        run.WaitForSearchEnd();
        EXPECT_EQ(run.QueriesSent(), 3);
        slept[index++] = c->Slept();
    }
    EXPECT_EQ(slept[0], slept[1]);
}

TEST_F(SearchTest, CancelInTheFirstSecondSendsNoSecondQuery) {
    atSleep = [this](long long slept) {
        if (slept == 300 && search != nullptr) search->OnCancelSearch();
    };
    AddCamera(1, "TR-Y81");
    ui.SetText(IDC_PASSWORD, "secret");
    RunSearch();
    EXPECT_EQ(queriesSent, 1);
    EXPECT_LT(clock.Slept(), 320);
    // A cancelled search asks nothing but still shows what it found and the count.
    EXPECT_TRUE(queries.asked.empty());
    EXPECT_EQ(ui.ListItemCount(), 1);
    EXPECT_EQ(ui.ControlText(IDC_STATUS), "Detected 1 product.");
}

struct CountCase {
    int cameras;
    int lang;
    const char* status;
};

class SearchCount : public SearchTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SearchCount, ListsTheCamerasOnceAndShowsTheCount) {
    const CountCase& c = GetParam();
    for (int i = 0; i < c.cameras; ++i) AddCamera(i, "TR-Y81", i % 2);
    // Later answers of the same cameras arrive during the search.
    atSleep = [this, c](long long slept) {
        if (slept == 1500)
            for (int i = 0; i < c.cameras; ++i)
                driver.Push(0, UdpFrame(CameraMac(i), CameraIp(i), Reply("TR-Y81", "24")));
        if (slept == 1510) WaitForRows(c.cameras);
    };
    RunSearch(c.lang);
    EXPECT_EQ(ui.ListItemCount(), c.cameras);
    EXPECT_EQ(table.m_nCameraCount, c.cameras);
    EXPECT_EQ(ui.ControlText(IDC_STATUS), c.status);
    if (c.cameras > 0) {
        const auto items = ui.Items();
        EXPECT_EQ(items[0],
                  (std::vector<std::string>{"001", "TR-Y81", "10.77.0.10", "255.255.255.0",
                                            "02-00-00-00-00-00", "", "", ""}));
        EXPECT_EQ(items.back()[0], NumberText(c.cameras - 1));
    }
    // No password: nothing is asked and no static entry is written.
    EXPECT_TRUE(queries.asked.empty());
    EXPECT_TRUE(std::none_of(net.calls.begin(), net.calls.end(),
                             [](const std::string& s) { return s.rfind("add", 0) == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Counts, SearchCount,
                         ::testing::Values(CountCase{1, LANG_ENGLISH, "Detected 1 product."},
                                           CountCase{3, LANG_ENGLISH, "Detected 3 products."},
                                           CountCase{2, LANG_JAPANESE, "2台の機器を検出しました。"},
                                           CountCase{0, LANG_JAPANESE, ""}));

TEST_F(SearchTest, WithAPasswordTheFinalPassAsksEachCameraInOrder) {
    AddCamera(0, "TR-Y81");  // answers everything
    AddCamera(1, "TR-A5");   // gives no version, which is not reported for it
    AddCamera(2, "TR-S94");  // gives no version, which is reported
    ui.SetText(IDC_PASSWORD, "secret");
    queries.version = [this](int row) {
        if (row != 0) return false;
        CopyText(table.m_cameraTable[row].szVersion, "1.23");
        return true;
    };
    queries.gateway = [this](int row) {
        CopyText(table.m_cameraTable[row].szGateway, "10.77.0.1");
        return true;
    };
    queries.dhcp = [this](int row) {
        CopyText(table.m_cameraTable[row].szDhcp, "DHCP Disable");
        return true;
    };
    RunSearch();
    EXPECT_EQ(queries.asked, (std::vector<std::string>{"version 0", "gateway 0", "dhcp 0",
                                                       "version 1", "version 2"}));
    const auto items = ui.Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0][5], "10.77.0.1");
    EXPECT_EQ(items[0][6], "DHCP Disable");
    EXPECT_EQ(items[0][7], "1.23");
    EXPECT_EQ(ui.ControlText(IDC_STATUS), Text(TXT_VERSION_FAILED, LANG_ENGLISH));
    // Each camera got its static entry on the interface it answered on, flushed first; the
    // search's other interface was flushed once at the start and never touched again.
    EXPECT_EQ(std::count(net.calls.begin(), net.calls.end(), "add 2"), 3);
    EXPECT_EQ(std::count(net.calls.begin(), net.calls.end(), "flush 2"), 4);
    EXPECT_EQ(std::count(net.calls.begin(), net.calls.end(), "add 3"), 0);
    EXPECT_EQ(std::count(net.calls.begin(), net.calls.end(), "flush 3"), 1);
}

TEST_F(SearchTest, AnArpCacheThatMapsTheAddressElsewhereTurnsTheAnswersIntoDashes) {
    AddCamera(0, "TR-Y81");
    AddCamera(1, "TR-A5");
    ui.SetText(IDC_PASSWORD, "secret");
    queries.version = [this](int row) {
        CopyText(table.m_cameraTable[row].szVersion, "1.23");
        if (row == 0) {
            // Something else answers for the first camera's address meanwhile.
            IpNetRow other;
            other.dwIndex = 2;
            other.dwPhysAddrLen = 6;
            const std::uint8_t mac[6] = {2, 0, 0, 0, 0, 0x99};
            std::memcpy(other.bPhysAddr, mac, 6);
            other.dwAddr = InetAddr("10.77.0.10");
            net.CreateIpNetEntry(other);
        }
        return true;
    };
    queries.gateway = [this](int row) {
        CopyText(table.m_cameraTable[row].szGateway, "10.77.0.1");
        return true;
    };
    RunSearch();
    const auto items = ui.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0][5], "-");
    EXPECT_EQ(items[0][6], "");  // never known, so not replaced
    EXPECT_EQ(items[0][7], "-");
    EXPECT_EQ(items[1][5], "10.77.0.1");
    EXPECT_EQ(items[1][7], "1.23");
    EXPECT_STREQ(table.m_cameraTable[0].szVersion, "-");
    EXPECT_EQ(ui.ControlText(IDC_STATUS), "Detected 2 products.");
}

TEST_F(SearchTest, ASecondSearchClearsTheTableAndFindsTheCamerasAgain) {
    AddCamera(0, "TR-Y81");
    RunSearch();
    ASSERT_EQ(ui.ListItemCount(), 1);
    expectedRows = 0;
    AddCamera(5, "TR-S94");
    RunSearch();
    const auto items = ui.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0][1], "TR-S94");
    EXPECT_FALSE(table.m_cameraTable[1].IsValid());
}

}  // namespace

namespace {

TEST_F(SearchTest, ClosingDuringASearchCancelsItAndWaitsForBothThreads) {
    AddCamera(0, "TR-Y81");
    std::atomic<bool> slow{true};
    atSleep = [&slow](long long) {
        if (slow.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    SearchRun run(table, nics, ui, driver, queries, clock, LANG_ENGLISH, sockets);
    run.OnSearch();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    run.Shutdown();
    EXPECT_FALSE(run.IsSearching());
    EXPECT_LT(run.QueriesSent(), 3);
    EXPECT_FALSE(run.m_capture.m_bCapturing.load());
    EXPECT_FALSE(driver.IsOpen(0));
    EXPECT_FALSE(driver.IsOpen(1));
}

}  // namespace
