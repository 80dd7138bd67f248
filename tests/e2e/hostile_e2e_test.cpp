// Cameras that misbehave on purpose, on a test LAN: answers trickled a byte at a time or never
// sent, a Cancel while a question is in flight, a model name made to be run by a spreadsheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/CoreSession.h"
#include "res/Messages.h"
#include "res/Texts.h"
#include "result_list/Csv.h"
#include "support/LanSearch.h"
#include "support/RecordingSink.h"
#include "support/Rfc4180.h"
#include "support/TestLan.h"

namespace {

using Clock = std::chrono::steady_clock;

class HostileLan : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = TestLan::MissingCapability();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }

    void Bring(std::vector<std::string> cameras) {
        lan = std::make_unique<TestLan>(TestLan::UniqueName("host"), std::move(cameras));
        std::string error;
        ASSERT_TRUE(lan->Up(&error)) << error;
    }

    std::size_t HttpRequests() const { return lan->RecordEntries("http").size(); }

    std::unique_ptr<TestLan> lan;
    CameraTable table;
    RecordingSink sink{LANG_ENGLISH};
};

// A camera that answers a question a byte at a time, or not at all, holds the search for one
// exchange at most; the search then ends with the camera listed and the version warning, and the
// camera named as one that did not answer.
struct SlowCase {
    const char* name;
    const char* fault;
};

void PrintTo(const SlowCase& c, std::ostream* os) {
    *os << c.name;
}

class SlowCamera : public HostileLan, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowCamera, HoldsTheSearchForOneExchangeAtMost) {
    Bring({std::string("model=TR-Y81 mac=02:00:00:00:00:11 ip=10.77.0.11 version=1.23 "
                       "password=secret ") +
           GetParam().fault});
    const auto start = Clock::now();
    lan->RunInPc([&] {
        // The engine's own time-outs and deadline.
        CoreSession core(table, sink, MachineServices());
        SearchWithRealStack(core, "secret");
    });
    // A search with this camera took minutes before its exchanges had a deadline; now about
    // three seconds plus one exchange. The bound only proves that it does not hang.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0][1], "TR-Y81");
    EXPECT_EQ(items[0][2], "10.77.0.11");
    EXPECT_EQ(items[0][7], "");
    EXPECT_EQ(sink.StatusLine(),
              "There is product that failed in the Version acquisition.\r Please confirm PC's "
              "network setting and admin password.");
    // The version question only: without a version the gateway is not asked.
    EXPECT_EQ(HttpRequests(), 1u);
    EXPECT_EQ(sink.FailureTexts(),
              std::vector<std::string>{"The camera did not answer. (WSAETIMEDOUT)"});
}

// The camera that defeats the exchange's bounds: it waits almost a receive wait before its
// header and almost as long again before its body, so that no wait runs out and each question
// costs nearly two of them. The camera's bound gives it up on its second question: the search
// lists its version, asks nothing more of it, and names it as given up.
TEST_F(HostileLan, ACameraThatDefeatsTheExchangeBoundsIsGivenUpAtItsBound) {
    Bring(
        {"model=TR-Y81 mac=02:00:00:00:00:11 ip=10.77.0.11 version=1.23 gw=10.77.0.1 "
         "password=secret fault=slow,pieces delay_ms=900 piece_gap_ms=850"});
    lan->RunInPc([&] {
        CoreTiming timing = LanTiming();
        timing.receiveTimeoutMs = 1000;
        timing.exchangeDeadlineMs = 2500;
        timing.cameraDeadlineMs = 3000;
        CoreSession core(table, sink, MachineServices(), timing);
        SearchWithRealStack(core, "secret");
    });
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0][7], "1.23");
    EXPECT_EQ(items[0][5], "");
    EXPECT_EQ(items[0][6], "");
    // The version and the gateway; the DHCP state is never asked.
    EXPECT_EQ(HttpRequests(), 2u);
    const auto failures = sink.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, FailureCode::CameraGivenUp);
    EXPECT_EQ(failures[0].ip, "10.77.0.11");
    EXPECT_EQ(SearchFailuresText(failures, LANG_JAPANESE),
              "次のカメラに問い合わせできませんでした。\nNo. 001  TR-Y81  10.77.0.11  "
              "カメラの応答が合計 3 秒を超えたため、問い合わせを打ち切りました。");
}

