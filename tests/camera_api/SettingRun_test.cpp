// The setting after its confirmation: the conflict probe, the writes with their progress, the
// row update and the wait for the camera, over a fake ARP segment and a recording writer; and
// the worker that runs it beside the window.
#include "camera_api/SettingRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "camera_api/NetworkSetting.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "support/CameraRows.h"
#include "support/FakeArp.h"
#include "support/FakeUi.h"
#include "support/Fakes.h"

namespace {

constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

constexpr MacAddress kOwn = {0x02, 0x50, 0x43, 0x00, 0x00, 0x01};
constexpr MacAddress kCamera = {0x02, 0x00, 0x00, 0x00, 0x00, 0x21};
constexpr MacAddress kPrinter = {0x02, 0x00, 0x00, 0x00, 0x00, 0x99};
constexpr std::uint32_t kCurrent = Ip(10, 77, 0, 21);
constexpr std::uint32_t kNew = Ip(10, 61, 0, 77);
constexpr std::uint32_t kPcAddress = Ip(10, 77, 0, 1);

// What happened, in order: "probe 10.61.0.77" and "write network...".
class EventLog {
  public:
    void Add(std::string event) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<std::string> Writes() {
        std::vector<std::string> writes;
        for (const auto& e : Events())
            if (e.rfind("write ", 0) == 0) writes.push_back(e.substr(6));
        return writes;
    }
    int ProbesBeforeFirstWrite() {
        int probes = 0;
        for (const auto& e : Events()) {
            if (e.rfind("write ", 0) == 0) break;
            if (e.rfind("probe ", 0) == 0) ++probes;
        }
        return probes;
    }

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

class SequenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CAMERA_INFO& row = PutCamera(table, 0, "TR-Y81", "10.77.0.21", "02-00-00-00-00-21");
        CopyText(row.szGateway, "10.77.0.1");
        CopyText(row.szDhcp, "DHCP Enable");
        ui.ListInsertItem(0, "001");
        ui.SetText(IDC_STATUS, "Detected 1 product.");
        plan.row = 0;
        plan.address = kNew;
        plan.mask = Ip(255, 255, 255, 0);
        plan.gateway = Ip(10, 61, 0, 1);
        plan.currentAddress = kCurrent;
        plan.cameraMac = kCamera;
        plan.ifIndex = 7;
        plan.interfaceAddress = kPcAddress;
        arp.OnProbe([this](std::uint32_t target) {
            log.Add("probe " + AddressText(target));
            // The camera moves when its restart write has been confirmed.
            if (restarted && cameraComesBack) arp.Hold(kNew, kCamera);
        });
    }

    std::function<bool(const std::string&)> Writer() {
        return [this](const std::string& parameter) {
            log.Add("write " + parameter);
            const int n = ++writes;
            if (n == failWrite) return false;
            if (n == kSettingWriteCount) restarted = true;
            return true;
        };
    }

    SettingOutcome Execute(int lang = LANG_ENGLISH) {
        SettingPorts ports{ui, arp, clock, Writer(), stop};
        ports.returnWaitMs = returnWaitMs;
        return ExecuteNetworkSetting(plan, table, ports, lang);
    }

    std::vector<std::string> StatusTexts() {
        std::vector<std::string> texts;
        for (const auto& [id, text] : ui.TextWrites())
            if (id == IDC_STATUS) texts.push_back(text);
        return texts;
    }

    CameraTable table;
    FakeUi ui;
    FakeClock clock;
    FakeArpNetwork arp{clock, kOwn};
    EventLog log;
    SettingPlan plan;
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::atomic<bool> restarted{false};
    bool cameraComesBack = true;
    int failWrite = 0;
    int returnWaitMs = kCameraReturnWaitMs;
};

const std::vector<std::string> kFiveWrites = {
    "network.interface.dhcp.status=off", "network.interface.ip=10.61.0.77",
    "network.interface.subnetmask=255.255.255.0", "network.gateway(ipv4)=10.61.0.1",
    "network.interface.status=restart"};

