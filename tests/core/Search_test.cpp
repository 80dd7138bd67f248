#include "core/Search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/DebugLog.h"
#include "res/Texts.h"
#include "result_list/ListText.h"
#include "support/FakeArp.h"
#include "support/FakeTemporaryAddresses.h"
#include "support/Fakes.h"
#include "support/Frames.h"
#include "support/RecordingDebugLog.h"
#include "support/RecordingSink.h"
#include "support/TestRows.h"

// A status as the test reads it, when one differs.
void PrintTo(const CoreStatus& status, std::ostream* os) {
    *os << "{code " << static_cast<int>(status.code) << ", count " << status.count << ", address \""
        << status.address << "\", listFull " << status.listFull << ", interfacesLeftOut "
        << status.interfacesLeftOut << "}";
}

namespace {

// The status a search leaves, as the core tells it (its words are the front-ends').
CoreStatus Detected(int count, bool listFull = false, int interfacesLeftOut = 0) {
    CoreStatus status;
    status.code = StatusCode::CamerasDetected;
    status.count = count;
    status.listFull = listFull;
    status.interfacesLeftOut = interfacesLeftOut;
    return status;
}
CoreStatus Only(StatusCode code) {
    CoreStatus status;
    status.code = code;
    return status;
}
// The last status the sink heard; Clear when it heard none.
CoreStatus LastStatus(RecordingSink& sink) {
    const std::vector<CoreStatus> statuses = sink.Statuses();
    return statuses.empty() ? CoreStatus{} : statuses.back();
}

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

// The neighbour entry of camera address ip on interface ifIndex, with MAC 02-00-00-00-00-last.
IpNetRow Neighbour(const char* ip, std::uint8_t last, std::uint32_t ifIndex = 2) {
    IpNetRow row;
    row.dwIndex = ifIndex;
    row.dwPhysAddrLen = 6;
    const std::uint8_t mac[6] = {2, 0, 0, 0, 0, last};
    std::memcpy(row.bPhysAddr, mac, 6);
    row.dwAddr = InetAddr(ip);
    row.dwType = IPNET_TYPE_STATIC;
    return row;
}

// The state sequence of one whole search, however it ended.
const std::vector<CoreState> kOneSearch = {CoreState::Searching, CoreState::Completing,
                                           CoreState::Idle};

class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        net.Connect({{InetAddr("10.77.0.1"), 2}, {InetAddr("10.78.0.1"), 3}});
        driver.adapters = {{"pc0", InetAddr("10.77.0.1")}, {"pc1", InetAddr("10.78.0.1")}};
        {
            std::lock_guard lock(g_linesMutex);
            g_lines.clear();
        }
        // The fake clock runs the search in no time; the capture thread reads in real time, so
        // the first cycle waits until it has entered the cameras pushed so far.
        clock.onSleep = [this](long long slept) {
            if (slept == 10) WaitForRows(expectedRows);
            m_sleptNow = slept;
            if (atSleep) atSleep(slept);
            m_sleptBefore = slept;
        };
    }

    // True in atSleep for the one pause that reached `markMs` of the search: the pauses are
    // cut short where a query falls due, so the search's time does not step in tens.
    bool Reached(long long markMs) const { return m_sleptBefore < markMs && m_sleptNow >= markMs; }

    void WaitForRows(int rows) { WaitForValidRows(table, rows); }

    void AddCamera(int i, const std::string& model, int slot = 0) {
        ++expectedRows;
        driver.Push(slot, UdpFrame(CameraMac(i), CameraIp(i), Reply(model, "24")));
    }

    // The sink of a language: what a front-end in that language would show.
    RecordingSink& SinkFor(int lang) { return lang == LANG_JAPANESE ? japanese : sink; }

    // Runs one whole search on this thread's clock and waits for its end.
    void RunSearch(int lang = LANG_ENGLISH) { RunSearchOn(nics, SinkFor(lang)); }
    void RunSearchOn(NicTable& nicTable, RecordingSink& to) {
        SearchRun run(table, nicTable, to, driver, queries, clock, sockets, debug);
        run.SetCameraReach(cameraReach);
        clock.ResetSlept();
        m_sleptBefore = m_sleptNow = 0;
        search = &run;
        run.OnSearch(request);
        run.WaitForSearchEnd();
        queriesSent = run.QueriesSent();
        outcome = run.LastOutcome();
        search = nullptr;
    }

    std::vector<std::string> SendLines() {
        std::lock_guard lock(g_linesMutex);
        std::vector<std::string> out;
        for (const auto& l : g_lines)
            if (l.find("sendto") != std::string::npos) out.push_back(l);
        return out;
    }

    DebugLines debug{&Collect};
    CameraTable table;
    FakeNetTables net;
    NicTable nics{net, debug};
    RecordingSink sink{LANG_ENGLISH};
    RecordingSink japanese{LANG_JAPANESE};
    SearchRequest request;
    FakeCaptureDriver driver;
    FakeDatagramSockets sockets;
    FakeDetailQueries queries;
    FakeClock clock;
    SearchRun* search = nullptr;
    CameraReach* cameraReach = nullptr;  // the searches' temporary addresses, when set
    int queriesSent = 0;
    std::optional<SearchOutcome> outcome;
    int expectedRows = 0;
    long long m_sleptBefore = 0, m_sleptNow = 0;
    std::function<void(long long)> atSleep;
};

