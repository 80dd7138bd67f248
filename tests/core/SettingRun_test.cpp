// The setting after its confirmation: the conflict probe, the writes with their progress, the
// row update and the wait for the camera, over a fake ARP segment and a recording writer; and
// the worker that runs it beside the front-end.
#include "core/SettingRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "core/NetworkSetting.h"
#include "lan/CameraReach.h"
#include "model/AddressText.h"
#include "platform/Sockets.h"
#include "res/Messages.h"
#include "res/Texts.h"
#include "support/FakeArp.h"
#include "support/FakeTemporaryAddresses.h"
#include "support/Fakes.h"
#include "support/RecordingSink.h"
#include "support/TestRows.h"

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
        SetCameraGateway(row, Ip(10, 77, 0, 1));
        CopyText(row.szDhcp, "DHCP Enable");
        sink.SetStatusLine("Detected 1 product.");
        plan.row = 0;
        plan.address = kNew;
        plan.mask = Ip(255, 255, 255, 0);
        plan.gateway = Ip(10, 61, 0, 1);
        plan.currentAddress = kCurrent;
        plan.cameraMac = kCamera;
        plan.ifIndex = 7;
        plan.interfaceAddress = kPcAddress;
        arp.OnProbe([this](std::uint32_t target) {
            log.Add("probe " + Ipv4Text(target));
            // The camera moves when its restart write has been confirmed.
            if (restarted && cameraComesBack) arp.Hold(kNew, kCamera);
        });
    }

    std::function<WriteAnswer(const std::string&)> Writer() {
        return [this](const std::string& parameter) {
            log.Add("write " + parameter);
            const int n = ++writes;
            if (n == failWrite) return failAs;
            if (n == kSettingWriteCount) restarted = true;
            return WriteAnswer::Confirmed;
        };
    }

    // The second half on this thread, in the Setting state the worker would have reported.
    SettingOutcome Execute() {
        sink.StateChanged(CoreState::Setting);
        SettingPorts ports{sink, arp, clock, Writer(), stop};
        ports.returnWaitMs = returnWaitMs;
        return ExecuteNetworkSetting(plan, table, ports);
    }

    // The status line's text for each status reported, in order.
    std::vector<std::string> StatusTexts(int lang = LANG_ENGLISH) {
        std::vector<std::string> texts;
        for (const CoreStatus& status : sink.Statuses()) texts.push_back(StatusText(status, lang));
        return texts;
    }

    // What the list shows in the address column of the camera's line ("" for no line).
    std::string ListedAddress() {
        const auto items = sink.Items();
        return items.empty() ? std::string() : items[0][2];
    }

    CameraTable table;
    RecordingSink sink;
    FakeClock clock;
    FakeArpNetwork arp{clock, kOwn};
    EventLog log;
    SettingPlan plan;
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::atomic<bool> restarted{false};
    bool cameraComesBack = true;
    int failWrite = 0;
    WriteAnswer failAs = WriteAnswer::Failed;  // what becomes of write failWrite
    int returnWaitMs = kCameraReturnWaitMs;
};

const std::vector<std::string> kFiveWrites = {
    "network.interface.dhcp.status=off", "network.interface.ip=10.61.0.77",
    "network.interface.subnetmask=255.255.255.0", "network.gateway(ipv4)=10.61.0.1",
    "network.interface.status=restart"};