// One case per way a setting can end.
struct OutcomeCase {
    const char* name;
    std::uint32_t address;  // the new address
    bool printerHoldsIt;    // another device answers for the new address beforehand
    bool cameraComesBack;   // the camera answers at the new address after its restart
    bool interfaceOpens;    // the ARP socket can be opened
    int failWrite;          // 1-5: that write is not confirmed; 0: all are
    SettingOutcome outcome;
    int writes;              // writes sent
    int probesBeforeWrites;  // probes before the first write (or in all, without writes)
    bool rowMoved;           // the row holds the new address afterwards
    const char* box;         // the one box shown (its start), or "" for none
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

const OutcomeCase kOutcomes[] = {
    {"Verified", kNew, false, true, true, 0, SettingOutcome::Verified, 5, 3, true, ""},
    {"PrinterHoldsTheAddress", kNew, true, true, true, 0, SettingOutcome::AddressInUse, 0, 1, false,
     "IP Address 10.61.0.77 is already used by the device 02-00-00-00-00-99. Nothing"},
    {"ThePcHoldsTheAddress", kPcAddress, false, true, true, 0, SettingOutcome::AddressInUse, 0, 0,
     false, "IP Address 10.77.0.1 is already used by the device 02-50-43-00-00-01. Nothing"},
    {"InterfaceCannotBeProbed", kNew, false, true, false, 0, SettingOutcome::AddressNotChecked, 0,
     0, false, "IP Address 10.61.0.77 could not be checked"},
    {"CameraNeverComesBack", kNew, false, false, true, 0, SettingOutcome::NotBack, 5, 3, true,
     "The camera did not answer at 10.61.0.77 within 30 s. Check the mask and the gateway."},
    {"ThirdWriteFails", kNew, false, true, true, 3, SettingOutcome::WriteFailed, 3, 3, false, ""},
    // Its own address: no probe, even though another device answers for it too.
    {"SameAddressSkipsTheCheck", kCurrent, true, true, true, 0, SettingOutcome::Verified, 5, 0,
     true, ""},
};

class SettingOutcomes : public SequenceTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(SettingOutcomes, EndAsExpected) {
    const OutcomeCase& c = GetParam();
    plan.address = c.address;
    cameraComesBack = c.cameraComesBack;
    failWrite = c.failWrite;
    if (c.printerHoldsIt) arp.Hold(c.address, kPrinter);
    if (!c.interfaceOpens) arp.FailOpen();
    if (c.address == kCurrent) {
        // The printer keeps answering; the camera answers from its address after the restart.
        arp.OnProbe([this](std::uint32_t target) {
            log.Add("probe " + AddressText(target));
            if (restarted) arp.Hold(kCurrent, kCamera);
        });
    }

    EXPECT_EQ(Execute(), c.outcome);

    std::vector<std::string> expected(kFiveWrites.begin(), kFiveWrites.begin() + c.writes);
    if (c.writes > 1) expected[1] = "network.interface.ip=" + AddressText(c.address);
    EXPECT_EQ(log.Writes(), expected);
    // Probes before the first write, or in all when nothing was written.
    const int probes =
        c.writes > 0 ? log.ProbesBeforeFirstWrite() : static_cast<int>(arp.Sent().size());
    EXPECT_EQ(probes, c.probesBeforeWrites);

    const std::string rowIp = table.m_cameraTable[0].szIp;
    EXPECT_EQ(rowIp, c.rowMoved ? AddressText(c.address) : "10.77.0.21");
    EXPECT_EQ(ui.ListCellText(0, 2), c.rowMoved ? AddressText(c.address) : "");

    const auto boxes = ui.Boxes();
    if (std::string(c.box).empty()) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind(c.box, 0), 0u) << boxes[0].text;
        EXPECT_EQ(boxes[0].caption, "Nalder Tarvex");
        EXPECT_EQ(boxes[0].flags, MB_ICONEXCLAMATION);
    }
    // Every ending that shows no result of its own gives the status line back.
    if (c.outcome != SettingOutcome::Verified) {
        EXPECT_EQ(ui.ControlText(IDC_STATUS), "Detected 1 product.");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingOutcomes, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequenceTest, StatusTextFollowsTheSettingInOrder) {
    EXPECT_EQ(Execute(), SettingOutcome::Verified);
    EXPECT_EQ(StatusTexts(), (std::vector<std::string>{
                                 "Checking that 10.61.0.77 is free ...", "Setting 1 of 5 ...",
                                 "Setting 2 of 5 ...", "Setting 3 of 5 ...", "Setting 4 of 5 ...",
                                 "Setting 5 of 5 ...", "Waiting for the camera at 10.61.0.77 ...",
                                 "The camera answers at 10.61.0.77."}));
    // The row and the list follow before the wait begins.
    EXPECT_EQ(ui.Items()[0][2], "10.61.0.77");
    EXPECT_EQ(ui.Items()[0][6], "DHCP Disable");
}

