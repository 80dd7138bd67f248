// The Setting command against simulated cameras: the five writes go out, the camera moves to
// its new address and is found there; an address held by another device stops it before any
// write; a camera that never comes back is warned about.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "camera_api/CameraApi.h"
#include "core/CoreSession.h"
#include "core/NetworkSetting.h"
#include "core/SettingRun.h"
#include "res/Messages.h"
#include "res/Texts.h"
#include "support/FakeClock.h"
#include "support/LanSearch.h"
#include "support/RecordingSink.h"
#include "support/TestLan.h"
#include "support/TestRows.h"

namespace {

constexpr const char* kCamera =
    "model=TR-Y81 mac=02:00:00:00:00:21 ip=10.77.0.21 gw=10.77.0.1 dhcp=on version=1.23 "
    "password=secret";
// A printer: it answers ARP for its address and nothing else.
constexpr const char* kPrinterAt77 =
    "model=printer mac=02:00:00:00:00:99 ip=10.77.0.77 fault=no-discovery,no-http";

class SettingOnLan : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = TestLan::MissingCapability();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }

    void Up(std::vector<std::string> lines) {
        lan = std::make_unique<TestLan>(TestLan::UniqueName("set"), std::move(lines));
        std::string error;
        ASSERT_TRUE(lan->Up(&error)) << error;
    }

    static SettingRequest Request(std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway,
                                  const std::string& password) {
        SettingRequest request;
        request.row = 0;
        request.address = ip;
        request.mask = mask;
        request.gateway = gateway;
        request.password = password;
        return request;
    }

    // A search, then (when asked) the Setting command on the first line, in the PC namespace.
    void SearchThenSet(bool set, std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway,
                       int returnWaitMs = kCameraReturnWaitMs) {
        lan->RunInPc([&] {
            CoreTiming timing = LanTiming();
            timing.cameraReturnWaitMs = returnWaitMs;
            CoreSession core(table, sink, MachineServices(), timing);
            SearchWithRealStack(core, "secret");
            if (set) outcome = core.Setting(Request(ip, mask, gateway, "secret"));
        });
    }

    std::vector<std::string> Writes() {
        std::vector<std::string> writes;
        for (const auto& e : lan->RecordEntries("http"))
            if (e.data.find("?network.") != std::string::npos &&
                e.data.find('=') < e.data.find(" HTTP"))
                writes.push_back(e.data);
        return writes;
    }

    static std::string WriteRequest(const std::string& parameter) {
        return "GET /api/param?" + parameter +
               " HTTP/1.1\r\nHOST: 10.77.0.21\r\nConnection: Keep-Alive\r\nAuthorization: Basic "
               "YWRtaW46c2VjcmV0\r\n\r\n";  // admin:secret
    }

    std::unique_ptr<TestLan> lan;
    CameraTable table;
    RecordingSink sink;
    std::optional<SettingOutcome> outcome;
};

TEST_F(SettingOnLan, AConfirmedSettingMovesTheCameraAndTheListFollows) {
    Up({kCamera});
    sink.AnswerNextQuestion(true);  // the confirmation
    SearchThenSet(true, 0x0A4D0032 /* 10.77.0.50 */, 0xFFFF0000 /* 255.255.0.0 */,
                  0x0A4D0001 /* 10.77.0.1 */);
    EXPECT_EQ(outcome, SettingOutcome::Verified);
    const auto questions = sink.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(QuestionText(questions[0], LANG_ENGLISH),
              "Setup of the selected camera is changed.\r\r\tIP Address: 10.77.0.50\r\t"
              "Subnet Mask: 255.255.0.0\r\tDefault Gateway: 10.77.0.1\r\tIP Setting: DHCP "
              "Disable");
    EXPECT_TRUE(sink.Failures().empty());
    EXPECT_EQ(Writes().size(), 5u);
    EXPECT_EQ(sink.StatusLine(), "The camera answers at 10.77.0.50.");
    EXPECT_EQ(sink.Items()[0],
              (std::vector<std::string>{"001", "TR-Y81", "10.77.0.50", "255.255.0.0",
                                        "02-00-00-00-00-21", "10.77.0.1", "DHCP Disable", "1.23"}));
    // A new search finds the camera at its new address, with its new settings.
    SearchThenSet(false, 0, 0, 0);
    ASSERT_EQ(sink.Items().size(), 1u);
    EXPECT_EQ(sink.Items()[0],
              (std::vector<std::string>{"001", "TR-Y81", "10.77.0.50", "255.255.0.0",
                                        "02-00-00-00-00-21", "10.77.0.1", "DHCP Disable", "1.23"}));
}