// One case per way a setting can end.
struct OutcomeCase {
    const char* name;
    std::uint32_t address;    // the new address
    const char* addressText;  // the same, as the list and the boxes show it
    bool printerHoldsIt;      // another device answers for the new address beforehand
    bool cameraComesBack;     // the camera answers at the new address after its restart
    bool interfaceOpens;      // the ARP socket can be opened
    int failWrite;            // 1-5: that write is not confirmed; 0: all are
    WriteAnswer failAs;       // what becomes of that write
    SettingOutcome outcome;
    int writes;              // writes sent
    int probesBeforeWrites;  // probes before the first write (or in all, without writes)
    bool rowMoved;           // the row holds the new address afterwards
    const char* box;         // the one failure's box text (its start), or "" for none
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

const OutcomeCase kOutcomes[] = {
    {"Verified", kNew, "10.61.0.77", false, true, true, 0, WriteAnswer::Confirmed,
     SettingOutcome::Verified, 5, 3, true, ""},
    {"PrinterHoldsTheAddress", kNew, "10.61.0.77", true, true, true, 0, WriteAnswer::Confirmed,
     SettingOutcome::AddressInUse, 0, 1, false,
     "IP Address 10.61.0.77 is already used by the device 02-00-00-00-00-99. Nothing"},
    {"ThePcHoldsTheAddress", kPcAddress, "10.77.0.1", false, true, true, 0, WriteAnswer::Confirmed,
     SettingOutcome::AddressInUse, 0, 0, false,
     "IP Address 10.77.0.1 is already used by the device 02-50-43-00-00-01. Nothing"},
    {"InterfaceCannotBeProbed", kNew, "10.61.0.77", false, true, false, 0, WriteAnswer::Confirmed,
     SettingOutcome::AddressNotChecked, 0, 0, false, "IP Address 10.61.0.77 could not be checked"},
    {"CameraNeverComesBack", kNew, "10.61.0.77", false, false, true, 0, WriteAnswer::Confirmed,
     SettingOutcome::NotBack, 5, 3, true,
     "The camera did not answer at 10.61.0.77 within 30 s. Check the mask and the gateway."},
    {"ThirdWriteFails", kNew, "10.61.0.77", false, true, true, 3, WriteAnswer::Failed,
     SettingOutcome::WriteFailed, 3, 3, false, ""},
    // The camera's refusal was reported by the request itself.
    {"ThirdWriteRefused", kNew, "10.61.0.77", false, true, true, 3, WriteAnswer::Refused,
     SettingOutcome::WriteRefused, 3, 3, false, ""},
    // Its own address: no probe, even though another device answers for it too.
    {"SameAddressSkipsTheCheck", kCurrent, "10.77.0.21", true, true, true, 0,
     WriteAnswer::Confirmed, SettingOutcome::Verified, 5, 0, true, ""},
};

class SettingOutcomes : public SequenceTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(SettingOutcomes, EndAsExpected) {
    const OutcomeCase& c = GetParam();
    plan.address = c.address;
    cameraComesBack = c.cameraComesBack;
    failWrite = c.failWrite;
    failAs = c.failAs;
    if (c.printerHoldsIt) arp.Hold(c.address, kPrinter);
    if (!c.interfaceOpens) arp.FailOpen();
    if (c.address == kCurrent) {
        // The printer keeps answering; the camera answers from its address after the restart.
        arp.OnProbe([this](std::uint32_t target) {
            log.Add("probe " + Ipv4Text(target));
            if (restarted) arp.Hold(kCurrent, kCamera);
        });
    }

    EXPECT_EQ(Execute(), c.outcome);

    std::vector<std::string> expected(kFiveWrites.begin(), kFiveWrites.begin() + c.writes);
    if (c.writes > 1) expected[1] = std::string("network.interface.ip=") + c.addressText;
    EXPECT_EQ(log.Writes(), expected);
    // Probes before the first write, or in all when nothing was written.
    const int probes =
        c.writes > 0 ? log.ProbesBeforeFirstWrite() : static_cast<int>(arp.Sent().size());
    EXPECT_EQ(probes, c.probesBeforeWrites);

    const std::string rowIp = table.m_cameraTable[0].szIp;
    EXPECT_EQ(rowIp, c.rowMoved ? c.addressText : "10.77.0.21");
    EXPECT_EQ(ListedAddress(), c.rowMoved ? c.addressText : "");
    EXPECT_EQ(sink.RowUpdates(), c.rowMoved ? 1 : 0);

    const auto failures = sink.Failures();
    if (std::string(c.box).empty()) {
        EXPECT_TRUE(failures.empty());
    } else {
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].row, 0);
        EXPECT_EQ(failures[0].address, c.addressText);
        const std::string text = sink.FailureTexts()[0];
        EXPECT_EQ(text.rfind(c.box, 0), 0u) << text;
    }
    // Every ending that shows no result of its own gives the status line back.
    if (c.outcome != SettingOutcome::Verified) {
        EXPECT_EQ(sink.Statuses().back().code, StatusCode::Restore);
        EXPECT_EQ(sink.StatusLine(), "Detected 1 product.");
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
    EXPECT_EQ(sink.StatusLine(), "The camera answers at 10.61.0.77.");
    // The row and the list follow before the wait begins.
    const auto statuses = sink.Statuses();
    ASSERT_EQ(statuses.size(), 8u);
    const auto rows = sink.Rows();
    ASSERT_EQ(rows.count(0), 1u);
    EXPECT_STREQ(rows.at(0).szIp, "10.61.0.77");
    EXPECT_EQ(sink.Items()[0][2], "10.61.0.77");
    EXPECT_EQ(sink.Items()[0][6], "DHCP Disable");
}