TEST_F(SequenceTest, JapaneseTexts) {
    cameraComesBack = false;
    returnWaitMs = 2000;
    EXPECT_EQ(Execute(LANG_JAPANESE), SettingOutcome::NotBack);
    const auto texts = StatusTexts();
    ASSERT_GE(texts.size(), 7u);
    EXPECT_EQ(texts[1], "設定中 1 / 5 ...");
    EXPECT_EQ(texts[6], "10.61.0.77 でカメラの応答を待っています...");
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text,
              "10.61.0.77 のカメラから 2 秒以内に応答がありませんでした。"
              "サブネットマスクとデフォルトゲートウェイを確認してください。");
}

TEST_F(SequenceTest, ShorterWaitIsNamedInTheWarning) {
    cameraComesBack = false;
    returnWaitMs = 3000;
    EXPECT_EQ(Execute(), SettingOutcome::NotBack);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text,
              "The camera did not answer at 10.61.0.77 within 3 s. Check the mask and the "
              "gateway.");
    EXPECT_GE(clock.Slept(), 3000);
}

TEST_F(SequenceTest, StopBeforeTheFirstWriteWritesNothing) {
    stop = true;
    EXPECT_EQ(Execute(), SettingOutcome::Abandoned);
    EXPECT_TRUE(log.Writes().empty());
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(SequenceTest, StopAfterTheFirstWriteLetsAllFiveRunAndEndsTheWait) {
    cameraComesBack = false;
    auto writer = Writer();
    SettingPorts ports{ui, arp, clock,
                       [&](const std::string& parameter) {
                           stop = true;  // the window is closing from here on
                           return writer(parameter);
                       },
                       stop};
    EXPECT_EQ(ExecuteNetworkSetting(plan, table, ports, LANG_ENGLISH), SettingOutcome::WaitStopped);
    EXPECT_EQ(log.Writes(), kFiveWrites);
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_LT(clock.Slept(), 2000);  // no 30-second wait
}

// The worker: controls off while it runs, back on after, the end reported last.
TEST_F(SequenceTest, RunOnAWorkerDisablesTheControlsUntilItEnds) {
    std::atomic<bool> ended{false};
    std::vector<bool> enabledDuringWrites;
    SettingRun run(table, ui, arp, clock, LANG_ENGLISH);
    auto writer = Writer();
    run.Start(
        plan,
        [&](const std::string& parameter) {
            enabledDuringWrites.push_back(ui.IsEnabled(IDC_SEARCH) || ui.IsEnabled(IDC_SETTING) ||
                                          ui.IsEnabled(IDC_LIST));
            return writer(parameter);
        },
        [&] {
            EXPECT_TRUE(ui.IsEnabled(IDC_SEARCH));
            EXPECT_FALSE(run.IsRunning());
            ended = true;
        });
    run.Join();
    EXPECT_TRUE(ended.load());
    EXPECT_EQ(enabledDuringWrites, std::vector<bool>(5, false));
    EXPECT_TRUE(ui.IsEnabled(IDC_SEARCH));
    EXPECT_TRUE(ui.IsEnabled(IDC_SETTING));
    EXPECT_TRUE(ui.IsEnabled(IDC_LIST));
    EXPECT_EQ(run.LastOutcome(), SettingOutcome::Verified);
}

TEST_F(SequenceTest, ShutdownEndsTheWaitAndJoins) {
    cameraComesBack = false;
    SettingRun run(table, ui, arp, clock, LANG_ENGLISH);
    clock.onSleep = [&](long long) {
        // Well into the wait for the camera.
        if (restarted && clock.Slept() > 5000) run.RequestStop();
    };
    run.Start(plan, Writer());
    run.Join();
    EXPECT_EQ(run.LastOutcome(), SettingOutcome::WaitStopped);
    EXPECT_EQ(log.Writes(), kFiveWrites);
    EXPECT_LT(clock.Slept(), 10000);
    run.Shutdown();  // a second time is harmless
    EXPECT_FALSE(run.IsRunning());
}

}  // namespace