TEST_F(SearchTest, WithoutAConnectedInterfaceTheBroadcastStillGoesOutAndTheStatusSaysWhy) {
    net.Connect({});
    for (const int lang : {LANG_ENGLISH, LANG_JAPANESE}) {
        RunSearch(lang);
        EXPECT_EQ(queriesSent, 3);
        EXPECT_TRUE(SendLines().empty()) << "no interface socket, so no per-slot line";
        EXPECT_EQ(sockets.OpenCount(), 0u);
        EXPECT_TRUE(driver.Opened().empty());
        EXPECT_EQ(LastStatus(SinkFor(lang)), Only(StatusCode::NoInterface));
        EXPECT_EQ(SinkFor(lang).States(), kOneSearch);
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
    // Queries just past 1 s apart, the end just past 1 s after the third: the 10 ms cycles are
    // cut short where a query or the end falls due, and nothing is slept after the end.
    EXPECT_GT(clock.Slept(), 3000);
    EXPECT_LE(clock.Slept(), 3003);
    // Only the first round writes debug lines, one per interface of the search.
    const auto lines = SendLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("nicNum:0, sendto:", 0), 0u);
    EXPECT_EQ(lines[1].rfind("nicNum:1, sendto:", 0), 0u);
    EXPECT_TRUE(sink.Items().empty());
    EXPECT_EQ(sink.RowUpdates(), 0);
    EXPECT_EQ(LastStatus(sink), Only(StatusCode::Clear));
    EXPECT_EQ(sink.States(), kOneSearch);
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

// Another program holds UDP port 80 on the first interface's address: that interface's socket
// is closed unused (its queries would leave by the default route), the user is told which
// address and why, and the search goes on with the other interface.
TEST_F(SearchTest, APortTakenOnOneInterfaceIsToldAndTheOtherStillSearches) {
    sockets.bindErrors["10.77.0.1"] = 10048;
    AddCamera(1, "TR-Y81", 1);
    RunSearch();
    EXPECT_EQ(queriesSent, 3);
    const std::string query = "system.id\r\n";
    EXPECT_EQ(sockets.CallsOf(4), (std::vector<std::string>{"open", "nonblocking", "ttl 32",
                                                            "bind 10.77.0.1:80", "close"}))
        << "nothing goes out of a socket that is not bound to its interface";
    const auto other = sockets.CallsOf(5);
    EXPECT_EQ(std::count(other.begin(), other.end(), "send 239.0.255.255:80 " + query), 3);
    EXPECT_EQ(sockets.OpenCount(), 0u);
    EXPECT_EQ(SendLines(), (std::vector<std::string>{"nicNum:1, sendto:11\n"}));

    const auto failures = sink.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, FailureCode::SearchPortTaken);
    EXPECT_EQ(failures[0].address, "10.77.0.1");
    EXPECT_EQ(failures[0].socketError, 10048);
    // The camera on the other interface is found and counted as usual.
    EXPECT_EQ(LastStatus(sink), Detected(1));
    EXPECT_EQ(sink.States(), kOneSearch);
}

// More connected interfaces than a search has slots for: the first eight are searched, and the
// status says how many were left out and how to reach them.
TEST_F(SearchTest, InterfacesBeyondTheLastSlotAreToldOf) {
    std::vector<IpAddrRow> rows;
    rows.reserve(kNicSlots + 2);
    for (int i = 0; i < kNicSlots + 2; ++i)
        rows.push_back(
            {FakeNetTables::Address(10, 80 + i, 0, 1), static_cast<std::uint32_t>(2 + i)});
    net.Connect(rows);
    AddCamera(1, "TR-Y81");
    RunSearch();
    EXPECT_EQ(net.flushes.size(), static_cast<std::size_t>(kNicSlots));
    EXPECT_EQ(LastStatus(sink), Detected(1, false, 2));
    // Narrowed to interfaces that all fit, nothing is left out.
    request.interfaces = {"eth2", "eth11"};
    driver.Push(0, UdpFrame(CameraMac(1), CameraIp(1), Reply("TR-Y81", "24")));
    RunSearch();
    EXPECT_EQ(LastStatus(sink), Detected(1));
}

