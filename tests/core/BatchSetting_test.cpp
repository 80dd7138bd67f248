// A batch of cameras set in one go: its checks as a whole, the consecutive choice of a range,
// and its run (the writes side by side, cameras of one address one after the other, the holder
// of an address first, the verification, cancel), over a fake ARP segment and a recording
// writer.
#include "core/BatchSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/CoreSession.h"
#include "lan/CameraReach.h"
#include "model/AddressText.h"
#include "platform/Sockets.h"
#include "support/FakeArp.h"
#include "support/FakeTemporaryAddresses.h"
#include "support/Fakes.h"
#include "support/RecordingSink.h"
#include "support/ScriptedPeer.h"
#include "support/TestRows.h"

namespace {

constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}
constexpr std::uint32_t Lan(unsigned d) {
    return Ip(192, 168, 0, d);
}
constexpr std::uint32_t kMask24 = Ip(255, 255, 255, 0);
constexpr std::uint32_t kGateway = Lan(1);
constexpr MacAddress kOwn = {0x02, 0x50, 0x43, 0x00, 0x00, 0x01};
constexpr MacAddress kPrinter = {0x02, 0x00, 0x00, 0x00, 0x00, 0x99};
constexpr std::uint32_t kInterface = 7;

constexpr MacAddress CameraMac(int n) {
    return {0x02, 0x00, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(n)};
}

// The list every check and range case starts from (interface 7, the PC at 192.168.0.5):
//   row 0  192.168.0.20  MAC ..:01     row 4  TR-S94 (cannot be set) at 192.168.0.40
//   row 1  192.168.0.21  MAC ..:02     row 5  192.168.0.50, never in a batch here
//   row 2  192.168.0.90  MAC ..:03     row 6  192.168.0.60, row 0's MAC (heard twice)
//   row 3  192.168.0.90  MAC ..:04
struct ListedCamera {
    const char* model;
    const char* ip;
    int mac;
};
const ListedCamera kList[] = {
    {"TR-Y81", "192.168.0.20", 1}, {"TR-Y81", "192.168.0.21", 2}, {"TR-Y81", "192.168.0.90", 3},
    {"TR-Y81", "192.168.0.90", 4}, {"TR-S94", "192.168.0.40", 5}, {"TR-Y81", "192.168.0.50", 6},
    {"TR-Y81", "192.168.0.60", 1},
};

void FillList(CameraTable& table, const ListedCamera* cameras, std::size_t count) {
    table.ClearRows();
    for (std::size_t i = 0; i < count; ++i) {
        CAMERA_INFO& row = PutCamera(table, static_cast<int>(i), cameras[i].model, cameras[i].ip,
                                     MacText(CameraMac(cameras[i].mac)));
        row.dwIfIndex = kInterface;
        CopyText(row.szGateway, "192.168.0.1");
    }
}

BatchLine Line(int row, std::uint32_t address) {
    return BatchLine{row, address, kMask24, kGateway};
}

// --- the checks as a whole ---

struct Holder {
    std::uint32_t address;
    MacAddress mac;
};

struct CheckCase {
    const char* name;
    std::vector<BatchLine> lines;
    std::vector<Holder> holders;  // devices that answer probes
    std::vector<BatchVerdict> verdicts;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

BatchVerdict Ok() {
    return {};
}
BatchVerdict Refused(FailureCode code) {
    return {BatchCheck::LineRefused, code};
}
BatchVerdict Other(BatchCheck check, int line) {
    BatchVerdict verdict;
    verdict.check = check;
    verdict.otherLine = line;
    return verdict;
}
BatchVerdict ByCamera(int row) {
    BatchVerdict verdict;
    verdict.check = BatchCheck::HeldByCamera;
    verdict.holderRow = row;
    return verdict;
}
BatchVerdict ByDevice(const MacAddress& mac) {
    BatchVerdict verdict;
    verdict.check = BatchCheck::HeldByDevice;
    verdict.holderMac = mac;
    return verdict;
}
BatchVerdict Only(BatchCheck check) {
    BatchVerdict verdict;
    verdict.check = check;
    return verdict;
}

const CheckCase kChecks[] = {
    {"EveryLineGoes", {Line(0, Lan(100)), Line(1, Lan(101))}, {}, {Ok(), Ok()}},
    {"RowNotListed",
     {Line(0, Lan(100)), Line(9, Lan(101))},
     {},
     {Ok(), Refused(FailureCode::NoCameraSelected)}},
    {"ModelCannotBeSet", {Line(4, Lan(100))}, {}, {Refused(FailureCode::SettingUnsupported)}},
    {"BroadcastAddress", {Line(0, Lan(255))}, {}, {Refused(FailureCode::BadAddressOrMask)}},
    {"GatewayElsewhere",
     {BatchLine{0, Lan(100), kMask24, Ip(10, 0, 0, 1)}},
     {},
     {Refused(FailureCode::BadAddressOrGateway)}},
    {"SameRowTwice",
     {Line(0, Lan(100)), Line(0, Lan(101))},
     {},
     {Ok(), Other(BatchCheck::SameCamera, 0)}},
    {"SameMacOnTwoRows",
     {Line(0, Lan(100)), Line(1, Lan(101)), Line(6, Lan(102))},
     {},
     {Ok(), Ok(), Other(BatchCheck::SameCamera, 0)}},
    {"SameNewAddress",
     {Line(0, Lan(100)), Line(1, Lan(100))},
     {},
     {Ok(), Other(BatchCheck::SameNewAddress, 0)}},
    {"ThePcHoldsIt", {Line(0, Lan(5))}, {}, {Only(BatchCheck::HeldByPc)}},
    {"AListedCameraStaysThere", {Line(0, Lan(50))}, {}, {ByCamera(5)}},
    {"ADeviceAnswers",
     {Line(0, Lan(77)), Line(1, Lan(101))},
     {{Lan(77), kPrinter}},
     {ByDevice(kPrinter), Ok()}},
    // Its own present address is not probed: the camera answers for it itself.
    {"OwnAddressIsNotProbed", {Line(0, Lan(20))}, {{Lan(20), kPrinter}}, {Ok()}},
    // Row 1 moves away from .21 before row 0 takes it; row 1 answers for it until then.
    {"TheHolderMovesAway",
     {Line(0, Lan(21)), Line(1, Lan(30))},
     {{Lan(21), CameraMac(2)}},
     {Ok(), Ok()}},
    {"TwoCamerasSwapAddresses",
     {Line(0, Lan(21)), Line(1, Lan(20))},
     {},
     {Other(BatchCheck::Cycle, 1), Other(BatchCheck::Cycle, 0)}},
    // Row 0 takes row 1's .21, row 1 row 5's .50, row 5 row 0's .20.
    {"ThreeCamerasInACircle",
     {Line(0, Lan(21)), Line(1, Lan(50)), Line(5, Lan(20)), Line(2, Lan(100))},
     {},
     {Other(BatchCheck::Cycle, 1), Other(BatchCheck::Cycle, 2), Other(BatchCheck::Cycle, 0), Ok()}},
    // Both cameras of the factory address leave it, so row 0 may take it.
    {"BothCamerasOfAnAddressLeave",
     {Line(0, Lan(90)), Line(2, Lan(100)), Line(3, Lan(101))},
     {{Lan(90), CameraMac(3)}, {Lan(90), CameraMac(4)}},
     {Ok(), Ok(), Ok()}},
    // One of them is not in the batch and stays.
    {"OneCameraOfAnAddressStays", {Line(0, Lan(90)), Line(2, Lan(100))}, {}, {ByCamera(3), Ok()}},
};

class BatchChecks : public ::testing::TestWithParam<CheckCase> {
  protected:
    BatchChecks() { FillList(table, kList, std::size(kList)); }