TEST_F(SequenceTest, JapaneseTexts) {
    cameraComesBack = false;
    returnWaitMs = 2000;
    EXPECT_EQ(Execute(), SettingOutcome::NotBack);
    const auto texts = StatusTexts(LANG_JAPANESE);
    ASSERT_GE(texts.size(), 7u);
    EXPECT_EQ(texts[1], "設定中 1 / 5 ...");
    EXPECT_EQ(texts[6], "10.61.0.77 でカメラの応答を待っています...");
    ASSERT_EQ(sink.Failures().size(), 1u);
    EXPECT_EQ(FailureText(sink.Failures()[0], LANG_JAPANESE),
              "10.61.0.77 のカメラから 2 秒以内に応答がありませんでした。"
              "サブネットマスクとデフォルトゲートウェイを確認してください。");
}

TEST_F(SequenceTest, ShorterWaitIsNamedInTheWarning) {
    cameraComesBack = false;
    returnWaitMs = 3000;
    EXPECT_EQ(Execute(), SettingOutcome::NotBack);
    ASSERT_EQ(sink.Failures().size(), 1u);
    EXPECT_EQ(sink.Failures()[0].seconds, 3);
    EXPECT_EQ(sink.FailureTexts()[0],
              "The camera did not answer at 10.61.0.77 within 3 s. Check the mask and the "
              "gateway.");
    EXPECT_GE(clock.Slept(), 3000);
}

TEST_F(SequenceTest, StopBeforeTheFirstWriteWritesNothing) {
    stop = true;
    EXPECT_EQ(Execute(), SettingOutcome::Abandoned);
    EXPECT_TRUE(log.Writes().empty());
    EXPECT_TRUE(sink.Failures().empty());
}

TEST_F(SequenceTest, StopAfterTheFirstWriteLetsAllFiveRunAndEndsTheWait) {
    cameraComesBack = false;
    auto writer = Writer();
    sink.StateChanged(CoreState::Setting);
    SettingPorts ports{sink, arp, clock,
                       [&](const std::string& parameter) {
                           stop = true;  // the window is closing from here on
                           return writer(parameter);
                       },
                       stop};
    EXPECT_EQ(ExecuteNetworkSetting(plan, table, ports), SettingOutcome::WaitStopped);
    EXPECT_EQ(log.Writes(), kFiveWrites);
    EXPECT_TRUE(sink.Failures().empty());
    EXPECT_LT(clock.Slept(), 2000);  // no 30-second wait
}