TEST_F(SettingOnLan, AWrongPasswordStopsAfterTheFirstWrite) {
    Up({kCamera});
    SearchThenSet(false, 0, 0, 0);
    sink.AnswerNextQuestion(true);
    lan->RunInPc([&] {
        CoreSession core(table, sink, MachineServices());
        outcome = core.Setting(Request(0x0A4D0032, 0xFFFFFF00, 0, "wrong"));
    });
    EXPECT_EQ(outcome, SettingOutcome::WriteRefused);
    EXPECT_EQ(sink.Questions().size(), 1u);
    const auto failures = sink.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, FailureCode::SettingRefusedPassword);
    EXPECT_EQ(sink.FailureTexts()[0], "Failed in the Setting.\r Please confirm admin password.");
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    // The write carried the request's password: admin:wrong.
    EXPECT_NE(writes[0].find("\r\nAuthorization: Basic YWRtaW46d3Jvbmc=\r\n"), std::string::npos)
        << writes[0];
    EXPECT_EQ(sink.Items()[0][2], "10.77.0.21");  // the row keeps its address
}

TEST_F(SettingOnLan, AnAddressHeldByAnotherDeviceStopsTheSettingBeforeAnyWrite) {
    Up({kCamera, kPrinterAt77});
    sink.AnswerNextQuestion(true);
    SearchThenSet(true, 0x0A4D004D /* 10.77.0.77 */, 0xFFFFFF00, 0x0A4D0001);
    EXPECT_EQ(outcome, SettingOutcome::AddressInUse);
    EXPECT_EQ(sink.Questions().size(), 1u);
    const auto failures = sink.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].mac, "02-00-00-00-00-99");
    EXPECT_EQ(sink.FailureTexts()[0],
              "IP Address 10.77.0.77 is already used by the device 02-00-00-00-00-99. Nothing "
              "was written to the camera.");
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(lan->RecordEntries("restart").empty());
    EXPECT_EQ(sink.Items()[0][2], "10.77.0.21");
}