    CameraTable table;
    FakeClock clock;
    FakeArpNetwork arp{clock, kOwn};
    std::vector<std::uint32_t> pc{Lan(5)};
    std::atomic<bool> stop{false};
};

TEST_P(BatchChecks, GiveOneVerdictPerLine) {
    const CheckCase& c = GetParam();
    for (const Holder& holder : c.holders) {
        // The fake keeps one holder per address: the last one named answers.
        arp.Hold(holder.address, holder.mac);
    }
    const BatchPlan plan = CheckBatchLines(c.lines, BatchCheckPorts{table, pc, arp, clock, stop});
    ASSERT_EQ(plan.lines.size(), c.lines.size());
    ASSERT_EQ(plan.verdicts.size(), c.verdicts.size());
    for (std::size_t i = 0; i < c.verdicts.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_EQ(plan.verdicts[i].check, c.verdicts[i].check);
        if (c.verdicts[i].check == BatchCheck::LineRefused) {
            EXPECT_EQ(plan.verdicts[i].failure, c.verdicts[i].failure);
        }
        EXPECT_EQ(plan.verdicts[i].otherLine, c.verdicts[i].otherLine);
        EXPECT_EQ(plan.verdicts[i].holderRow, c.verdicts[i].holderRow);
        EXPECT_EQ(plan.verdicts[i].holderMac, c.verdicts[i].holderMac);
    }
    const bool allOk = std::all_of(c.verdicts.begin(), c.verdicts.end(),
                                   [](const auto& v) { return v.check == BatchCheck::Ok; });
    EXPECT_EQ(plan.Accepted(), allOk);
    // The checks write nothing: every frame sent is a probe from 0.0.0.0.
    for (const auto& frame : arp.Sent()) {
        ASSERT_GE(frame.size(), 32u);
        EXPECT_EQ(frame[21], 1);  // a request
        EXPECT_EQ(frame[28] | frame[29] | frame[30] | frame[31], 0);
    }
}

// The same lines through the session: the same verdicts, and a plan with any refusal is not
// started at all (no state, no neighbour entry, no request).
TEST_P(BatchChecks, ThroughTheSessionARefusedPlanWritesNothing) {
    const CheckCase& c = GetParam();
    for (const Holder& holder : c.holders) arp.Hold(holder.address, holder.mac);
    FakeNetTables net{
        std::vector<IpAddrRow>{{FakeNetTables::Address(192, 168, 0, 5), kInterface, 24}}};
    FakeCaptureDriver capture;
    FakeTemporaryAddresses addresses;
    RecordingSink sink;
    CoreSession core{table, sink,
                     CoreServices{net, capture, clock, arp, SystemDatagramSockets(), addresses}};
    core.RefreshInterfaces();
    net.created.clear();
    const BatchPlan plan = core.CheckBatch(c.lines);
    ASSERT_EQ(plan.verdicts.size(), c.verdicts.size());
    for (std::size_t i = 0; i < c.verdicts.size(); ++i)
        EXPECT_EQ(plan.verdicts[i].check, c.verdicts[i].check) << "line " << i;
    if (plan.Accepted()) return;
    EXPECT_FALSE(core.StartBatch(plan, "secret"));
    const BatchReport report = core.Batch(plan, "secret");
    ASSERT_EQ(report.cameras.size(), c.lines.size());
    for (const BatchCameraResult& camera : report.cameras) EXPECT_FALSE(camera.started);
    core.Close();
    EXPECT_TRUE(sink.States().empty());
    EXPECT_TRUE(net.Created().empty());
    EXPECT_TRUE(addresses.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, BatchChecks, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

// Probed at once: twenty new addresses cost the probing of one (three probes, 350 ms apart,
// and a last listen), not twenty of them one after the other.
TEST(BatchProbes, AllAddressesOfAnInterfaceAreProbedInOneRound) {
    CameraTable table;
    std::vector<ListedCamera> cameras;
    std::vector<std::string> ips;
    cameras.reserve(20);
    ips.reserve(20);
    for (int i = 0; i < 20; ++i) ips.push_back("10.0.0." + std::to_string(10 + i));
    for (int i = 0; i < 20; ++i)
        cameras.push_back({"TR-Y81", ips[static_cast<std::size_t>(i)].c_str(), 10 + i});
    FillList(table, cameras.data(), cameras.size());
    FakeClock clock;
    FakeArpNetwork arp{clock, kOwn};
    arp.Hold(Lan(117), kPrinter);
    std::vector<std::uint32_t> pc{Lan(5)};
    std::atomic<bool> stop{false};
    std::vector<BatchLine> lines;
    lines.reserve(20);
    for (int i = 0; i < 20; ++i) lines.push_back(Line(i, Lan(100 + static_cast<unsigned>(i))));

    const BatchPlan plan = CheckBatchLines(lines, BatchCheckPorts{table, pc, arp, clock, stop});
    EXPECT_EQ(clock.Slept(), 1050);
    EXPECT_EQ(arp.Sent().size(), 60u);
    EXPECT_EQ(arp.Opened(), std::vector<std::uint32_t>{kInterface});
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(plan.verdicts[static_cast<std::size_t>(i)].check,
                  i == 17 ? BatchCheck::HeldByDevice : BatchCheck::Ok)
            << i;
    EXPECT_FALSE(plan.Accepted());
}

TEST(BatchProbes, AnInterfaceThatCannotBeProbedLeavesItsLinesUnchecked) {
    CameraTable table;
    FillList(table, kList, std::size(kList));
    FakeClock clock;
    FakeArpNetwork arp{clock, kOwn};
    arp.FailOpen();
    std::vector<std::uint32_t> pc{Lan(5)};
    std::atomic<bool> stop{false};
    const BatchPlan plan = CheckBatchLines({Line(0, Lan(100)), Line(1, Lan(21))},
                                           BatchCheckPorts{table, pc, arp, clock, stop});
    EXPECT_EQ(plan.verdicts[0].check, BatchCheck::NotProbed);
    // Its own address needs no probe.
    EXPECT_EQ(plan.verdicts[1].check, BatchCheck::Ok);
    EXPECT_FALSE(plan.Accepted());
}

// --- the consecutive choice of a range ---

struct RangeCase {
    const char* name;
    std::vector<int> rows;
    std::uint32_t first;
    std::uint32_t gateway;
    std::vector<Holder> holders;
    std::vector<std::uint32_t> addresses;  // 0: none (past the subnet)
    std::vector<BatchCheck> checks;
    long long probedMs;  // the probing's time on the fake clock: 1050 per round
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

const RangeCase kRanges[] = {
    {"Consecutive",
     {0, 1, 2},
     Lan(100),
     kGateway,
     {},
     {Lan(100), Lan(101), Lan(102)},
     {BatchCheck::Ok, BatchCheck::Ok, BatchCheck::Ok},
     1050},
    {"SkipsThePc",
     {0, 1},
     Lan(4),
     kGateway,
     {},
     {Lan(4), Lan(6)},
     {BatchCheck::Ok, BatchCheck::Ok},
     1050},
    {"SkipsTheGateway",
     {0, 1},
     Lan(100),
     Lan(101),
     {},
     {Lan(100), Lan(102)},
     {BatchCheck::Ok, BatchCheck::Ok},
     1050},
    {"SkipsAListedCameraThatStays",
     {0, 1},
     Lan(49),
     kGateway,
     {},
     {Lan(49), Lan(51)},
     {BatchCheck::Ok, BatchCheck::Ok},
     1050},
    {"SkipsTheNetworkAddress",
     {0, 1},
     Lan(0),
     0,
     {},
     {Lan(1), Lan(2)},
     {BatchCheck::Ok, BatchCheck::Ok},
     1050},
    // Row 1 takes row 0's present .20 (row 0 moves to .19 first).
    {"TakesTheAddressOfARangeCameraThatMoves",
     {0, 1},
     Lan(19),
     kGateway,
     {},
     {Lan(19), Lan(20)},
     {BatchCheck::Ok, BatchCheck::Ok},
     1050},
    // Row 0 keeps .20 itself (no probe); .21 is row 1's, which is not in the range.
    {"ACameraKeepsItsOwnAddress",
     {0, 2},
     Lan(20),
     kGateway,
     {},
     {Lan(20), Lan(22)},
     {BatchCheck::Ok, BatchCheck::Ok},
     1050},
    {"EveryCameraKeepsItsOwnAddress",
     {0, 1},
     Lan(20),
     kGateway,
     {},
     {Lan(20), Lan(21)},
     {BatchCheck::Ok, BatchCheck::Ok},
     0},
    // Row 1 (at .21) takes row 0's .20; row 0 taking .21 back would close a cycle.
    {"SkipsAnAddressThatWouldCloseACycle",
     {1, 0},
     Lan(20),
     kGateway,
     {},
     {Lan(20), Lan(22)},
     {BatchCheck::Ok, BatchCheck::Ok},
     1050},
    // The printer answers for .77: the second round probes the shifted address.
    {"SkipsADeviceThatAnswers",
     {0, 1, 2},
     Lan(76),
     kGateway,
     {{Lan(77), kPrinter}},
     {Lan(76), Lan(78), Lan(79)},
     {BatchCheck::Ok, BatchCheck::Ok, BatchCheck::Ok},
     2100},
    // .255 is the broadcast address and the rest lies past the subnet.
    {"RunsPastTheSubnet",
     {0, 1, 2},
     Lan(253),
     kGateway,
     {},
     {Lan(253), Lan(254), 0},
     {BatchCheck::Ok, BatchCheck::Ok, BatchCheck::PastSubnet},
     1050},
    {"AFirstAddressRefusedProbesNothing",
     {0, 1},
     Ip(127, 0, 0, 1),
     0,
     {},
     {Ip(127, 0, 0, 1), Ip(127, 0, 0, 2)},
     {BatchCheck::LineRefused, BatchCheck::LineRefused},
     0},
};

class RangeChoice : public ::testing::TestWithParam<RangeCase> {
  protected:
    RangeChoice() { FillList(table, kList, std::size(kList)); }

    CameraTable table;
    FakeClock clock;
    FakeArpNetwork arp{clock, kOwn};
    std::vector<std::uint32_t> pc{Lan(5)};
    std::atomic<bool> stop{false};
};

TEST_P(RangeChoice, GivesTheNextFreeAddressUpward) {
    const RangeCase& c = GetParam();
    for (const Holder& holder : c.holders) arp.Hold(holder.address, holder.mac);
    BatchRange range;
    range.rows = c.rows;
    range.first = c.first;
    range.mask = c.first >> 24 == 127 ? Ip(255, 0, 0, 0) : kMask24;
    range.gateway = c.gateway;
    const BatchPlan plan = PlanBatchRange(range, BatchCheckPorts{table, pc, arp, clock, stop});
    ASSERT_EQ(plan.lines.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_EQ(plan.lines[i].row, c.rows[i]);
        if (c.addresses[i] != 0) {
            EXPECT_EQ(Ipv4Text(plan.lines[i].address), Ipv4Text(c.addresses[i]));
        }
        EXPECT_EQ(plan.lines[i].mask, range.mask);
        EXPECT_EQ(plan.lines[i].gateway, c.gateway);
        EXPECT_EQ(plan.verdicts[i].check, c.checks[i]);
    }
    EXPECT_EQ(clock.Slept(), c.probedMs);
    const bool allOk = std::all_of(c.checks.begin(), c.checks.end(),
                                   [](BatchCheck check) { return check == BatchCheck::Ok; });
    EXPECT_EQ(plan.Accepted(), allOk);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RangeChoice, ::testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the run ---

// Waits up to two seconds of real time for `ready`; whether it came.
template <typename Ready>
bool WaitFor(std::mutex& mutex, std::condition_variable& changed, Ready ready) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(2), ready);
}

class BatchRunTest : public ::testing::Test {
  protected:
    BatchRunTest() {
        tables.Connect({{FakeNetTables::Address(192, 168, 0, 5), kInterface, 24}});
        nics.RefreshNicTable();
        tables.created.clear();
        tables.neighbours.clear();
        arp.OnProbe([this](std::uint32_t target) {
            std::lock_guard lock(mutex);
            probed.insert(target);
            changed.notify_all();
        });
    }

    // Rows 0..n-1: the cameras, at the addresses given, MAC ..:(row + 1).
    void List(const std::vector<std::string>& ips) {
        std::vector<ListedCamera> cameras;
        for (std::size_t i = 0; i < ips.size(); ++i)
            cameras.push_back({"TR-Y81", ips[i].c_str(), static_cast<int>(i) + 1});
        FillList(table, cameras.data(), cameras.size());
    }

    // A plan as the checks accept it.
    static BatchPlan Accepted(std::vector<BatchLine> lines) {
        BatchPlan plan;
        plan.verdicts.assign(lines.size(), BatchVerdict{});
        plan.lines = std::move(lines);
        return plan;
    }

    // The camera of each row answers each write from the script (confirmed when none), and
    // once its restart is confirmed it answers at its new address, unless it never comes back.
    std::function<std::function<WriteAnswer(const std::string&)>(int)> Writer() {
        return [this](int row) {
            return [this, row](const std::string&) {
                int n = 0;
                {
                    std::lock_guard lock(mutex);
                    n = ++writesOf[row];
                    events.push_back(std::to_string(row) + ":" + std::to_string(n));
                    if (n == 1) {
                        ++inFlight;
                        ++started;
                        maxInFlight = std::max(maxInFlight, inFlight);
                        entryAtFirstWrite[row] = NeighbourMac(table.m_cameraTable[row].szIp);
                    }
                    changed.notify_all();
                }
                if (n == 1 && beforeFirstWrite) beforeFirstWrite(row);
                if (duringWrite) duringWrite(row, n);
                WriteAnswer answer = WriteAnswer::Confirmed;
                const auto scripted = failAt.find(row);
                if (scripted != failAt.end() && scripted->second.first == n) {
                    answer = scripted->second.second;
                    // As the request reports a refusal itself.
                    if (answer == WriteAnswer::Refused) {
                        CoreFailure failure;
                        failure.code = FailureCode::SettingRefusedPassword;
                        failure.row = row;
                        failures.Failure(failure);
                    }
                }
                std::lock_guard lock(mutex);
                if (answer != WriteAnswer::Confirmed || n == kSettingWriteCount) {
                    --inFlight;
                    changed.notify_all();
                }
                if (answer == WriteAnswer::Confirmed && n == kSettingWriteCount &&
                    !neverBack.contains(row)) {
                    if (const auto address = ParseIpv4(newAddress[row]))
                        arp.Hold(*address, CameraMac(row + 1));
                }
                return answer;
            };
        };
    }

    // The MAC the PC's neighbour table maps `ip` to on the interface now ("" for none).
    std::string NeighbourMac(const char* ip) {
        std::string mac;
        const std::uint32_t address = InetAddr(ip);
        std::vector<IpNetRow> neighbours;
        tables.GetIpNetTable(neighbours);
        for (const IpNetRow& entry : neighbours) {
            if (entry.dwAddr != address || entry.dwIndex != kInterface) continue;
            MacAddress bytes{};
            std::copy_n(entry.bPhysAddr, 6, bytes.begin());
            mac = MacText(bytes);
        }
        return mac;
    }

    BatchReport Run(const BatchPlan& plan, int parallel = kBatchParallelCameras) {
        for (const BatchLine& line : plan.lines) newAddress[line.row] = Ipv4Text(line.address);
        BatchPorts ports{sink, failures, arp, clock, Writer(), stop};
        ports.returnWaitMs = returnWaitMs;
        ports.nics = &nics;
        ports.reach = reach;
        ports.parallel = parallel;
        return RunBatch(plan, table, ports);
    }

    int WritesOf(int row) {
        std::lock_guard lock(mutex);
        return writesOf[row];
    }
    // Where in the events row's write n came (-1: never).
    int At(int row, int n) {
        std::lock_guard lock(mutex);
        const auto found =
            std::find(events.begin(), events.end(), std::to_string(row) + ":" + std::to_string(n));
        return found == events.end() ? -1 : static_cast<int>(found - events.begin());
    }

    CameraTable table;
    FakeNetTables tables;
    NicTable nics{tables};
    FakeClock clock;
    FakeArpNetwork arp{clock, kOwn};
    RecordingSink sink;
    BatchFailureSink failures{sink};
    std::atomic<bool> stop{false};
    int returnWaitMs = kCameraReturnWaitMs;
    CameraReach* reach = nullptr;

    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, int> writesOf;
    std::vector<std::string> events;
    std::map<int, std::string> entryAtFirstWrite;
    std::map<int, std::string> newAddress;
    std::set<std::uint32_t> probed;
    int inFlight = 0;
    int maxInFlight = 0;
    int started = 0;
    std::map<int, std::pair<int, WriteAnswer>> failAt;  // row: (write, answer)
    std::set<int> neverBack;
    std::function<void(int row)> beforeFirstWrite;
    std::function<void(int row, int n)> duringWrite;
};

TEST_F(BatchRunTest, EveryCameraIsWrittenVerifiedAndReported) {
    List({"192.168.0.20", "192.168.0.21", "192.168.0.22"});
    const BatchReport report =
        Run(Accepted({Line(0, Lan(100)), Line(1, Lan(101)), Line(2, Lan(102))}));
    ASSERT_EQ(report.cameras.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const BatchCameraResult& camera = report.cameras[static_cast<std::size_t>(i)];
        EXPECT_EQ(camera.row, i);
        EXPECT_EQ(camera.outcome, SettingOutcome::Verified);
        EXPECT_TRUE(camera.started);
        EXPECT_FALSE(camera.hasFailure);
        EXPECT_EQ(WritesOf(i), 5);
    }
    EXPECT_TRUE(report.AllVerified());
    EXPECT_STREQ(table.m_cameraTable[0].szIp, "192.168.0.100");
    EXPECT_STREQ(table.m_cameraTable[2].szIp, "192.168.0.102");
    EXPECT_EQ(sink.Rows().at(1).szIp, std::string("192.168.0.101"));
    EXPECT_EQ(sink.RowUpdates(), 3);
    EXPECT_EQ(sink.States(), (std::vector<CoreState>{CoreState::Setting, CoreState::Idle}));
    std::vector<int> counts;
    for (const CoreStatus& status : sink.Statuses()) {
        EXPECT_EQ(status.code, StatusCode::BatchProgress);
        EXPECT_EQ(status.total, 3);
        counts.push_back(status.count);
    }
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(sink.Failures().empty());
}

TEST_F(BatchRunTest, AtMostSixteenCamerasAreWrittenAtOnce) {
    std::vector<std::string> ips;
    std::vector<BatchLine> lines;
    for (int i = 0; i < 20; ++i) {
        ips.push_back("192.168.0." + std::to_string(20 + i));
        lines.push_back(Line(i, Lan(100 + static_cast<unsigned>(i))));
    }
    List(ips);
    bool allSixteenCame = true;
    beforeFirstWrite = [&](int) {
        // Each camera holds its writes until sixteen are under way, or all have begun.
        const bool came = WaitFor(mutex, changed, [&] { return inFlight >= 16 || started == 20; });
        std::lock_guard lock(mutex);
        allSixteenCame = allSixteenCame && came;
    };
    const BatchReport report = Run(Accepted(lines));
    EXPECT_TRUE(allSixteenCame);
    EXPECT_EQ(maxInFlight, 16);
    EXPECT_EQ(report.CountVerified(), 20);
}

// Three cameras on one factory address are written one after the other, each through its own
// neighbour entry; the cameras elsewhere go on beside them.
TEST_F(BatchRunTest, CamerasOfOneAddressAreWrittenInTurnThroughTheirOwnEntries) {
    List({"192.168.0.90", "192.168.0.90", "192.168.0.90", "192.168.0.20", "192.168.0.21"});
    int chainInFlight = 0;
    int chainMax = 0;
    bool othersBeside = true;
    beforeFirstWrite = [&](int row) {
        if (row > 2) return;
        // A camera of the chain waits until both others have begun: they must not wait for it.
        const bool came =
            WaitFor(mutex, changed, [&] { return writesOf[3] > 0 && writesOf[4] > 0; });
        std::lock_guard lock(mutex);
        othersBeside = othersBeside && came;
    };
    duringWrite = [&](int row, int n) {
        if (row > 2) return;
        std::lock_guard lock(mutex);
        if (n == 1) chainMax = std::max(chainMax, ++chainInFlight);
        if (n == kSettingWriteCount) --chainInFlight;
    };
    const BatchReport report =
        Run(Accepted({Line(0, Lan(100)), Line(1, Lan(101)), Line(2, Lan(102)), Line(3, Lan(103)),
                      Line(4, Lan(104))}));
    EXPECT_EQ(report.CountVerified(), 5);
    EXPECT_TRUE(othersBeside);
    EXPECT_EQ(chainMax, 1);
    EXPECT_EQ(entryAtFirstWrite[0], "02-00-00-00-00-01");
    EXPECT_EQ(entryAtFirstWrite[1], "02-00-00-00-00-02");
    EXPECT_EQ(entryAtFirstWrite[2], "02-00-00-00-00-03");
    EXPECT_EQ(entryAtFirstWrite[3], "02-00-00-00-00-04");
    // In the list's order, each camera's five writes before the next one's first.
    EXPECT_LT(At(0, 5), At(1, 1));
    EXPECT_LT(At(1, 5), At(2, 1));
}

// The cameras of one address go one after the other, so the longest line of them begins
// first, even listed last. One camera at a time: .90 has three waiting, then two; with one
// left it is as long as the others, and the plan's order decides.
TEST_F(BatchRunTest, TheLongestLineOfCamerasOfOneAddressBeginsFirst) {
    List({"192.168.0.20", "192.168.0.21", "192.168.0.90", "192.168.0.90", "192.168.0.90"});
    const BatchReport report =
        Run(Accepted({Line(0, Lan(100)), Line(1, Lan(101)), Line(2, Lan(102)), Line(3, Lan(103)),
                      Line(4, Lan(104))}),
            1);
    EXPECT_EQ(report.CountVerified(), 5);
    std::vector<std::string> firsts;
    {
        std::lock_guard lock(mutex);
        for (const std::string& event : events)
            if (event.ends_with(":1")) firsts.push_back(event);
    }
    EXPECT_EQ(firsts, (std::vector<std::string>{"2:1", "3:1", "0:1", "1:1", "4:1"}));
}

// Row 0 takes .21, where row 1 is now: row 1 moves first.
TEST_F(BatchRunTest, TheHolderOfAnAddressMovesBeforeAnotherTakesIt) {
    List({"192.168.0.20", "192.168.0.21", "192.168.0.22"});
    const BatchReport report =
        Run(Accepted({Line(0, Lan(21)), Line(1, Lan(22)), Line(2, Lan(30))}));
    EXPECT_EQ(report.CountVerified(), 3);
    // A chain: row 2 leaves .22 before row 1 takes it, row 1 leaves .21 before row 0 does.
    EXPECT_LT(At(2, 5), At(1, 1));
    EXPECT_LT(At(1, 5), At(0, 1));
    EXPECT_STREQ(table.m_cameraTable[0].szIp, "192.168.0.21");
}

// The holder's writes fail, so it stays: its address is no other camera's, and nothing is sent
// to that one. The failures are the report's, not the sink's.
TEST_F(BatchRunTest, AHolderThatStaysKeepsItsAddressFromTheCameraThatWouldTakeIt) {
    List({"192.168.0.20", "192.168.0.21", "192.168.0.22"});
    failAt[1] = {2, WriteAnswer::Refused};
    const BatchReport report =
        Run(Accepted({Line(0, Lan(21)), Line(1, Lan(30)), Line(2, Lan(31))}));
    ASSERT_EQ(report.cameras.size(), 3u);
    EXPECT_EQ(report.cameras[0].outcome, SettingOutcome::AddressInUse);
    EXPECT_FALSE(report.cameras[0].started);
    ASSERT_TRUE(report.cameras[0].hasFailure);
    EXPECT_EQ(report.cameras[0].failure.code, FailureCode::AddressInUse);
    EXPECT_EQ(report.cameras[0].failure.address, "192.168.0.21");
    EXPECT_EQ(report.cameras[0].failure.mac, "02-00-00-00-00-02");
    EXPECT_EQ(WritesOf(0), 0);
    EXPECT_EQ(report.cameras[1].outcome, SettingOutcome::WriteRefused);
    EXPECT_TRUE(report.cameras[1].started);
    ASSERT_TRUE(report.cameras[1].hasFailure);
    EXPECT_EQ(report.cameras[1].failure.code, FailureCode::SettingRefusedPassword);
    EXPECT_EQ(WritesOf(1), 2);
    EXPECT_STREQ(table.m_cameraTable[1].szIp, "192.168.0.21");
    EXPECT_EQ(report.cameras[2].outcome, SettingOutcome::Verified);
    EXPECT_EQ(report.CountVerified(), 1);
    EXPECT_FALSE(report.AllVerified());
    EXPECT_TRUE(sink.Failures().empty());
    EXPECT_EQ(sink.RowUpdates(), 1);
}

// Three cameras that never come back are watched for at once: the 30 s run for all of them
// together.
TEST_F(BatchRunTest, TheWaitForTheCamerasRunsOnceForAll) {
    List({"192.168.0.20", "192.168.0.21", "192.168.0.22"});
    neverBack = {0, 1, 2};
    // Every pause of a watch waits until all three watches have begun, so that none runs
    // ahead of the others on the one clock.
    bool allWatched = true;
    clock.onSleep = [&](long long) {
        const bool came = WaitFor(mutex, changed, [&] {
            return probed.contains(Lan(100)) && probed.contains(Lan(101)) &&
                   probed.contains(Lan(102));
        });
        std::lock_guard lock(mutex);
        allWatched = allWatched && came;
    };
    const BatchReport report =
        Run(Accepted({Line(0, Lan(100)), Line(1, Lan(101)), Line(2, Lan(102))}));
    EXPECT_TRUE(allWatched);
    for (const BatchCameraResult& camera : report.cameras) {
        EXPECT_EQ(camera.outcome, SettingOutcome::NotBack);
        ASSERT_TRUE(camera.hasFailure);
        EXPECT_EQ(camera.failure.code, FailureCode::CameraNotBack);
        EXPECT_EQ(camera.failure.seconds, 30);
    }
    EXPECT_STREQ(table.m_cameraTable[2].szIp, "192.168.0.102");
    // One bound for all three on the one clock (each watch's pauses move it for all; a watch
    // overshoots by a pause or a few), not three bounds one after another (90 s and more).
    EXPECT_GE(clock.Slept(), 30000);
    EXPECT_LT(clock.Slept(), 60000);
}

// Cancel while two cameras write: both finish their five writes, the waits end at once, and
// the cameras not begun are reported so, with nothing sent to them.
TEST_F(BatchRunTest, CancelLetsTheWritesUnderWayEndAndStartsNoCameraMore) {
    List({"192.168.0.20", "192.168.0.21", "192.168.0.22", "192.168.0.23"});
    duringWrite = [&](int row, int n) {
        // Row 1 has begun too when the user cancels during row 0's third write; row 1 is
        // still writing then.
        if (row == 0 && n == 3) {
            WaitFor(mutex, changed, [&] { return writesOf[1] > 0; });
            std::lock_guard lock(mutex);
            stop.store(true);
            changed.notify_all();
        }
        if (row == 1 && n == 2) WaitFor(mutex, changed, [&] { return stop.load(); });
    };
    neverBack = {0, 1};
    const BatchReport report = Run(
        Accepted({Line(0, Lan(100)), Line(1, Lan(101)), Line(2, Lan(102)), Line(3, Lan(103))}), 2);
    ASSERT_EQ(report.cameras.size(), 4u);
    EXPECT_EQ(WritesOf(0), 5);
    EXPECT_EQ(WritesOf(1), 5);
    EXPECT_EQ(WritesOf(2), 0);
    EXPECT_EQ(WritesOf(3), 0);
    EXPECT_EQ(report.cameras[0].outcome, SettingOutcome::WaitStopped);
    EXPECT_EQ(report.cameras[1].outcome, SettingOutcome::WaitStopped);
    EXPECT_TRUE(report.cameras[0].started);
    EXPECT_TRUE(report.cameras[1].started);
    for (const std::size_t i : {2u, 3u}) {
        EXPECT_EQ(report.cameras[i].outcome, SettingOutcome::Abandoned);
        EXPECT_FALSE(report.cameras[i].started);
        EXPECT_FALSE(report.cameras[i].hasFailure);
    }
    // Both written cameras show their new address; the waits did not run their 30 s.
    EXPECT_STREQ(table.m_cameraTable[1].szIp, "192.168.0.101");
    EXPECT_STREQ(table.m_cameraTable[2].szIp, "192.168.0.22");
    EXPECT_LT(clock.Slept(), 1000);
    EXPECT_EQ(sink.Statuses().back().count, 4);
    EXPECT_EQ(sink.States().back(), CoreState::Idle);
}

// Two cameras on a factory subnet the PC has no address in share one temporary address,
// which goes once, after both cameras' writes.
TEST_F(BatchRunTest, CamerasOnAForeignSubnetShareOneTemporaryAddress) {
    tables.Connect({{FakeNetTables::Address(10, 77, 0, 1), kInterface, 24}});
    nics.RefreshNicTable();
    List({"192.168.0.90", "192.168.0.91"});
    FakeTemporaryAddresses addresses;
    CameraReach shared(tables, addresses, arp, clock);
    reach = &shared;
    // The temporary addresses held at each write: added less removed.
    std::vector<long> routesAtWrite;
    duringWrite = [&](int, int) {
        const std::vector<std::string> calls = addresses.Calls();
        long held = 0;
        for (const std::string& call : calls) {
            if (call.rfind("add-address", 0) == 0) ++held;
            if (call.rfind("remove-address", 0) == 0) --held;
        }
        std::lock_guard lock(mutex);
        routesAtWrite.push_back(held);
    };
    const BatchReport report =
        Run(Accepted({BatchLine{0, Ip(10, 77, 0, 20), kMask24, Ip(10, 77, 0, 1)},
                      BatchLine{1, Ip(10, 77, 0, 21), kMask24, Ip(10, 77, 0, 1)}}));
    EXPECT_EQ(report.CountVerified(), 2);
    // Every write of both cameras found the address there.
    EXPECT_EQ(routesAtWrite, std::vector<long>(10, 1));
    const std::vector<std::string> calls = addresses.Calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind("add-address", 0) == 0; }),
              1);
    EXPECT_EQ(calls.front(), "add-address 7 192.168.0.254/24 120");
    EXPECT_TRUE(addresses.addresses.empty());
    EXPECT_TRUE(addresses.routes.empty());
}