// A camera on its factory subnet is written through a temporary address on its interface: held
// for every write, gone before the wait for the camera, and gone too when a write fails.
TEST_F(SequenceTest, AFactoryCameraIsWrittenThroughATemporaryAddressThatGoesAfterTheWrites) {
    SetCameraIp(table.m_cameraTable[0], Ip(192, 168, 0, 90));
    table.m_cameraTable[0].dwIfIndex = 7;
    plan.currentAddress = Ip(192, 168, 0, 90);
    FakeNetTables tables{std::vector<IpAddrRow>{{InetAddr("10.77.0.1"), 7, 24}}};
    FakeTemporaryAddresses addresses;
    CameraReach reach(tables, addresses, arp, clock);
    for (const int failing : {0, 2}) {
        SetCameraIp(table.m_cameraTable[0], Ip(192, 168, 0, 90));
        failWrite = failing;
        writes = 0;
        std::vector<std::size_t> heldAtWrite;
        auto writer = Writer();
        sink.StateChanged(CoreState::Setting);
        SettingPorts ports{sink, arp, clock,
                           [&](const std::string& parameter) {
                               heldAtWrite.push_back(addresses.routes.size());
                               return writer(parameter);
                           },
                           stop};
        ports.reach = &reach;
        const SettingOutcome outcome = ExecuteNetworkSetting(plan, table, ports);
        EXPECT_EQ(outcome, failing ? SettingOutcome::WriteFailed : SettingOutcome::Verified);
        EXPECT_EQ(heldAtWrite, std::vector<std::size_t>(failing ? 2 : 5, 1u));
        EXPECT_TRUE(addresses.addresses.empty());
        EXPECT_TRUE(addresses.routes.empty());
        EXPECT_TRUE(sink.Failures().empty());
    }
    EXPECT_EQ(addresses.Calls().front(), "add-address 7 192.168.0.254/24 120");
    EXPECT_EQ(addresses.Calls()[1], "add-route 7 192.168.0.90 via 192.168.0.254");

    // Without the right to add an address: the missing right and the camera that cannot be
    // reached on its own interface are told, and no write goes out at all (the routes would
    // take it, the password in it, out of another interface).
    SetCameraIp(table.m_cameraTable[0], Ip(192, 168, 0, 90));
    addresses.addAnswer = AddressChange::NotAllowed;
    writes = 0;
    sink.StateChanged(CoreState::Setting);
    SettingPorts ports{sink, arp, clock, Writer(), stop};
    ports.reach = &reach;
    EXPECT_EQ(ExecuteNetworkSetting(plan, table, ports), SettingOutcome::NotReached);
    EXPECT_EQ(writes.load(), 0);
    ASSERT_EQ(sink.Failures().size(), 2u);
    EXPECT_EQ(sink.Failures()[0].code, FailureCode::TemporaryAddressNotAllowed);
    EXPECT_EQ(sink.Failures()[1].code, FailureCode::SettingNotReached);
    EXPECT_EQ(sink.Failures()[1].notReached, NotReachedReason::NoAddressAdded);
    EXPECT_EQ(sink.FailureTexts()[1],
              "The camera cannot be reached on its own network interface: no address could be "
              "added to its interface. Nothing was written to the camera.");
    EXPECT_TRUE(addresses.addresses.empty());
}

// The worker: the Setting state while it runs (the window's Search, Setting and list are off),
// Idle after it, the end reported last.
TEST_F(SequenceTest, RunOnAWorkerReportsTheSettingStateUntilItEnds) {
    std::atomic<bool> ended{false};
    std::vector<CoreState> stateDuringWrites;
    SettingRun run(table, sink, arp, clock);
    auto writer = Writer();
    run.Start(
        plan,
        [&](const std::string& parameter) {
            stateDuringWrites.push_back(sink.States().back());
            return writer(parameter);
        },
        [&] {
            EXPECT_EQ(sink.States().back(), CoreState::Idle);
            EXPECT_FALSE(run.IsRunning());
            ended = true;
        });
    run.Join();
    EXPECT_TRUE(ended.load());
    EXPECT_EQ(stateDuringWrites, std::vector<CoreState>(5, CoreState::Setting));
    EXPECT_EQ(sink.States(), (std::vector<CoreState>{CoreState::Setting, CoreState::Idle}));
    EXPECT_EQ(run.LastOutcome(), SettingOutcome::Verified);
    EXPECT_EQ(sink.StatusLine(), "The camera answers at 10.61.0.77.");
}

TEST_F(SequenceTest, ShutdownEndsTheWaitAndJoins) {
    cameraComesBack = false;
    SettingRun run(table, sink, arp, clock);
    clock.onSleep = [&](long long) {
        // Well into the wait for the camera.
        if (restarted && clock.Slept() > 5000) run.RequestStop();
    };
    run.Start(plan, Writer());
    run.Join();
    EXPECT_EQ(run.LastOutcome(), SettingOutcome::WaitStopped);
    EXPECT_EQ(log.Writes(), kFiveWrites);
    EXPECT_LT(clock.Slept(), 10000);
    // The wait ended early: the status line from before the setting is back.
    EXPECT_EQ(sink.StatusLine(), "Detected 1 product.");
    EXPECT_EQ(sink.States(), (std::vector<CoreState>{CoreState::Setting, CoreState::Idle}));
    run.Shutdown();  // a second time is harmless
    EXPECT_FALSE(run.IsRunning());
}

}  // namespace