// The setting on its worker, as the window runs it: byte-exact writes with their pauses, a
// status line that moves while the caller is free, and the camera found on another subnet.
TEST_F(SettingOnLan, TheCameraIsVerifiedAtItsNewAddressOnAnotherSubnet) {
    Up({kCamera});
    sink.AnswerNextQuestion(true);
    FakeClock pauses{FakeClock::Time::Real};  // sleeps for real, remembers every pause
    std::vector<std::string> statusSeen;
    SettingOutcome ended = SettingOutcome::Abandoned;
    lan->RunInPc([&] {
        CoreSession core(table, sink, MachineServices(), LanTiming());
        SearchWithRealStack(core, "secret");
        const SettingRequest request =
            Request(0x0A3D004D /* 10.61.0.77 */, 0xFFFFFF00, 0x0A3D0001 /* 10.61.0.1 */, "secret");
        // The setting's parts on their own, so that its pauses are told apart from the search's.
        // The interfaces as the search took them: all of the PC's.
        NicTable nics(SystemNetTables());
        nics.RefreshNicTable();
        const auto plan = PrepareNetworkSetting(table, sink, nics, request).plan;
        ASSERT_TRUE(plan);
        CameraApi api(table, sink, pauses,
                      CameraApiOptions{.connectTimeoutMs = LanTiming().connectTimeoutMs,
                                       .receiveTimeoutMs = LanTiming().receiveTimeoutMs});
        api.SetPassword(request.password);
        SettingRun run(table, sink, SystemArpNetwork(), SystemClock());
        run.Start(*plan, CameraWriter(api, plan->row));
        // This thread stays free and sees the status line move while the setting runs.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (run.IsRunning() && std::chrono::steady_clock::now() < giveUp) {
            const std::string status = sink.StatusLine();
            if (statusSeen.empty() || statusSeen.back() != status) statusSeen.push_back(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        run.Join();
        ended = run.LastOutcome();
    });
    EXPECT_EQ(ended, SettingOutcome::Verified);
    EXPECT_EQ(Writes(), (std::vector<std::string>{
                            WriteRequest("network.interface.dhcp.status=off"),
                            WriteRequest("network.interface.ip=10.61.0.77"),
                            WriteRequest("network.interface.subnetmask=255.255.255.0"),
                            WriteRequest("network.gateway(ipv4)=10.61.0.1"),
                            WriteRequest("network.interface.status=restart"),
                        }));
    EXPECT_EQ(pauses.Sleeps(), std::vector<int>(10, 350));  // before and after each write
    const auto restarts = lan->RecordEntries("restart");
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0].Field("ip"), "10.61.0.77");
    // This thread, free while the writes ran, saw the line move through them.
    const std::set<std::string> seen(statusSeen.begin(), statusSeen.end());
    for (const char* expected : {"Setting 2 of 5 ...", "Setting 5 of 5 ..."})
        EXPECT_TRUE(seen.count(expected)) << expected;
    // The wait may last less than one look at the line (the camera is back within the pause
    // after the restart), so its order is read from what the sink was told.
    std::vector<std::string> reported;
    for (const CoreStatus& status : sink.Statuses())
        reported.push_back(StatusText(status, LANG_ENGLISH));
    const std::vector<std::string> tail = {"Setting 5 of 5 ...",
                                           "Waiting for the camera at 10.61.0.77 ...",
                                           "The camera answers at 10.61.0.77."};
    ASSERT_GE(reported.size(), tail.size());
    EXPECT_EQ(
        std::vector<std::string>(reported.end() - static_cast<long>(tail.size()), reported.end()),
        tail);
    EXPECT_EQ(sink.StatusLine(), "The camera answers at 10.61.0.77.");
    EXPECT_EQ(sink.Items()[0][2], "10.61.0.77");
    EXPECT_EQ(sink.Questions().size(), 1u);  // the confirmation alone
    EXPECT_TRUE(sink.Failures().empty());
}

TEST_F(SettingOnLan, ACameraThatNeverComesBackIsWarnedAboutAfterTheWait) {
    Up({std::string(kCamera) + " fault=never-back"});
    sink.AnswerNextQuestion(true);
    const auto start = std::chrono::steady_clock::now();
    SearchThenSet(true, 0x0A4D004D /* 10.77.0.77 */, 0xFFFFFF00, 0x0A4D0001, 3000);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Writes().size(), 5u);
    const auto restarts = lan->RecordEntries("restart");
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0].Field("result"), "gone");
    EXPECT_EQ(outcome, SettingOutcome::NotBack);
    EXPECT_EQ(sink.Questions().size(), 1u);
    const auto boxes = sink.FailureTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "The camera did not answer at 10.77.0.77 within 3 s. Check the mask and the "
              "gateway.");
    EXPECT_GE(took, std::chrono::seconds(3));     // the box came after the wait
    EXPECT_EQ(sink.Items()[0][2], "10.77.0.77");  // the writes were confirmed all the same
}

// Another device answers for the camera's own address too: a check would have stopped the
// setting, so getting all five writes through shows that none ran.
TEST_F(SettingOnLan, TheCamerasOwnAddressSkipsTheCheck) {
    Up({kCamera, "model=printer mac=02:00:00:00:00:98 ip=10.77.0.21 fault=no-discovery,no-http"});
    sink.AnswerNextQuestion(true);
    SearchThenSet(true, 0x0A4D0015 /* 10.77.0.21 */, 0xFFFF0000, 0x0A4D0001);
    EXPECT_EQ(outcome, SettingOutcome::Verified);
    EXPECT_EQ(sink.Questions().size(), 1u);
    EXPECT_TRUE(sink.Failures().empty());
    EXPECT_EQ(Writes().size(), 5u);
    EXPECT_EQ(sink.StatusLine(), "The camera answers at 10.77.0.21.");
    EXPECT_EQ(sink.Items()[0][3], "255.255.0.0");
}

}  // namespace