// --- through the session: the checks before the writes, the password, closing ---

// Cameras fresh from their box, all at 127.0.0.1 on interface 1 (where the test's camera
// listens), told apart by their MACs; the PC holds 127.0.0.1 there too.
class SessionBatchTest : public ::testing::Test {
  protected:
    SessionBatchTest() {
        std::vector<ListedCamera> cameras;
        cameras.reserve(3);
        for (int i = 0; i < 3; ++i) cameras.push_back({"TR-Y81", "127.0.0.1", i + 1});
        FillList(table, cameras.data(), cameras.size());
        for (int i = 0; i < 3; ++i) table.m_cameraTable[i].dwIfIndex = 1;
        core.RefreshInterfaces();
        net.created.clear();
    }

    // The camera's answer to the request numbered `n` (from 1), as the peer hands it out.
    ScriptedPeer::Reply Answer(int n) {
        {
            std::lock_guard lock(mutex);
            requests = n;
            changed.notify_all();
        }
        if (refuseFrom != 0 && n >= refuseFrom)
            return {{{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n"}}};
        return {{{"&200 OK", answerDelayMs}}};
    }

    static std::vector<BatchLine> ThreeLines() {
        const std::uint32_t mask = kMask24;
        return {BatchLine{0, Ip(10, 0, 0, 20), mask, 0}, BatchLine{1, Ip(10, 0, 0, 21), mask, 0},
                BatchLine{2, Ip(10, 0, 0, 22), mask, 0}};
    }

    std::mutex mutex;
    std::condition_variable changed;
    int requests = 0;
    int refuseFrom = 0;
    int answerDelayMs = 0;
    ScriptedPeer peer{[this, count = std::make_shared<std::atomic<int>>(0)](const std::string&) {
        return Answer(++*count);
    }};
    FakeNetTables net{std::vector<IpAddrRow>{{FakeNetTables::Address(127, 0, 0, 1), 1, 8}}};
    FakeCaptureDriver capture;
    FakeClock clock;
    FakeArpNetwork arp{clock, kOwn};
    FakeTemporaryAddresses addresses;
    CameraTable table;
    RecordingSink sink;
    CoreSession core{table, sink,
                     CoreServices{net, capture, clock, arp, SystemDatagramSockets(), addresses},
                     CoreTiming{.httpPort = peer.Port()}};
};

// A plan the checks refused is not started: nothing is asked, no neighbour entry is written.
TEST_F(SessionBatchTest, ARefusedPlanWritesNothing) {
    std::vector<BatchLine> lines = ThreeLines();
    lines[2].address = lines[0].address;
    const BatchPlan plan = core.CheckBatch(lines);
    ASSERT_EQ(plan.verdicts.size(), 3u);
    EXPECT_EQ(plan.verdicts[2].check, BatchCheck::SameNewAddress);
    EXPECT_FALSE(core.StartBatch(plan, "secret"));
    EXPECT_FALSE(core.IsBatchRunning());
    EXPECT_TRUE(peer.Requests().empty());
    EXPECT_TRUE(net.Created().empty());
    EXPECT_TRUE(sink.States().empty());
}

// A device took a new address after the plan was accepted: the checks run again before the
// writes refuse it, and no camera is started.
TEST_F(SessionBatchTest, ADeviceThatTookAnAddressSinceThePlanStopsTheWholeBatch) {
    const BatchPlan plan = core.CheckBatch(ThreeLines());
    ASSERT_TRUE(plan.Accepted());
    arp.Hold(Ip(10, 0, 0, 21), kPrinter);
    const BatchReport report = core.Batch(plan, "secret");
    ASSERT_EQ(report.cameras.size(), 3u);
    for (const BatchCameraResult& camera : report.cameras) {
        EXPECT_EQ(camera.outcome, SettingOutcome::Abandoned);
        EXPECT_FALSE(camera.started);
    }
    EXPECT_EQ(report.cameras[0].verdict.check, BatchCheck::Ok);
    EXPECT_EQ(report.cameras[1].verdict.check, BatchCheck::HeldByDevice);
    EXPECT_EQ(report.cameras[1].verdict.holderMac, kPrinter);
    EXPECT_TRUE(peer.Requests().empty());
    EXPECT_TRUE(net.Created().empty());
    EXPECT_EQ(sink.States(), (std::vector<CoreState>{CoreState::Setting, CoreState::Idle}));
}

// The password is the batch's: without one, one box, and every camera is reported with it,
// not started.
TEST_F(SessionBatchTest, ThePasswordIsCheckedOnceForTheBatch) {
    const BatchPlan plan = core.CheckBatch(ThreeLines());
    ASSERT_TRUE(plan.Accepted());
    EXPECT_FALSE(core.StartBatch(plan, ""));
    ASSERT_EQ(sink.Failures().size(), 1u);
    EXPECT_EQ(sink.Failures()[0].code, FailureCode::NoPassword);
    const BatchReport report = core.LastBatchReport();
    ASSERT_EQ(report.cameras.size(), 3u);
    for (const BatchCameraResult& camera : report.cameras) {
        EXPECT_FALSE(camera.started);
        ASSERT_TRUE(camera.hasFailure);
        EXPECT_EQ(camera.failure.code, FailureCode::NoPassword);
    }
    EXPECT_EQ(report.cameras[2].failure.row, 2);
    EXPECT_TRUE(peer.Requests().empty());
}

// The three cameras share 127.0.0.1: one after the other, each through its own entry, with
// the one password. The third refuses it: its failure is the report's, not a box.
TEST_F(SessionBatchTest, CamerasOfOneAddressCarryThePasswordAndReportTheirFailures) {
    arp.Hold(Ip(10, 0, 0, 20), CameraMac(1));
    refuseFrom = 11;
    const BatchPlan plan = core.CheckBatch(ThreeLines());
    ASSERT_TRUE(plan.Accepted());
    arp.Hold(Ip(10, 0, 0, 21), CameraMac(2));
    const BatchReport report = core.Batch(plan, "secret");
    ASSERT_EQ(report.cameras.size(), 3u);
    EXPECT_EQ(report.cameras[0].outcome, SettingOutcome::Verified);
    EXPECT_EQ(report.cameras[1].outcome, SettingOutcome::Verified);
    EXPECT_EQ(report.cameras[2].outcome, SettingOutcome::WriteRefused);
    ASSERT_TRUE(report.cameras[2].hasFailure);
    EXPECT_EQ(report.cameras[2].failure.code, FailureCode::SettingRefusedPassword);
    EXPECT_EQ(report.cameras[2].failure.row, 2);
    EXPECT_TRUE(sink.Failures().empty());
    const std::vector<std::string> sent = peer.Requests();
    ASSERT_EQ(sent.size(), 11u);
    EXPECT_EQ(sent[0].rfind("GET /api/param?network.interface.dhcp.status=off HTTP/1.1", 0), 0u);
    EXPECT_EQ(sent[6].rfind("GET /api/param?network.interface.ip=10.0.0.21 HTTP/1.1", 0), 0u);
    for (const std::string& request : sent)
        EXPECT_NE(request.find("Authorization: Basic YWRtaW46c2VjcmV0\r\n"), std::string::npos);
    // One entry per camera, in their order, before its writes.
    const std::vector<IpNetRow> entries = net.Created();
    ASSERT_EQ(entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(entries[i].bPhysAddr[5], i + 1);
    EXPECT_STREQ(table.m_cameraTable[1].szIp, "10.0.0.21");
    EXPECT_STREQ(table.m_cameraTable[2].szIp, "127.0.0.1");
}

// Closing while the first camera is being written: it gets all five writes, the others none,
// and the report says they were not started.
TEST_F(SessionBatchTest, CloseInTheMiddleLetsTheCameraFinishAndStartsNoOther) {
    answerDelayMs = 50;
    const BatchPlan plan = core.CheckBatch(ThreeLines());
    ASSERT_TRUE(plan.Accepted());
    std::atomic<bool> ended{false};
    ASSERT_TRUE(core.StartBatch(plan, "secret", [&] { ended.store(true); }));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return requests >= 2; }));
    }
    core.Close();
    EXPECT_TRUE(ended.load());
    EXPECT_FALSE(core.IsBatchRunning());
    EXPECT_EQ(peer.Requests().size(), 5u);
    const BatchReport report = core.LastBatchReport();
    ASSERT_EQ(report.cameras.size(), 3u);
    EXPECT_TRUE(report.cameras[0].started);
    EXPECT_EQ(report.cameras[0].outcome, SettingOutcome::WaitStopped);
    EXPECT_STREQ(table.m_cameraTable[0].szIp, "10.0.0.20");
    for (const std::size_t i : {1u, 2u}) {
        EXPECT_FALSE(report.cameras[i].started);
        EXPECT_EQ(report.cameras[i].outcome, SettingOutcome::Abandoned);
    }
    // Nothing more runs once closed.
    EXPECT_TRUE(core.CheckBatch(ThreeLines()).lines.empty());
    EXPECT_FALSE(core.StartBatch(plan, "secret"));
}