INSTANTIATE_TEST_SUITE_P(Faults, SlowCamera,
                         ::testing::Values(SlowCase{"TrickleOneBytePerSecond",
                                                    "fault=trickle trickle_bps=1"},
                                           SlowCase{"TrickleWithoutStopText",
                                                    "fault=trickle,no-stop-text trickle_bps=20"},
                                           SlowCase{"Silent", "fault=silent"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Cancel while the final pass waits for a trickling camera: the question ends at once, no
// further question goes to any camera, and every camera found is still listed with the count.
TEST_F(HostileLan, CancelDuringTheFinalPassListsEveryCameraAndAsksNothingMore) {
    Bring(
        {"model=TR-Y81 mac=02:00:00:00:00:11 ip=10.77.0.11 version=1.23 password=secret "
         "fault=trickle trickle_bps=1",
         "model=TR-Y81 mac=02:00:00:00:00:12 ip=10.77.0.12 version=2.00 gw=10.77.0.1 "
         "password=secret"});
    std::size_t askedBeforeCancel = 0;
    Clock::duration cancelToEnd{};
    bool trickleAsked = false;
    lan->RunInPc([&] {
        CoreSession core(table, sink, MachineServices());
        SearchRequest request;
        request.password = "secret";
        request.temporaryAddresses = false;
        core.StartSearch(request);
        // The trickling camera's version question is in flight once the camera has it; its
        // answer would take minutes, its deadline ten seconds. The other camera is asked beside
        // it and is done with its three questions in a moment.
        const auto giveUp = Clock::now() + std::chrono::seconds(30);
        int otherAsked = 0;
        while ((!trickleAsked || otherAsked < 3) && Clock::now() < giveUp) {
            otherAsked = 0;
            for (const RecordEntry& e : lan->RecordEntries("http")) {
                if (e.Field("ip") == "10.77.0.11") trickleAsked = true;
                if (e.Field("ip") == "10.77.0.12") ++otherAsked;
            }
            if (!trickleAsked || otherAsked < 3)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        askedBeforeCancel = HttpRequests();
        const auto cancelled = Clock::now();
        core.CancelSearch();
        core.WaitForSearchEnd();
        cancelToEnd = Clock::now() - cancelled;
    });
    ASSERT_TRUE(trickleAsked);
    // Far below what is left of the trickling exchange's deadline: the question did not run
    // to its end.
    EXPECT_LT(cancelToEnd, std::chrono::seconds(5));
    EXPECT_EQ(HttpRequests(), askedBeforeCancel);
    ASSERT_EQ(sink.Items().size(), 2u);
    std::vector<std::string> ips;
    for (const auto& item : sink.Items()) {
        ips.push_back(item[2]);
        if (item[2] == "10.77.0.11") {
            EXPECT_EQ(item[7], "");
        }
    }
    std::sort(ips.begin(), ips.end());
    EXPECT_EQ(ips, (std::vector<std::string>{"10.77.0.11", "10.77.0.12"}));
    EXPECT_EQ(sink.StatusLine(), "Detected 2 products.");
    EXPECT_EQ(sink.States(), (std::vector<CoreState>{CoreState::Searching, CoreState::Completing,
                                                     CoreState::Idle}));
    EXPECT_TRUE(sink.Failures().empty());
}

// A discovery reply whose model is a spreadsheet formula followed by CR LF: the list shows the
// line break as blanks, and the CSV copy keeps the row whole and the formula inert.
TEST_F(HostileLan, AFormulaAndALineBreakInAModelNameAreShownAndCopiedSafely) {
    Bring(
        {"model=TR-Y81 mac=02:00:00:00:00:11 ip=10.77.0.11 "
         "reply_model=%3DHYPERLINK(%22http://x%22)%0D%0A"});
    lan->RunInPc([&] {
        CoreSession core(table, sink, MachineServices(), LanTiming());
        SearchWithRealStack(core, "");
    });
    ASSERT_EQ(sink.Items().size(), 1u);
    EXPECT_EQ(sink.Items()[0][1], "=HYPERLINK(\"http://x\")  ");

    const std::string csv = BuildCsv(table, LANG_ENGLISH);
    const std::optional<CsvRecords> records = ParseRfc4180(csv);
    ASSERT_TRUE(records.has_value()) << csv;
    ASSERT_EQ(records->size(), 2u) << csv;
    EXPECT_EQ((*records)[1][1], "'=HYPERLINK(\"http://x\")  ");
    EXPECT_EQ((*records)[1][2], "10.77.0.11");
}

}  // namespace