// More cameras than the list has rows: the 255 listed are counted, and the status says that
// more answered.
TEST_F(SearchTest, ACameraBeyondTheLastRowIsToldOf) {
    for (int i = 0; i < kCameraRows + 1; ++i) {
        const std::array<std::uint8_t, 4> ip = {10, 77, std::uint8_t(1 + i / 200),
                                                std::uint8_t(1 + i % 200)};
        const std::array<std::uint8_t, 6> mac = {
            2, 0, 0, 0, std::uint8_t(i / 200), std::uint8_t(i % 200)};
        driver.Push(0, UdpFrame(mac, ip, Reply("TR-Y81", "24")));
    }
    expectedRows = kCameraRows;
    // The capture thread reads in real time: the passes wait until it has taken every frame.
    atSleep = [this](long long) {
        for (int i = 0; i < 200 && !driver.Drained(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    RunSearch();
    EXPECT_EQ(table.m_nCameraCount, kCameraRows);
    EXPECT_EQ(LastStatus(sink), Detected(255, true));
}

// A password no request could carry: the search does not start, and the user hears why.
TEST_F(SearchTest, APasswordTooLongForAnyRequestStartsNoSearch) {
    request.password.assign(kMaxPasswordBytes + 1, 'p');
    RunSearch();
    EXPECT_EQ(queriesSent, 0);
    EXPECT_TRUE(sink.States().empty());
    EXPECT_TRUE(sockets.Calls().empty());
    EXPECT_TRUE(net.flushes.empty());
    ASSERT_EQ(sink.Failures().size(), 1u);
    EXPECT_EQ(sink.Failures()[0].code, FailureCode::PasswordTooLong);
    // The longest password taken starts the search as usual.
    request.password.assign(kMaxPasswordBytes, 'p');
    RunSearch();
    EXPECT_EQ(queriesSent, 3);
}

// A password typed while the search runs: one no request could carry is refused, the search
// goes on with the password it had, and the user hears of it once however often it is typed.
const std::string kLongestPassword(kMaxPasswordBytes, 'p');
const std::string kTooLong(kMaxPasswordBytes + 1, 'p');
const std::string kTooLongByTwo(kMaxPasswordBytes + 2, 'p');

struct TypedCase {
    const char* name;
    std::string atStart;             // the request's password
    std::vector<std::string> typed;  // typed half a second into the search, in order
    std::vector<std::string> given;  // the passwords the detail queries were given
    bool asked;                      // the final pass asked the camera its details
    std::size_t refusals;            // PasswordTooLong reports
};

class PasswordTyped : public SearchTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(PasswordTyped, OneTooLongIsRefusedAndTheSearchKeepsTheOneItHad) {
    const TypedCase& c = GetParam();
    AddCamera(0, "TR-Y81");
    request.password = c.atStart;
    bool typed = false;
    atSleep = [this, &c, &typed](long long) {
        if (!Reached(500) || search == nullptr) return;
        for (const std::string& password : c.typed) search->SetPassword(password);
        typed = true;
    };
    RunSearch();
    ASSERT_TRUE(typed);
    EXPECT_EQ(queriesSent, 3) << "the search runs to its end";
    EXPECT_EQ(queries.Passwords(), c.given);
    EXPECT_EQ(queries.asked.empty(), !c.asked);
    std::size_t refusals = 0;
    for (const CoreFailure& failure : sink.Failures())
        if (failure.code == FailureCode::PasswordTooLong) ++refusals;
    EXPECT_EQ(refusals, c.refusals);
    EXPECT_EQ(sink.Failures().size(), c.refusals) << "no other failure";
    EXPECT_EQ(sink.States(), kOneSearch);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PasswordTyped,
    ::testing::Values(
        TypedCase{"TooLongKeepsTheEarlierAndIsToldOnce",
                  "secret",
                  {kTooLong, kTooLongByTwo, kTooLong},
                  {"secret"},
                  true,
                  1},
        TypedCase{"TooLongWithoutAnEarlierAsksNothing", "", {kTooLong}, {""}, false, 1},
        TypedCase{"TheLongestIsTaken", "", {kLongestPassword}, {"", kLongestPassword}, true, 0},
        TypedCase{
            "ARightOneAfterARefusedOneIsTaken", "", {kTooLong, "secret"}, {"", "secret"}, true, 1},
        TypedCase{"ClearedToNothingAsksNothing", "secret", {""}, {"secret", ""}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Between searches the window hands over every password typed: one too long is kept from the
// queries without a word, and the next search, which starts with it, says why it does not.
TEST_F(SearchTest, BetweenSearchesATooLongPasswordIsLeftToTheNextSearch) {
    SearchRun run(table, nics, sink, driver, queries, clock, sockets, debug);
    run.SetPassword(kTooLong);
    EXPECT_TRUE(queries.Passwords().empty());
    EXPECT_TRUE(sink.Failures().empty());
    request.password = kTooLong;
    run.OnSearch(request);
    run.WaitForSearchEnd();
    ASSERT_EQ(sink.Failures().size(), 1u);
    EXPECT_EQ(sink.Failures()[0].code, FailureCode::PasswordTooLong);
    EXPECT_TRUE(queries.Passwords().empty());
    EXPECT_EQ(run.QueriesSent(), 0);
}

// How a search went, as the run tells its caller: a search without some interface's socket is
// partial, one that could hear nothing (no capture) or did not start has failed. Each search
// tells its own.
struct SearchOutcomeCase {
    const char* name;
    bool portTaken;        // another program holds UDP port 80 on the first interface's address
    int enumError;         // non-zero: the capture library cannot list its adapters
    int openSlot;          // the capture adapter of this slot does not open; -1: all do
    bool passwordTooLong;  // no request could carry the password
    SearchOutcome outcome;
};

void PrintTo(const SearchOutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class SearchOutcomes : public SearchTest,
                       public ::testing::WithParamInterface<SearchOutcomeCase> {};

TEST_P(SearchOutcomes, TellHowTheSearchWent) {
    const SearchOutcomeCase& c = GetParam();
    if (c.portTaken) sockets.bindErrors["10.77.0.1"] = 10048;
    driver.failEnumWith = c.enumError;
    driver.failOpenAtSlot = c.openSlot;
    if (c.passwordTooLong) request.password.assign(kMaxPasswordBytes + 1, 'p');
    RunSearch();
    EXPECT_EQ(outcome, c.outcome);
    // Told by the run, not found out from the failures: each way has one of its own.
    EXPECT_EQ(sink.Failures().size(), (c.portTaken ? 1u : 0u) +
                                          (c.enumError != 0 || c.openSlot >= 0 ? 1u : 0u) +
                                          (c.passwordTooLong ? 1u : 0u));

    // The next search, with nothing in its way, tells its own.
    sockets.bindErrors.clear();
    driver.failEnumWith = 0;
    driver.failOpenAtSlot = -1;
    request.password.clear();
    RunSearch();
    EXPECT_EQ(outcome, SearchOutcome::Completed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SearchOutcomes,
    ::testing::Values(
        SearchOutcomeCase{"Completed", false, 0, -1, false, SearchOutcome::Completed},
        SearchOutcomeCase{"PortTaken", true, 0, -1, false, SearchOutcome::Partial},
        SearchOutcomeCase{"NoAdapterList", false, ERR_FINDALLDEVS, -1, false,
                          SearchOutcome::Failed},
        SearchOutcomeCase{"AdapterDoesNotOpen", false, 0, 1, false, SearchOutcome::Failed},
        // Nothing heard anywhere outweighs an interface left out.
        SearchOutcomeCase{"PortTakenAndNoCapture", true, 0, 0, false, SearchOutcome::Failed},
        SearchOutcomeCase{"PasswordTooLong", false, 0, -1, true, SearchOutcome::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

// The interfaces named in the request narrow the selection: only they are flushed, get a
// socket and are captured on; a name that matches nothing leaves the broadcast alone.
struct NarrowCase {
    const char* name;
    std::vector<std::string> interfaces;
    std::vector<std::string> bound;   // the addresses the interface sockets are bound to
    std::vector<std::string> opened;  // the adapters captured on
    std::vector<std::uint32_t> flushed;
    bool noInterface;  // the status says why nothing was searched
};

class InterfaceNarrowing : public SearchTest, public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(InterfaceNarrowing, OnlyTheNamedInterfacesGetASocketACaptureAndAFlush) {
    const NarrowCase& c = GetParam();
    request.interfaces = c.interfaces;
    RunSearch();
    EXPECT_EQ(queriesSent, 3);
    std::vector<std::string> bound;
    int groupSends = 0;
    for (const std::string& call : sockets.Calls()) {
        if (call.rfind("bind ", 0) == 0) bound.push_back(call.substr(call.find(' ', 5) + 1));
        if (call.rfind("send ", 0) == 0 && call.find(" 239.0.255.255:80 ") != std::string::npos)
            ++groupSends;
    }
    EXPECT_EQ(bound, c.bound);
    EXPECT_EQ(groupSends, 3 * static_cast<int>(c.bound.size()));
    EXPECT_EQ(driver.Opened(), c.opened);
    EXPECT_EQ(net.flushes, c.flushed);
    EXPECT_EQ(LastStatus(sink), Only(c.noInterface ? StatusCode::NoInterface : StatusCode::Clear));
}

INSTANTIATE_TEST_SUITE_P(
    Names, InterfaceNarrowing,
    ::testing::Values(NarrowCase{"NoneNamedTakesEvery",
                                 {},
                                 {"10.77.0.1:80", "10.78.0.1:80"},
                                 {"eth2", "eth3"},
                                 {2, 3},
                                 false},
                      NarrowCase{"OneNamed", {"eth3"}, {"10.78.0.1:80"}, {"eth3"}, {3}, false},
                      NarrowCase{"BothNamedInAnotherOrder",
                                 {"eth3", "eth2"},
                                 {"10.77.0.1:80", "10.78.0.1:80"},
                                 {"eth2", "eth3"},
                                 {2, 3},
                                 false},
                      NarrowCase{"UnknownName", {"wlan0"}, {}, {}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchTest, TheMinuteWrapNeitherStretchesNorShortensTheSearch) {
    FakeClock early(0), late(59500);
    long long slept[2] = {-1, -2};  // differ unless both searches ran and took as long
    int index = 0;
    for (FakeClock* c : {&early, &late}) {
        SearchRun run(table, nics, sink, driver, queries, *c, sockets, debug);
        run.OnSearch(request);
        run.WaitForSearchEnd();
        EXPECT_EQ(run.QueriesSent(), 3);
        slept[index++] = c->Slept();
    }
    EXPECT_EQ(slept[0], slept[1]);
}

TEST_F(SearchTest, CancelInTheFirstSecondSendsNoSecondQuery) {
    atSleep = [this](long long) {
        if (Reached(300) && search != nullptr) search->OnCancelSearch();
    };
    AddCamera(1, "TR-Y81");
    request.password = "secret";
    RunSearch();
    EXPECT_EQ(queriesSent, 1);
    EXPECT_LT(clock.Slept(), 320);
    // A cancelled search asks nothing but still shows what it found and the count.
    EXPECT_TRUE(queries.asked.empty());
    EXPECT_EQ(sink.Items().size(), 1u);
    EXPECT_EQ(LastStatus(sink), Detected(1));
    EXPECT_EQ(sink.States(), kOneSearch);
}

struct CountCase {
    int cameras;
    int lang;
    CoreStatus status;
    const char* lastNumber;  // the number the list shows on its last line
};

class SearchCount : public SearchTest, public ::testing::WithParamInterface<CountCase> {};

// Without a password, every pass after the one that found a camera finds its row unchanged:
// the sink hears of each row once over the whole search, not once a pass.
TEST_P(SearchCount, ListsTheCamerasOnceAndShowsTheCount) {
    const CountCase& c = GetParam();
    RecordingSink& shown = SinkFor(c.lang);
    for (int i = 0; i < c.cameras; ++i) AddCamera(i, "TR-Y81", i % 2);
    // Later answers of the same cameras arrive during the search.
    atSleep = [this, c](long long) {
        if (Reached(1500))
            for (int i = 0; i < c.cameras; ++i)
                driver.Push(0, UdpFrame(CameraMac(i), CameraIp(i), Reply("TR-Y81", "24")));
        if (Reached(1510)) WaitForRows(c.cameras);
    };
    RunSearch(c.lang);
    EXPECT_EQ(shown.Items().size(), static_cast<std::size_t>(c.cameras));
    EXPECT_EQ(table.m_nCameraCount, c.cameras);
    EXPECT_EQ(LastStatus(shown), c.status);
    EXPECT_EQ(shown.RowUpdates(), c.cameras);
    if (c.cameras > 0) {
        const auto items = shown.Items();
        EXPECT_EQ(items[0],
                  (std::vector<std::string>{"001", "TR-Y81", "10.77.0.10", "255.255.255.0",
                                            "02-00-00-00-00-00", "", "", ""}));
        EXPECT_EQ(items.back()[0], c.lastNumber);
    }
    // No password: nothing is asked and no static entry is written.
    EXPECT_TRUE(queries.asked.empty());
    EXPECT_TRUE(std::none_of(net.calls.begin(), net.calls.end(),
                             [](const std::string& s) { return s.rfind("create", 0) == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Counts, SearchCount,
                         ::testing::Values(CountCase{1, LANG_ENGLISH, Detected(1), "001"},
                                           CountCase{3, LANG_ENGLISH, Detected(3), "003"},
                                           CountCase{40, LANG_ENGLISH, Detected(40), "040"},
                                           CountCase{2, LANG_JAPANESE, Detected(2), "002"},
                                           CountCase{0, LANG_JAPANESE, Only(StatusCode::Clear),
                                                     ""}));

// The questions asked of camera `row`, in the order they were asked.
std::vector<std::string> AskedOf(const std::vector<std::string>& asked, int row) {
    std::vector<std::string> out;
    const std::string suffix = " " + std::to_string(row);
    for (const std::string& question : asked)
        if (question.size() > suffix.size() &&
            question.compare(question.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(question);
    return out;
}

TEST_F(SearchTest, WithAPasswordTheFinalPassAsksEachCameraItsQuestionsInOrder) {
    AddCamera(0, "TR-Y81");  // answers everything
    AddCamera(1, "TR-A5");   // gives no version, which is not reported for it
    AddCamera(2, "TR-S94");  // gives no version, which is reported
    request.password = "secret";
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
    EXPECT_EQ(queries.asked.size(), 5u);
    EXPECT_EQ(AskedOf(queries.asked, 0),
              (std::vector<std::string>{"version 0", "gateway 0", "dhcp 0"}));
    EXPECT_EQ(AskedOf(queries.asked, 1), (std::vector<std::string>{"version 1"}));
    EXPECT_EQ(AskedOf(queries.asked, 2), (std::vector<std::string>{"version 2"}));
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0][5], "10.77.0.1");
    EXPECT_EQ(items[0][6], "DHCP Disable");
    EXPECT_EQ(items[0][7], "1.23");
    EXPECT_EQ(LastStatus(sink), Only(StatusCode::VersionFailed));
    // Each row once when found, and once more only for the camera whose details came.
    EXPECT_EQ(sink.RowUpdates(), 3 + 1);
    // Each camera got its static entry on the interface it answered on, and the entries of the
    // cameras asked at once stand side by side: the interface was flushed once, at the start.
    // The search's other interface was never touched again either.
    EXPECT_EQ(std::count(net.calls.begin(), net.calls.end(), "create 2"), 3);
    EXPECT_EQ(std::count(net.calls.begin(), net.calls.end(), "flush 2"), 1);
    EXPECT_EQ(std::count(net.calls.begin(), net.calls.end(), "create 3"), 0);
    EXPECT_EQ(std::count(net.calls.begin(), net.calls.end(), "flush 3"), 1);
    std::vector<IpNetRow> entries;
    net.GetIpNetTable(entries);
    EXPECT_EQ(entries.size(), 3u);
}

TEST_F(SearchTest, TheFinalPassAsksSixteenCamerasAtOnceAndKeepsTheListInOrder) {
    constexpr int kCameras = 40;
    for (int i = 0; i < kCameras; ++i) AddCamera(i, "TR-Y81", i % 2);
    request.password = "secret";
    // A camera is in flight from its first question to the end of its last.
    std::mutex mutex;
    std::condition_variable changed;
    int inFlight = 0, most = 0;
    bool gaveUp = false;
    queries.version = [&](int row) {
        std::unique_lock lock(mutex);
        most = std::max(most, ++inFlight);
        changed.notify_all();
        // The first cameras wait for each other, so the bound is reached, not only kept.
        if (!gaveUp && !changed.wait_for(lock, std::chrono::seconds(5),
                                         [&] { return most >= SearchRun::kCamerasAskedAtOnce; }))
            gaveUp = true;
        CopyText(table.m_cameraTable[row].szVersion, "1.23");
        return true;
    };
    queries.gateway = [this](int row) {
        CopyText(table.m_cameraTable[row].szGateway, "10.77.0.1");
        return true;
    };
    queries.dhcp = [&](int row) {
        CopyText(table.m_cameraTable[row].szDhcp, "DHCP Enable");
        std::lock_guard lock(mutex);
        --inFlight;
        return true;
    };
    RunSearch();
    EXPECT_EQ(most, SearchRun::kCamerasAskedAtOnce);
    EXPECT_FALSE(gaveUp);
    for (int row = 0; row < kCameras; ++row) {
        const std::string r = std::to_string(row);
        EXPECT_EQ(AskedOf(queries.asked, row),
                  (std::vector<std::string>{"version " + r, "gateway " + r, "dhcp " + r}));
    }
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kCameras));
    for (int row = 0; row < kCameras; ++row) {
        const auto& item = items[static_cast<std::size_t>(row)];
        // The list's numbers count from 001, three digits wide.
        char number[8];
        std::snprintf(number, sizeof number, "%03d", row + 1);
        EXPECT_EQ(item[0], number);
        EXPECT_EQ(item[2], FieldText(table.m_cameraTable[row].szIp));
        EXPECT_EQ(item[7], "1.23");
    }
    EXPECT_EQ(LastStatus(sink), Detected(40));
    // Once when found, once when its details came.
    EXPECT_EQ(sink.RowUpdates(), 2 * kCameras);
}

TEST_F(SearchTest, ACameraStillBeingAskedHoldsUpNoOtherRow) {
    constexpr int kCameras = 20;
    for (int i = 0; i < kCameras; ++i) AddCamera(i, "TR-Y81");
    request.password = "secret";
    // Camera 0 answers only once every other camera shows its version, or after 5 s.
    bool othersShownFirst = false;
    queries.version = [&](int row) {
        if (row == 0) {
            for (int i = 0; i < 500 && !othersShownFirst; ++i) {
                const auto items = sink.Items();
                othersShownFirst = items.size() == kCameras &&
                                   std::all_of(items.begin() + 1, items.end(),
                                               [](const std::vector<std::string>& item) {
                                                   return item[7] == "1.23";
                                               });
                if (!othersShownFirst) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        CopyText(table.m_cameraTable[row].szVersion, "1.23");
        return true;
    };
    RunSearch();
    EXPECT_TRUE(othersShownFirst);
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kCameras));
    EXPECT_EQ(items[0][7], "1.23");
}

TEST_F(SearchTest, ACameraIsReportedWhenItsAnswerIsCapturedNotAtTheNextPass) {
    AddCamera(0, "TR-Y81");
    // A second camera answers half a second after the first query, while the search waits for
    // the second; its row must be reported before that query goes out.
    std::size_t itemsBeforeSecondQuery = 0;
    atSleep = [this, &itemsBeforeSecondQuery](long long) {
        if (Reached(500)) {
            driver.Push(0, UdpFrame(CameraMac(1), CameraIp(1), Reply("TR-S94", "24")));
            for (int i = 0; i < 1000 && sink.Items().size() < 2; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (Reached(1000)) itemsBeforeSecondQuery = sink.Items().size();
    };
    RunSearch();
    EXPECT_EQ(itemsBeforeSecondQuery, 2u);
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1][1], "TR-S94");
    // One report per row: the passes find nothing new to say.
    EXPECT_EQ(sink.RowUpdates(), 2);
}

TEST_F(SearchTest, ANeighbourTableThatMapsTheAddressElsewhereShowsTheAnswersAsDashes) {
    FakeNetTables refusing({{InetAddr("10.77.0.1"), 2}, {InetAddr("10.78.0.1"), 3}});
    refusing.refusedEntry = InetAddr("10.77.0.10");
    NicTable refusingNics(refusing);
    AddCamera(0, "TR-Y81");
    AddCamera(1, "TR-A5");
    request.password = "secret";
    // Something else answers for the first camera's address during the search, and the
    // camera's own entry cannot be written over it.
    atSleep = [this, &refusing](long long) {
        if (Reached(1500)) refusing.neighbours.push_back(Neighbour("10.77.0.10", 0x99));
    };
    queries.version = [this](int row) {
        CopyText(table.m_cameraTable[row].szVersion, "1.23");
        return true;
    };
    // As the camera's answer is read: the text and its number.
    queries.gateway = [this](int row) {
        SetCameraGateway(table.m_cameraTable[row], 0x0A4D0001u);  // 10.77.0.1
        return true;
    };
    RunSearchOn(refusingNics, sink);
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0][5], "-");
    EXPECT_EQ(items[0][6], "");  // never known, so not replaced
    EXPECT_EQ(items[0][7], "-");
    EXPECT_EQ(items[1][5], "10.77.0.1");
    EXPECT_EQ(items[1][7], "1.23");
    // What the camera answered stays in the row; the dashes are made from the marks.
    EXPECT_STREQ(table.m_cameraTable[0].szVersion, "1.23");
    EXPECT_STREQ(table.m_cameraTable[0].szGateway, "10.77.0.1");
    EXPECT_EQ(table.m_cameraTable[1].dwGateway, 0x0A4D0001u);
    EXPECT_EQ(LastStatus(sink), Detected(2));
    // The facts behind the dashes, in the table and as reported: the details that were known
    // are marked (the DHCP state never was), and the camera's neighbour entry disagrees.
    EXPECT_EQ(table.m_cameraTable[0].nUnvouched, 3);  // version and gateway
    EXPECT_EQ(table.m_cameraTable[1].nUnvouched, 0);
    EXPECT_EQ(table.m_cameraTable[0].bNeighbourMismatch, 1);
    EXPECT_EQ(table.m_cameraTable[1].bNeighbourMismatch, 0);
    const auto rows = sink.Rows();
    EXPECT_EQ(rows.at(0).nUnvouched, 3);
    EXPECT_STREQ(rows.at(0).szVersion, "1.23");
    EXPECT_EQ(rows.at(0).bNeighbourMismatch, 1);
    EXPECT_EQ(rows.at(1).bNeighbourMismatch, 0);
}

// One camera at 10.77.0.10 (MAC ...-00) and a neighbour entry for its address that appears
// during the search: whether the details stay, and the mismatch fact behind them.
struct MismatchCase {
    const char* name;
    bool password;
    std::uint8_t entryMac;  // last byte of the entry's MAC; the camera's own is 0x00
    bool writeRefused;      // the camera's static entry cannot be written
    std::int32_t mismatch;
    const char* versionCell;
};

class NeighbourMismatch : public SearchTest, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(NeighbourMismatch, TheFlagFollowsTheNeighbourTableAndTheDashesFollowTheFlag) {
    const MismatchCase& c = GetParam();
    FakeNetTables tables({{InetAddr("10.77.0.1"), 2}});
    if (c.writeRefused) tables.refusedEntry = InetAddr("10.77.0.10");
    NicTable tableNics(tables);
    AddCamera(0, "TR-Y81");
    if (c.password) request.password = "secret";
    const std::uint8_t entryMac = c.entryMac;
    atSleep = [this, &tables, entryMac](long long) {
        if (Reached(1500)) tables.neighbours.push_back(Neighbour("10.77.0.10", entryMac));
    };
    queries.version = [this](int row) {
        CopyText(table.m_cameraTable[row].szVersion, "1.23");
        return true;
    };
    RunSearchOn(tableNics, sink);
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0][7], c.versionCell);
    EXPECT_EQ(table.m_cameraTable[0].bNeighbourMismatch, c.mismatch);
    EXPECT_EQ(sink.Rows().at(0).bNeighbourMismatch, c.mismatch);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NeighbourMismatch,
    ::testing::Values(
        MismatchCase{"OwnEntryWithoutPassword", false, 0x00, false, 0, ""},
        MismatchCase{"ForeignEntryWithoutPassword", false, 0x99, false, 1, ""},
        MismatchCase{"ForeignEntryReplacedByTheStaticOne", true, 0x99, false, 0, "1.23"},
        MismatchCase{"ForeignEntryThatStays", true, 0x99, true, 1, "-"},
        // The entries of the cameras asked at once stand side by side, so a
        // refused write leaves the camera's own entry in place.
        MismatchCase{"OwnEntryKeptWhenTheWriteIsRefused", true, 0x00, true, 0, "1.23"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without details the neighbour table is read at most once for each of the four passes,
// however many cameras a pass goes through (a pass that meets no camera reads nothing). With
// details each camera asked is also looked up once after its questions. The entries are there,
// so no detail is dashed.
struct ReadCase {
    const char* name;
    int cameras;
    bool password;
};

class NeighbourReads : public SearchTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(NeighbourReads, OncePerPassNotOncePerRow) {
    const ReadCase& c = GetParam();
    FakeNetTables recording({{InetAddr("10.77.0.1"), 2}, {InetAddr("10.78.0.1"), 3}});
    recording.keepsWrites = false;
    for (int i = 0; i < c.cameras; ++i) {
        AddCamera(i, "TR-Y81", i % 2);
        const std::string ip = "10.77.0." + std::to_string(10 + i);
        recording.neighbours.push_back(
            Neighbour(ip.c_str(), static_cast<std::uint8_t>(i), i % 2 == 0 ? 2 : 3));
    }
    NicTable recordingNics(recording);
    if (c.password) request.password = "secret";
    queries.version = [this](int row) {
        CopyText(table.m_cameraTable[row].szVersion, "1.23");
        return true;
    };
    RunSearchOn(recordingNics, sink);
    ASSERT_EQ(queriesSent, 3);
    const long reads = std::count(recording.calls.begin(), recording.calls.end(), "neigh");
    const long asked = c.password ? c.cameras : 0;
    EXPECT_GE(reads, asked + 1);
    EXPECT_LE(reads, asked + 4);
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), static_cast<std::size_t>(c.cameras));
    for (const auto& item : items) EXPECT_EQ(item[7], c.password ? "1.23" : "");
}

INSTANTIATE_TEST_SUITE_P(Table, NeighbourReads,
                         ::testing::Values(ReadCase{"OneCamera", 1, false},
                                           ReadCase{"FortyCameras", 40, false},
                                           ReadCase{"FortyCamerasWithDetails", 40, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two cameras on two subnets the PC has no address in, both answering on the first interface,
// and a PC that may not add an address there: the search says so once, not once per subnet, and
// asks neither camera, since the routes would take their questions, the password in them, out
// of another interface. Switched off in the request, no address is probed for or asked for at
// all, and neither camera is asked either. Each is listed and named with its reason.
struct ForeignCase {
    const char* name;
    bool temporaryAddresses;
    std::vector<std::string> addressCalls;  // sorted: the cameras are asked side by side
    bool probed;
    std::size_t refusals;  // TemporaryAddressNotAllowed reports
    NotReachedReason reason;
};

class ForeignCameras : public SearchTest, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignCameras, TheMissingRightIsToldOnceAndNeitherCameraIsAsked) {
    const ForeignCase& c = GetParam();
    net.Connect({{InetAddr("10.77.0.1"), 2, 24}, {InetAddr("10.78.0.1"), 3, 24}});
    // The probes' waits run on a clock of their own, apart from the search's.
    FakeClock probeClock;
    FakeArpNetwork arp{probeClock};
    FakeTemporaryAddresses addresses;
    addresses.addAnswer = AddressChange::NotAllowed;
    CameraReach reach{net, addresses, arp, probeClock};
    cameraReach = &reach;
    expectedRows = 2;
    driver.Push(0, UdpFrame(CameraMac(1), {192, 168, 0, 90}, Reply("TR-Y81", "24")));
    driver.Push(0, UdpFrame(CameraMac(2), {172, 16, 5, 20}, Reply("TR-Y81", "24")));
    request.password = "secret";
    request.temporaryAddresses = c.temporaryAddresses;
    RunSearch();
    cameraReach = nullptr;

    std::vector<std::string> calls = addresses.Calls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, c.addressCalls);
    EXPECT_EQ(arp.Sent().empty(), !c.probed);
    std::size_t refusals = 0;
    std::vector<std::string> notAsked;
    for (const CoreFailure& failure : sink.Failures()) {
        if (failure.code == FailureCode::TemporaryAddressNotAllowed) ++refusals;
        if (failure.code != FailureCode::CameraNotAsked) continue;
        EXPECT_EQ(failure.notReached, c.reason) << failure.ip;
        EXPECT_EQ(failure.model, "TR-Y81");
        notAsked.push_back(std::to_string(failure.row) + " " + failure.ip);
    }
    std::sort(notAsked.begin(), notAsked.end());
    EXPECT_EQ(notAsked, (std::vector<std::string>{"0 192.168.0.90", "1 172.16.5.20"}));
    EXPECT_EQ(refusals, c.refusals);
    ASSERT_EQ(sink.Items().size(), 2u);
    EXPECT_EQ(sink.Items()[0][2], "192.168.0.90");
    EXPECT_EQ(sink.Items()[1][2], "172.16.5.20");
    EXPECT_TRUE(queries.asked.empty()) << queries.asked.front();
    const auto rows = sink.Rows();
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(table.m_cameraTable[row].dwReachedFrom, 0u);
        EXPECT_EQ(rows.at(row).dwReachedFrom, 0u);
    }
    // Not asked, a camera is no version failure of its own.
    EXPECT_EQ(LastStatus(sink).code, StatusCode::CamerasDetected);
    EXPECT_EQ(LastStatus(sink).count, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, ForeignCameras,
                         ::testing::Values(ForeignCase{"NotAllowed",
                                                       true,
                                                       {"add-address 2 172.16.5.254/24 120",
                                                        "add-address 2 192.168.0.254/24 120"},
                                                       true,
                                                       1,
                                                       NotReachedReason::NoAddressAdded},
                                           ForeignCase{"SwitchedOffInTheRequest",
                                                       false,
                                                       {},
                                                       false,
                                                       0,
                                                       NotReachedReason::TemporaryAddressesOff}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a laptop (the uplink 192.0.2.10/24 with its default route via 192.0.2.1, the camera
// interface 10.77.0.1/24), devices on the camera segment answer as the PC's uplink address and
// as its router. The first is no camera at all: dropped, and told in the debug lines. The second
// is listed, not asked and named with its reason, and the camera interface gets no address or
// route for it. The camera beside them is asked as ever.
TEST_F(SearchTest, AnswersAsThePcOrItsRouterAreDroppedOrLeftUnasked) {
    net.Connect({{InetAddr("192.0.2.10"), 1, 24}, {InetAddr("10.77.0.1"), 2, 24}});
    IpForwardRow defaultRoute;
    defaultRoute.dwForwardIfIndex = 1;
    defaultRoute.dwForwardNextHop = InetAddr("192.0.2.1");
    net.routes = {defaultRoute};
    FakeClock probeClock;
    FakeArpNetwork arp{probeClock};
    FakeTemporaryAddresses addresses;
    CameraReach reach{net, addresses, arp, probeClock};
    cameraReach = &reach;
    expectedRows = 2;
    // Slot 1 is the camera interface (index 2), in the order the answers came.
    driver.Push(1, UdpFrame(CameraMac(1), {192, 0, 2, 10}, Reply("TR-Y81", "24")));
    driver.Push(1, UdpFrame(CameraMac(2), {192, 0, 2, 1}, Reply("TR-Y81", "24")));
    driver.Push(1, UdpFrame(CameraMac(3), {10, 77, 0, 11}, Reply("TR-Y81", "24")));
    request.password = "secret";
    RunSearch();
    cameraReach = nullptr;

    const auto items = sink.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0][2], "192.0.2.1");
    EXPECT_EQ(items[1][2], "10.77.0.11");
    EXPECT_TRUE(addresses.Calls().empty());
    EXPECT_TRUE(AskedOf(queries.asked, 0).empty());
    EXPECT_EQ(AskedOf(queries.asked, 1).at(0), "version 1");
    std::vector<std::string> notAsked;
    for (const CoreFailure& failure : sink.Failures()) {
        EXPECT_EQ(failure.code, FailureCode::CameraNotAsked);
        EXPECT_EQ(failure.notReached, NotReachedReason::HeldElsewhere);
        notAsked.push_back(failure.ip);
    }
    EXPECT_EQ(notAsked, std::vector<std::string>{"192.0.2.1"});
    std::lock_guard lock(g_linesMutex);
    EXPECT_EQ(std::count(g_lines.begin(), g_lines.end(),
                         "capture: answer from 192.0.2.10 dropped: no camera has that address\n"),
              1);
}

TEST_F(SearchTest, ASecondSearchClearsTheTableAndFindsTheCamerasAgain) {
    AddCamera(0, "TR-Y81");
    RunSearch();
    ASSERT_EQ(sink.Items().size(), 1u);
    expectedRows = 0;
    AddCamera(5, "TR-S94");
    RunSearch();
    const auto items = sink.Items();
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
    SearchRun run(table, nics, sink, driver, queries, clock, sockets, debug);
    run.OnSearch(request);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    run.Shutdown();
    EXPECT_FALSE(run.IsSearching());
    EXPECT_LT(run.QueriesSent(), 3);
    EXPECT_FALSE(driver.IsOpen(0));
    EXPECT_FALSE(driver.IsOpen(1));
    EXPECT_EQ(sink.States(), kOneSearch);

    // The capture has ended for good: a camera that answers now is not read, and the next
    // search captures afresh and finds it.
    const int readsBefore = driver.delivered.load();
    driver.Push(1, UdpFrame(CameraMac(7), CameraIp(7), Reply("TR-S94", "24")));
    EXPECT_EQ(driver.delivered.load(), readsBefore);
    EXPECT_FALSE(driver.Drained());
    slow = false;
    clock.ResetSlept();
    expectedRows = 1;
    run.OnSearch(request);
    run.WaitForSearchEnd();
    EXPECT_TRUE(driver.Drained());
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0][1], "TR-S94");
    // The capture thread closes its adapters after the search has ended; shutting down waits
    // for that.
    run.Shutdown();
    EXPECT_FALSE(driver.IsOpen(0));
    EXPECT_FALSE(driver.IsOpen(1));
}

}  // namespace

namespace {

// Cameras that share an address, each with its own MAC: every request follows the neighbour
// entry written last, so each camera's questions must run between its own entry and its own
// neighbour check, and no two cameras of one interface and address may be asked at once.
struct SharedAddressCamera {
    std::uint8_t last;  // of the address 10.77.0.x
    int slot;           // the capture slot it answers on: 0 is interface 2, 1 interface 3
};

struct SharedAddressCase {
    const char* name;
    // Camera n (from 1) has the MAC 02-00-00-00-00-0n.
    std::vector<SharedAddressCamera> cameras;
    // What each key (address@interface) saw, in order: the entries written (by MAC) and the
    // questions (by camera).
    std::map<std::string, std::vector<std::string>> perKey;
};

void PrintTo(const SharedAddressCase& c, std::ostream* os) {
    *os << c.name;
}

// What one key sees of cameras asked one after the other: each camera's entry, then its
// three questions (camera n has the MAC 02-00-00-00-00-nn, n in hex).
std::vector<std::string> OneAfterTheOther(std::initializer_list<const char*> cameras) {
    std::vector<std::string> events;
    for (const std::string camera : cameras) {
        events.push_back("entry 02-00-00-00-00-" + camera);
        for (const char* question : {"version ", "gateway ", "dhcp "})
            events.push_back(question + camera);
    }
    return events;
}

class SharedAddress : public SearchTest, public ::testing::WithParamInterface<SharedAddressCase> {};

TEST_P(SharedAddress, CamerasOfOneKeyAreAskedOneAfterTheOtherAndTheRestSideBySide) {
    const SharedAddressCase& c = GetParam();
    FakeNetTables tables({{InetAddr("10.77.0.1"), 2}, {InetAddr("10.78.0.1"), 3}});
    NicTable keyedNics(tables);
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::vector<std::string>> perKey;
    std::map<std::string, int> inFlight, most;
    std::set<std::string> keysAsked;
    bool gaveUp = false;
    // Each entry written, logged with its key.
    tables.onCreate = [&](const IpNetRow& row) {
        MacAddress mac{};
        std::copy(row.bPhysAddr, row.bPhysAddr + mac.size(), mac.begin());
        std::lock_guard lock(mutex);
        perKey[InetNtoa(row.dwAddr) + "@" + std::to_string(row.dwIndex)].push_back("entry " +
                                                                                   MacText(mac));
    };
    const auto keyOf = [this](int row) {
        const CAMERA_INFO& info = table.m_cameraTable[row];
        return FieldText(info.szIp) + "@" + std::to_string(info.dwIfIndex);
    };
    // The camera's number: the last byte of its MAC.
    const auto cameraOf = [this](int row) {
        const std::string mac = FieldText(table.m_cameraTable[row].szMac);
        return mac.substr(mac.size() - 2);
    };

    int cameras = 0;
    for (const SharedAddressCamera& camera : c.cameras) {
        ++cameras;
        driver.Push(camera.slot,
                    UdpFrame(CameraMac(cameras), {10, 77, 0, camera.last}, Reply("TR-Y81", "24")));
    }
    expectedRows = cameras;
    const std::size_t keys = c.perKey.size();
    request.password = "secret";
    queries.version = [&](int row) {
        const std::string key = keyOf(row);
        {
            std::unique_lock lock(mutex);
            perKey[key].push_back("version " + cameraOf(row));
            most[key] = std::max(most[key], ++inFlight[key]);
            keysAsked.insert(key);
            changed.notify_all();
            // Every key has a camera in flight before any of them answers: the keys are asked
            // side by side, and a second camera of a key would be in flight now if it could.
            if (!gaveUp && !changed.wait_for(lock, std::chrono::seconds(5),
                                             [&] { return keysAsked.size() == keys; }))
                gaveUp = true;
        }
        CopyText(table.m_cameraTable[row].szVersion, "1." + cameraOf(row));
        return true;
    };
    queries.gateway = [&](int row) {
        {
            std::lock_guard lock(mutex);
            perKey[keyOf(row)].push_back("gateway " + cameraOf(row));
        }
        CopyText(table.m_cameraTable[row].szGateway, "192.0.2." + cameraOf(row));
        return true;
    };
    queries.dhcp = [&](int row) {
        CopyText(table.m_cameraTable[row].szDhcp, "DHCP Enable");
        std::lock_guard lock(mutex);
        const std::string key = keyOf(row);
        perKey[key].push_back("dhcp " + cameraOf(row));
        --inFlight[key];
        return true;
    };
    RunSearchOn(keyedNics, sink);

    EXPECT_FALSE(gaveUp);
    EXPECT_EQ(perKey, c.perKey);
    for (const auto& [key, peak] : most) EXPECT_EQ(peak, 1) << key;
    // Each camera's neighbour check came before the next camera's entry: every camera shows
    // its own answers, none of them dashed.
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), static_cast<std::size_t>(cameras));
    for (std::size_t row = 0; row < items.size(); ++row) {
        const auto& item = items[row];
        const std::string camera = item[4].substr(item[4].size() - 2);
        EXPECT_EQ(item[5], "192.0.2." + camera) << item[4];
        EXPECT_EQ(item[7], "1." + camera) << item[4];
        EXPECT_EQ(table.m_cameraTable[row].bNeighbourMismatch, 0) << item[4];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SharedAddress,
    ::testing::Values(
        SharedAddressCase{
            "ThreeOnOneAddressOneOnAnother",
            {{90, 0}, {90, 0}, {90, 0}, {91, 0}},
            {{"10.77.0.90@2",
              {"entry 02-00-00-00-00-01", "version 01", "gateway 01", "dhcp 01",
               "entry 02-00-00-00-00-02", "version 02", "gateway 02", "dhcp 02",
               "entry 02-00-00-00-00-03", "version 03", "gateway 03", "dhcp 03"}},
             {"10.77.0.91@2", {"entry 02-00-00-00-00-04", "version 04", "gateway 04", "dhcp 04"}}}},
        // The other address's camera comes between them in the list.
        SharedAddressCase{
            "TheOtherAddressBetweenThem",
            {{90, 0}, {91, 0}, {90, 0}, {90, 0}},
            {{"10.77.0.90@2",
              {"entry 02-00-00-00-00-01", "version 01", "gateway 01", "dhcp 01",
               "entry 02-00-00-00-00-03", "version 03", "gateway 03", "dhcp 03",
               "entry 02-00-00-00-00-04", "version 04", "gateway 04", "dhcp 04"}},
             {"10.77.0.91@2", {"entry 02-00-00-00-00-02", "version 02", "gateway 02", "dhcp 02"}}}},
        // The same address behind two interfaces is two keys.
        SharedAddressCase{
            "TheSameAddressOnTwoInterfaces",
            {{90, 0}, {90, 1}, {90, 0}, {91, 0}},
            {{"10.77.0.90@2",
              {"entry 02-00-00-00-00-01", "version 01", "gateway 01", "dhcp 01",
               "entry 02-00-00-00-00-03", "version 03", "gateway 03", "dhcp 03"}},
             {"10.77.0.90@3", {"entry 02-00-00-00-00-02", "version 02", "gateway 02", "dhcp 02"}},
             {"10.77.0.91@2", {"entry 02-00-00-00-00-04", "version 04", "gateway 04", "dhcp 04"}}}},
        // More cameras on one address than are asked at once: they take one thread, not all,
        // and the camera on the other address is asked while the first of them is.
        SharedAddressCase{"MoreOnOneAddressThanAreAskedAtOnce",
                          {{90, 0},
                           {90, 0},
                           {90, 0},
                           {90, 0},
                           {90, 0},
                           {90, 0},
                           {90, 0},
                           {90, 0},
                           {90, 0},
                           {90, 0},
                           {90, 0},
                           {90, 0},
                           {90, 0},
                           {90, 0},
                           {90, 0},
                           {90, 0},
                           {90, 0},
                           {91, 0}},
                          {{"10.77.0.90@2",
                            OneAfterTheOther({"01", "02", "03", "04", "05", "06", "07", "08", "09",
                                              "0a", "0b", "0c", "0d", "0e", "0f", "10", "11"})},
                           {"10.77.0.91@2", OneAfterTheOther({"12"})}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