// A range planned on a worker and confirmed from its callback, as a window does after its
// confirmation: the cameras get .20 to .22 and answer there. While it runs nothing else starts.
TEST_F(SessionBatchTest, ARangePlannedOnAWorkerIsWrittenAndNothingElseStartsMeanwhile) {
    answerDelayMs = 20;
    for (int i = 0; i < 3; ++i)
        arp.Hold(Ip(10, 0, 0, 20 + static_cast<unsigned>(i)), CameraMac(i + 1));
    BatchRange range;
    range.rows = {0, 1, 2};
    range.first = Ip(10, 0, 0, 20);
    range.mask = kMask24;
    std::mutex ended;
    std::condition_variable endedChanged;
    bool started = false;
    bool done = false;
    bool busyRefused = false;
    ASSERT_TRUE(core.StartRangePlan(range, [&](const BatchPlan& plan) {
        const bool go = plan.Accepted() && core.StartBatch(plan, "secret", [&] {
            std::lock_guard lock(ended);
            done = true;
            endedChanged.notify_all();
        });
        // A second batch, or a check, while this one runs: refused.
        const bool refused =
            !core.StartBatch(plan, "secret") && core.CheckBatch(plan.lines).lines.empty();
        std::lock_guard lock(ended);
        started = go;
        busyRefused = refused;
        endedChanged.notify_all();
    }));
    std::unique_lock lock(ended);
    ASSERT_TRUE(endedChanged.wait_for(lock, std::chrono::seconds(20), [&] { return done; }));
    EXPECT_TRUE(started);
    EXPECT_TRUE(busyRefused);
    lock.unlock();
    const BatchReport report = core.LastBatchReport();
    ASSERT_EQ(report.cameras.size(), 3u);
    EXPECT_TRUE(report.AllVerified());
    EXPECT_STREQ(table.m_cameraTable[0].szIp, "10.0.0.20");
    EXPECT_STREQ(table.m_cameraTable[2].szIp, "10.0.0.22");
    EXPECT_EQ(peer.Requests().size(), 15u);
    const CoreStatus last = sink.Statuses().back();
    EXPECT_EQ(last.code, StatusCode::BatchProgress);
    EXPECT_EQ(last.count, 3);
    EXPECT_EQ(last.total, 3);
}

}  // namespace
