// Whole searches of 255 simulated cameras on a test LAN, with the real capture, sockets,
// neighbour table and HTTP engine. The in-process searches run through the core's session as the
// window wires it (the machine's services, the camera reach, the window's timing, a request with
// the password and nothing else) and report to a recording sink, BM_FrameToRow255 to the
// window's own sink and port over real widgets (the window harness, bench/BenchWindow.h):
//   BM_Search255            a search with the admin password, from Search to its end
//   BM_Search255NoPassword  a search without password, from Search to its end; floor_ratio is
//                           its time over the 3.0 s the protocol takes at the least (three
//                           query rounds 1 s apart, then 1 s for late answers)
//   BM_FinalPass255         the final pass of a search with the admin password (version,
//                           gateway and DHCP state of every camera), from the core's Completing
//                           report to its Idle report (the pass, then the sockets closed and
//                           the capture stopped); per_camera_ms is that time divided by 255,
//                           search_s the whole search
//   BM_FinalPassNoDetails255  the completion pass without details, as a search without
//                           password ends, run again and again after such a search has reported
//                           every row once: the neighbour table read and the comparison of
//                           every row with what was reported; updates counts rows reported
//                           again per pass (none is expected). neighbours:0 reads the table
//                           the search left (a few entries), neighbours:255 one that holds an
//                           entry for every camera. The pass alone is run on a search run of
//                           the bench's own
//   BM_Search255UnderNoise  the search with the password while lan-noise sends UDP and non-UDP
//                           traffic at the given packet rate from the cameras' segment
//   BM_Search255 late:1     the search with the admin password on a LAN whose cameras each
//                           answer every HTTP request 50 ms late, as the small web servers of
//                           real cameras do: the final pass asks several cameras at once
//   BM_FrameToRow255        a search without password with a clock on the wire, reported to the
//                           window's sink over the window's Qt port (a QApplication on the
//                           offscreen platform, its thread running the event loop, the list
//                           shown at the window's smallest size): for each camera the time from
//                           its first reply frame's arrival on the PC's interface (the kernel's
//                           receive stamp) to the end of the call on the window's thread that
//                           wrote its row into the list; median_ms, p99_ms and max_ms over the
//                           255 cameras. report_median_ms and report_p99_ms are the same up to
//                           the core's report to the sink, window_calls counts the calls
//                           posted to the window's thread per search, post_wait_ms is their
//                           mean wait for it, and list_paints counts the list's drawings per
//                           search
//   BM_CliSearch255         the command-line tool as a user runs it, without a display:
//                           `nalder-tarvex-cli search --format csv` (password:0) or with
//                           `--password-stdin` (password:1), from start to exit; the CSV it
//                           printed is judged like the list. floor_ratio as above;
//                           netns_exec_ms is what `ip netns exec` alone costs (the bench's way
//                           into the PC's namespace, not part of the tool's time); late:1 on
//                           the LAN of the late cameras
// Each run checks what it found: all 255 cameras listed, every detail cell filled when the
// password was given, no row that is not a camera. A shortfall ends the run with an error that
// names it. Needs root for the network namespaces; without it every run ends with that reason.
//
// BM_Search255 runs on two PCs in one run: interfaces:1, a PC with the camera segment alone;
// interfaces:4, a laptop with an uplink (default route), a spare wired port, a container bridge
// without carrier and two camera segments, the cameras spread over both (four interfaces
// searched). The ratio of their mean times is printed at the end. The other runs use the
// one-interface PC. NT_BENCH_LAN=NAME uses a one-interface LAN already up (testlan.sh up NAME
// --shape bare) with the same cameras.
//
//   sudo build/bench/search_bench --benchmark_counters_tabular=true
//
// An interrupted run may leave its LAN behind: tools/testlan.sh down ntbench<pid>.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "BenchWindow.h"
#include "RealClock.h"
#include "ReportStampingSink.h"
#include "camera_api/CameraApi.h"
#include "core/CoreSession.h"
#include "core/Search.h"
#include "platform/CaptureDriver.h"
#include "platform/NetTables.h"
#include "res/Texts.h"
#include "result_list/ListText.h"
#include "support/LanSearch.h"
#include "support/Netns.h"
#include "support/RecordingSink.h"
#include "support/SearchRunPass.h"
#include "support/TestLan.h"

extern char** environ;

namespace {

constexpr int kCameras = 255;
constexpr char kPassword[] = "secret";
constexpr char kPcAddress[] = "10.77.0.1";
// The shortest search the protocol allows: the third round 2 s after the first, then 1 s.
constexpr double kSearchFloorSeconds = 3.0;
// How late the cameras of the late LAN answer each HTTP request.
constexpr int kLateAnswerMs = 50;

// Camera i (0 to 254): 10.77.1.(i+1)/16, or on a PC with two camera segments the upper half
// 10.78.1.(i+1)/16 on the second. Most are TR-Y81; every 32nd is a multi-revision TR-T303H and
// every 32nd another a TR-A5, all of families that fill every detail cell.
bool OnSecondSegment(int i, bool twoSegments) {
    return twoSegments && i >= kCameras / 2;
}
std::string CameraIp(int i, bool twoSegments) {
    return std::string(OnSecondSegment(i, twoSegments) ? "10.78.1." : "10.77.1.") +
           std::to_string(i + 1);
}

std::string CameraLine(int i, bool twoSegments) {
    char mac[32];
    std::snprintf(mac, sizeof mac, "02:00:00:00:01:%02x", i + 1);
    const bool second = OnSecondSegment(i, twoSegments);
    std::string line = std::string("mac=") + mac + " ip=" + CameraIp(i, twoSegments) +
                       " prefix=16 gw=" + (second ? "10.78.0.1" : kPcAddress) +
                       " dhcp=" + (i % 2 ? "on" : "off") + " password=" + kPassword +
                       (second ? " lan=2" : "");
    if (i % 32 == 7) {
        return "model=TR-T303H " + line +
               " rev_net=1.00 rev_sys=2.00 rev_cam=3.00 rev_lens=4.00 mode=TR-T303ZQS";
    }
    if (i % 32 == 23) return "model=TR-A5 " + line + " version=0.9";
    char version[16];
    std::snprintf(version, sizeof version, "1.%02d", i % 100);
    return "model=TR-Y81 " + line + " version=" + version;
}

std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}

// The test LANs of this process, built on first use and taken down in main: [0] the PC with
// one interface, [1] the laptop with four, [2] the PC with one interface whose cameras answer
// HTTP late.
enum class Shape { Pc, Laptop, LatePc };
std::unique_ptr<TestLan> g_lans[3];

bool Sh(const std::string& command) {
    return nt_test::RunCommand(command + " >/dev/null 2>&1").Ok();
}

TestLan* Lan(Shape shape, std::string* error) {
    const bool laptop = shape == Shape::Laptop;
    std::unique_ptr<TestLan>& slot = g_lans[static_cast<int>(shape)];
    if (slot) return slot.get();
    // A LAN brought up beforehand (testlan.sh up NAME with the same cameras) is used as it is.
    const std::string existing = EnvOr("NT_BENCH_LAN", "");
    if (!existing.empty() && shape == Shape::Pc) {
        slot = std::make_unique<TestLan>(existing, std::vector<std::string>{});
        return slot.get();
    }
    const std::string missing = TestLan::MissingCapability();
    if (!missing.empty()) {
        *error = missing;
        return nullptr;
    }
    std::vector<std::string> lines;
    lines.reserve(kCameras);
    for (int i = 0; i < kCameras; ++i) {
        lines.push_back(CameraLine(i, laptop));
        if (shape == Shape::LatePc) lines.back() += " latency_ms=" + std::to_string(kLateAnswerMs);
    }
    TestLan::Options options;
    options.script = EnvOr("NT_SOURCE_DIR", NT_BENCH_SOURCE_DIR) + "/tools/testlan.sh";
    options.sim = EnvOr("NT_CAMERA_SIM", NT_BENCH_CAMERA_SIM);
    options.pcIp = std::string(kPcAddress) + "/16";
    options.pc2Ip = "10.78.0.1/16";
    options.twoNics = laptop;
    options.bare = !laptop;
    const char* tag = shape == Shape::Laptop ? "bl" : shape == Shape::LatePc ? "bs" : "b1";
    auto lan = std::make_unique<TestLan>(TestLan::UniqueName(tag), lines, options);
    if (!lan->Up(error)) return nullptr;
    if (laptop) {
        // A spare wired port with its own link, as a docking station adds: the fourth
        // interface searched.
        const std::string pc = "ip -n '" + lan->PcNamespace() + "' ";
        const bool spare = Sh("ip link add name spare0 netns '" + lan->PcNamespace() +
                              "' type veth peer name spare1 netns '" + lan->Name() + "-up'") &&
                           Sh(pc + "addr add 198.51.100.10/24 dev spare0") &&
                           Sh(pc + "link set spare0 up") &&
                           Sh("ip -n '" + lan->Name() + "-up' link set spare1 up");
        if (!spare) {
            *error = "cannot add the spare interface";
            return nullptr;
        }
    }
    slot = std::move(lan);
    return slot.get();
}

// What one search left in the list a front-end shows, judged against the cameras of the LAN.
struct Outcome {
    int listed = 0;          // distinct cameras of the LAN in the list
    int detailsFilled = 0;   // of those, with gateway, DHCP and version cells filled
    int foreignRows = 0;     // list rows that are no camera of the LAN
    int boxes = 0;           // failures reported
    std::string status;      // the status text
    bool hasStatus = true;   // false where the front-end shows none (the tool into a file)
    std::string firstEmpty;  // the first camera with an empty or "-" detail cell
};

// The list's rows (one text per column) judged; failures and status are the caller's.
Outcome JudgeItems(const std::vector<std::vector<std::string>>& items, bool twoSegments) {
    std::set<std::string> expected;
    for (int i = 0; i < kCameras; ++i) expected.insert(CameraIp(i, twoSegments));
    Outcome o;
    std::set<std::string> seen;
    for (const auto& item : items) {
        if (item.size() < 8 || !expected.count(item[2]) || !seen.insert(item[2]).second) {
            ++o.foreignRows;
            continue;
        }
        ++o.listed;
        bool filled = true;
        for (int c : {5, 6, 7})
            if (item[c].empty() || item[c] == "-") filled = false;
        if (filled) {
            ++o.detailsFilled;
        } else if (o.firstEmpty.empty()) {
            o.firstEmpty =
                item[1] + " " + item[2] + " [" + item[5] + "|" + item[6] + "|" + item[7] + "]";
        }
    }
    return o;
}

Outcome Judge(RecordingSink& sink, bool twoSegments) {
    Outcome o = JudgeItems(sink.Items(), twoSegments);
    o.boxes = static_cast<int>(sink.Failures().size());
    o.status = sink.StatusLine();
    return o;
}

Outcome JudgeWindow(const WindowView& view) {
    Outcome o = JudgeItems(view.items, false);
    o.status = view.status;
    o.boxes = view.boxes;
    return o;
}

// Empty when the outcome is complete, else what is missing.
std::string Shortfall(const Outcome& o, bool wantDetails) {
    std::ostringstream why;
    if (o.listed != kCameras) why << "only " << o.listed << " of " << kCameras << " listed; ";
    if (wantDetails && o.detailsFilled != o.listed)
        why << (o.listed - o.detailsFilled) << " with an empty detail, first " << o.firstEmpty
            << "; ";
    if (o.foreignRows) why << o.foreignRows << " rows that are no camera; ";
    if (o.boxes) why << o.boxes << " failures; ";
    const std::string expectedStatus = "Detected " + std::to_string(kCameras) + " products.";
    if (o.hasStatus && o.status != expectedStatus) why << "status \"" << o.status << "\"; ";
    return why.str();
}

using Seconds = std::chrono::duration<double>;

struct SearchTimes {
    double setup = 0;   // Search click until the worker runs (sockets, capture)
    double search = 0;  // Search click to the end of the worker
    double pass = 0;    // the final pass: the core's Completing report to its Idle report
};

double SteadySeconds() {
    return Seconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A recording sink that also notes when the search's final pass began (the Completing report)
// and when the search ended (the Idle report).
class PassClockSink : public RecordingSink {
  public:
    using RecordingSink::RecordingSink;
    void StateChanged(CoreState state) override {
        const double now = SteadySeconds();
        if (state == CoreState::Completing) m_passStart.store(now);
        if (state == CoreState::Idle) m_searchEnd.store(now);
        RecordingSink::StateChanged(state);
    }
    // The final pass of the last search, up to the sockets closed and the capture stopped.
    double PassSeconds() const { return m_searchEnd.load() - m_passStart.load(); }

  private:
    std::atomic<double> m_passStart{0};
    std::atomic<double> m_searchEnd{0};
};

// The core as the window wires it: one session over the machine's own services (made in the
// calling thread's network namespace), with the window's timing.
std::unique_ptr<CoreSession> WindowCore(CameraTable& table, CoreSink& sink) {
    return std::make_unique<CoreSession>(table, sink, MachineServices(), CoreTiming{});
}

// One search from the PC's namespace through the core's session, as the window's Search button
// starts it: the request holds the password (or none) and nothing else. The session is closed
// afterwards, as the window closes it, so the next search finds the PC as it was.
SearchTimes RunSearch(TestLan& lan, PassClockSink& sink, bool withPassword) {
    SearchTimes times;
    auto table = std::make_unique<CameraTable>();
    lan.RunInPc([&] {
        const auto core = WindowCore(*table, sink);
        SearchRequest request;
        if (withPassword) request.password = kPassword;
        const auto start = std::chrono::steady_clock::now();
        core->StartSearch(request);
        times.setup = Seconds(std::chrono::steady_clock::now() - start).count();
        core->WaitForSearchEnd();
        times.search = Seconds(std::chrono::steady_clock::now() - start).count();
        times.pass = sink.PassSeconds();
        core->Close();
    });
    return times;
}

// The LAN for a run; null (and the run ended with the reason) when there is none.
TestLan* LanFor(benchmark::State& state, Shape shape) {
    const bool laptop = shape == Shape::Laptop;
    std::string error;
    TestLan* lan = Lan(shape, &error);
    if (!lan) {
        state.SkipWithError(("no test LAN: " + error).c_str());
        return nullptr;
    }
    // What the program takes on this PC, checked rather than assumed.
    NicTable nics(SystemNetTables());
    lan->RunInPc([&] { nics.RefreshNicTable(); });
    state.counters["interfaces"] = nics.SelectedCount();
    if (nics.SelectedCount() != (laptop ? 4 : 1)) {
        state.SkipWithError("the PC does not have the interfaces this run is about");
        return nullptr;
    }
    return lan;
}

int HttpRequests(TestLan& lan) {
    return static_cast<int>(lan.RecordEntries("http").size());
}

// Starts args[0] (looked up in PATH) with stdout to outPath and, when inPath is given, stdin
// from it and stderr dropped; the child's pid, or -1 when it could not start.
pid_t Spawn(std::vector<std::string> args, const std::string& outPath,
            const std::string& inPath = {}) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!inPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// lan-noise running in the cameras' namespace, started and ended by this process.
class Noise {
  public:
    Noise(TestLan& lan, int rate) : m_out("/tmp/nt-noise-" + lan.Name() + ".out") {
        const std::string tool = EnvOr("NT_LAN_NOISE", NT_BENCH_LAN_NOISE);
        const std::string rateText = std::to_string(rate);
        std::vector<std::string> args = {
            "ip",     "netns",     "exec", lan.CamNamespace(), tool,  "--dst", kPcAddress, "--rate",
            rateText, "--seconds", "120",  "--ifname",         "lan1"};
        m_pid = Spawn(std::move(args), m_out);
    }
    ~Noise() { Stop(); }

    bool Started() const { return m_pid > 0; }

    // Ends the tool and reads its count line; false when it did not run as asked.
    bool Stop() {
        if (m_pid <= 0) return m_stopped;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        std::ifstream in(m_out);
        std::string line;
        std::getline(in, line);
        m_line = line;
        std::remove(m_out.c_str());
        // The tool's own count line; a line that does not convert in full counts as a failure.
        // NOLINTNEXTLINE(cert-err34-c)
        m_stopped = std::sscanf(line.c_str(),
                                "lan-noise: sent=%lld udp=%lld other=%lld errors=%lld "
                                "seconds=%lf",
                                &sent, &udp, &other, &errors, &seconds) == 5;
        return m_stopped;
    }
    const std::string& Line() const { return m_line; }

    long long sent = 0, udp = 0, other = 0, errors = 0;
    double seconds = 0;

  private:
    std::string m_out;
    std::string m_line;
    pid_t m_pid = -1;
    bool m_stopped = false;
};

// The least complete outcome of a benchmark's iterations, and its counters.
class WorstOutcome {
  public:
    // Judges one iteration's list; false (with the benchmark skipped) when it fell short.
    bool Add(benchmark::State& state, RecordingSink& sink, const char* what,
             bool twoSegments = false, bool wantDetails = true) {
        return Add(state, Judge(sink, twoSegments), what, wantDetails);
    }
    bool Add(benchmark::State& state, const Outcome& o, const char* what, bool wantDetails) {
        if (m_first || o.listed < m_worst.listed ||
            (o.listed == m_worst.listed && o.detailsFilled < m_worst.detailsFilled))
            m_worst = o;
        m_worst.foreignRows = std::max(m_worst.foreignRows, o.foreignRows);
        m_first = false;
        const std::string why = Shortfall(o, wantDetails);
        if (why.empty()) return true;
        state.SkipWithError((std::string(what) + " incomplete: " + why).c_str());
        return false;
    }

    void SetCounters(benchmark::State& state) const {
        state.counters["listed"] = m_worst.listed;
        state.counters["details"] = m_worst.detailsFilled;
        state.counters["lost"] = kCameras - m_worst.listed;
        state.counters["foreign"] = m_worst.foreignRows;
    }

  private:
    Outcome m_worst;
    bool m_first = true;
};

double Iterations(const benchmark::State& state) {
    return static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// Mean search time of BM_Search255 per number of interfaces, for the ratio printed at the end.
double g_meanSearch[2] = {0, 0};

void BM_Search255(benchmark::State& state) {
    const bool laptop = state.range(0) == 4;
    const bool late = state.range(1) == 1;
    TestLan* lan = LanFor(state, late ? Shape::LatePc : laptop ? Shape::Laptop : Shape::Pc);
    if (!lan) return;
    WorstOutcome worst;
    int requests = 0;
    double total = 0, setup = 0;
    for (auto _ : state) {
        PassClockSink sink(LANG_ENGLISH);
        const int before = HttpRequests(*lan);
        const SearchTimes t = RunSearch(*lan, sink, true);
        state.SetIterationTime(t.search);
        total += t.search;
        setup += t.setup;
        requests = HttpRequests(*lan) - before;
        if (!worst.Add(state, sink, "search", laptop)) break;
    }
    worst.SetCounters(state);
    state.counters["http_requests"] = requests;
    if (!late) g_meanSearch[laptop ? 1 : 0] = total / Iterations(state);
    state.counters["setup_ms"] = setup / Iterations(state) * 1000.0;
    state.counters["answer_ms"] = late ? kLateAnswerMs : 0;
    state.counters["floor_ratio"] = total / Iterations(state) / kSearchFloorSeconds;
}

void BM_Search255NoPassword(benchmark::State& state) {
    TestLan* lan = LanFor(state, Shape::Pc);
    if (!lan) return;
    WorstOutcome worst;
    double total = 0, slowest = 0, setup = 0;
    int updates = 0;
    for (auto _ : state) {
        PassClockSink sink(LANG_ENGLISH);
        const SearchTimes t = RunSearch(*lan, sink, false);
        state.SetIterationTime(t.search);
        total += t.search;
        setup += t.setup;
        slowest = std::max(slowest, t.search);
        updates = std::max(updates, sink.RowUpdates());
        if (!worst.Add(state, sink, "search without password", false, false)) break;
    }
    worst.SetCounters(state);
    state.counters["floor_ratio"] = total / Iterations(state) / kSearchFloorSeconds;
    state.counters["worst_ratio"] = slowest / kSearchFloorSeconds;
    state.counters["row_updates"] = updates;
    state.counters["setup_ms"] = setup / Iterations(state) * 1000.0;
}

// Writes a permanent neighbour entry for every camera on the PC's camera interface.
bool FillNeighbours(TestLan& lan) {
    const std::string batch = "/tmp/nt-neigh-" + lan.Name() + ".batch";
    {
        std::ofstream out(batch);
        for (int i = 0; i < kCameras; ++i) {
            char mac[32];
            std::snprintf(mac, sizeof mac, "02:00:00:00:01:%02x", i + 1);
            out << "neigh replace " << CameraIp(i, false) << " lladdr " << mac
                << " dev pc0 nud permanent\n";
        }
    }
    const bool ok = Sh("ip -n '" + lan.PcNamespace() + "' -batch '" + batch + "'");
    std::remove(batch.c_str());
    return ok;
}

void BM_FinalPass255(benchmark::State& state) {
    TestLan* lan = LanFor(state, Shape::Pc);
    if (!lan) return;
    WorstOutcome worst;
    double searchSeconds = 0, passSeconds = 0;
    for (auto _ : state) {
        PassClockSink sink(LANG_ENGLISH);
        const SearchTimes t = RunSearch(*lan, sink, true);
        state.SetIterationTime(t.pass);
        searchSeconds += t.search;
        passSeconds += t.pass;
        if (!worst.Add(state, sink, "final pass")) break;
    }
    worst.SetCounters(state);
    const double n = Iterations(state);
    state.counters["per_camera_ms"] = passSeconds / n * 1000.0 / kCameras;
    state.counters["search_s"] = searchSeconds / n;
}

// The pass alone, again and again on one search's table, needs the search run itself: the core's
// session runs it only inside a search. Without details the pass asks no camera, so the session's
// camera reach, which only prepares questions, has no part in it.
void BM_FinalPassNoDetails255(benchmark::State& state) {
    TestLan* lan = LanFor(state, Shape::Pc);
    if (!lan) return;
    RecordingSink sink(LANG_ENGLISH);
    auto table = std::make_unique<CameraTable>();
    int updates = 0;
    std::size_t neighbours = 0;
    bool filled = true;
    lan->RunInPc([&] {
        NicTable nics(SystemNetTables());
        CameraApi api(*table, sink, SystemClock());
        SearchRun run(*table, nics, sink, SystemCaptureDriver(), api, SystemClock(),
                      SystemDatagramSockets());
        run.OnSearch(SearchRequest{});
        run.WaitForSearchEnd();
        if (state.range(0) > 0) filled = FillNeighbours(*lan);
        neighbours = nics.ReadArpMacs().size();
        const int before = sink.RowUpdates();
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            SearchRunPass::Complete(run, false);
            state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start).count());
        }
        updates = sink.RowUpdates() - before;
    });
    if (!filled) {
        state.SkipWithError("cannot fill the neighbour table");
        return;
    }
    WorstOutcome worst;
    worst.Add(state, sink, "search without password", false, false);
    worst.SetCounters(state);
    state.counters["updates"] = updates / Iterations(state);
    state.counters["neighbours"] = static_cast<double>(neighbours);
}

void BM_Search255UnderNoise(benchmark::State& state) {
    TestLan* lan = LanFor(state, Shape::Pc);
    if (!lan) return;
    const int rate = static_cast<int>(state.range(0));
    WorstOutcome worst;
    long long noiseSent = 0, noiseUdp = 0, noiseErrors = 0;
    double noiseSeconds = 0;
    for (auto _ : state) {
        PassClockSink sink(LANG_ENGLISH);
        Noise noise(*lan, rate);
        if (!noise.Started()) {
            state.SkipWithError("lan-noise did not start");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // traffic flowing first
        const SearchTimes t = RunSearch(*lan, sink, true);
        state.SetIterationTime(t.search);
        if (!noise.Stop()) {
            state.SkipWithError(("lan-noise failed: " + noise.Line()).c_str());
            break;
        }
        noiseSent += noise.sent;
        noiseUdp += noise.udp;
        noiseErrors += noise.errors;
        noiseSeconds += noise.seconds;
        if (!worst.Add(state, sink, "search under noise")) break;
    }
    worst.SetCounters(state);
    const double n = Iterations(state);
    state.counters["noise_sent"] = static_cast<double>(noiseSent) / n;
    state.counters["noise_udp"] = static_cast<double>(noiseUdp) / n;
    state.counters["noise_err"] = static_cast<double>(noiseErrors) / n;
    state.counters["noise_pps"] =
        noiseSeconds > 0 ? static_cast<double>(noiseSent) / noiseSeconds : 0;
}

// The kernel's receive time (the real-time clock) of the first discovery reply from each camera
// address, read on one interface of the PC through a packet socket of its own.
class WireClock {
  public:
    ~WireClock() { Stop(); }

    // Opens the socket on interface ifname of the calling thread's namespace and reads on.
    bool Start(const char* ifname) {
        m_fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_IP));
        if (m_fd < 0) return false;
        sockaddr_ll where{};
        where.sll_family = AF_PACKET;
        where.sll_protocol = htons(ETH_P_IP);
        where.sll_ifindex = static_cast<int>(if_nametoindex(ifname));
        const int on = 1;
        if (where.sll_ifindex == 0 ||
            ::bind(m_fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
            ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0)
            return false;
        m_reader = std::thread([this] { Read(); });
        return true;
    }
    void Stop() {
        m_stop.store(true);
        if (m_reader.joinable()) m_reader.join();
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    std::map<std::string, double> FirstReplies() {
        std::lock_guard lock(m_mutex);
        return m_first;
    }

  private:
    void Read() {
        std::vector<std::uint8_t> frame(2048);
        while (!m_stop.load()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            iovec iov{frame.data(), frame.size()};
            alignas(cmsghdr) char control[256];
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(m_fd, &msg, MSG_DONTWAIT);
            // An IPv4/UDP frame with room for the addresses and a reply's key.
            if (n < 52 || frame[12] != 0x08 || frame[13] != 0x00 || frame[23] != 17) continue;
            const std::string_view bytes(reinterpret_cast<const char*>(frame.data()),
                                         static_cast<std::size_t>(n));
            if (bytes.find("system.id=") == std::string_view::npos) continue;
            double stamp = -1;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
                timespec ts{};
                std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                stamp = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
            }
            if (stamp < 0) continue;
            char ip[32];
            std::snprintf(ip, sizeof ip, "%d.%d.%d.%d", frame[26], frame[27], frame[28], frame[29]);
            std::lock_guard lock(m_mutex);
            m_first.emplace(ip, stamp);  // the first reply of each address counts
        }
    }

    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
    std::mutex m_mutex;
    std::map<std::string, double> m_first;
};

// The time from each camera's first reply frame to each stamp of `stamps`, added to latencies;
// the count of stamped addresses without a frame.
int AddLatencies(const std::map<std::string, double>& frames,
                 const std::map<std::string, double>& stamps, std::vector<double>& latencies) {
    int unmatched = 0;
    for (const auto& [ip, stamp] : stamps) {
        const auto frame = frames.find(ip);
        if (frame == frames.end()) {
            ++unmatched;
            continue;
        }
        latencies.push_back(stamp - frame->second);
    }
    return unmatched;
}

// The value below which the fraction q of the sorted values lie.
double Quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

void BM_FrameToRow255(benchmark::State& state) {
    TestLan* lan = LanFor(state, Shape::Pc);
    if (!lan) return;
    BenchWindow window;
    std::vector<double> latencies, reports;
    WorstOutcome worst;
    bool clockStarted = true;
    int unmatched = 0;
    for (auto _ : state) {
        ReportStampingSink sink(window.Port(), LANG_ENGLISH);
        auto table = std::make_unique<CameraTable>();
        WireClock wire;
        double seconds = 0;
        lan->RunInPc([&] {
            clockStarted = wire.Start("pc0");
            if (!clockStarted) return;
            const auto core = WindowCore(*table, sink);
            const auto start = std::chrono::steady_clock::now();
            core->StartSearch(SearchRequest{});
            core->WaitForSearchEnd();
            seconds = Seconds(std::chrono::steady_clock::now() - start).count();
            wire.Stop();
            core->Close();
        });
        if (!clockStarted) {
            state.SkipWithError("cannot open a packet socket on the PC's interface");
            break;
        }
        state.SetIterationTime(seconds);
        const auto frames = wire.FirstReplies();
        unmatched += AddLatencies(frames, window.Port().TakeFirstWrites(), latencies);
        AddLatencies(frames, sink.FirstReports(), reports);
        if (!worst.Add(state, JudgeWindow(window.Shown()), "search without password", false)) break;
    }
    worst.SetCounters(state);
    const double n = Iterations(state);
    state.counters["window_calls"] = window.Port().Calls() / n;
    state.counters["post_wait_ms"] = window.Port().MeanWaitSeconds() * 1000.0;
    state.counters["list_paints"] = window.Paints() / n;
    std::sort(latencies.begin(), latencies.end());
    state.counters["measured"] = static_cast<double>(latencies.size());
    state.counters["unmatched"] = unmatched;
    state.counters["median_ms"] = Quantile(latencies, 0.5) * 1000.0;
    state.counters["p99_ms"] = Quantile(latencies, 0.99) * 1000.0;
    state.counters["max_ms"] = latencies.empty() ? 0 : latencies.back() * 1000.0;
    std::sort(reports.begin(), reports.end());
    state.counters["report_median_ms"] = Quantile(reports, 0.5) * 1000.0;
    state.counters["report_p99_ms"] = Quantile(reports, 0.99) * 1000.0;
}

// Runs args with stdin from inPath and stdout to outPath (stderr dropped); the exit status, or
// -1 when it could not start or did not exit.
int RunProgram(std::vector<std::string> args, const std::string& inPath,
               const std::string& outPath) {
    const pid_t pid = Spawn(std::move(args), outPath, inPath);
    if (pid <= 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The CSV the tool printed, read back as the list it stands for: one row per line after the
// header, the quoted cells split at their separators (the cameras' texts hold no quote or comma).
std::vector<std::vector<std::string>> ReadCsvItems(const std::string& path) {
    std::vector<std::vector<std::string>> items;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string>& cells = items.emplace_back();
        std::size_t start = 0;
        while (start <= line.size()) {
            std::size_t end = line.find(',', start);
            if (end == std::string::npos) end = line.size();
            std::string cell = line.substr(start, end - start);
            if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
                cell = cell.substr(1, cell.size() - 2);
            cells.push_back(std::move(cell));
            start = end + 1;
        }
    }
    return items;
}

double TimeCommand(const std::vector<std::string>& args, const std::string& inPath,
                   const std::string& outPath, int* rc) {
    const auto start = std::chrono::steady_clock::now();
    *rc = RunProgram(args, inPath, outPath);
    return Seconds(std::chrono::steady_clock::now() - start).count();
}

void BM_CliSearch255(benchmark::State& state) {
    TestLan* lan = LanFor(state, state.range(1) == 1 ? Shape::LatePc : Shape::Pc);
    if (!lan) return;
    const bool withPassword = state.range(0) == 1;
    const std::string cli = EnvOr("NT_CLI", NT_BENCH_CLI);
    const std::string in = "/tmp/nt-cli-bench-" + lan->Name() + ".in";
    const std::string out = "/tmp/nt-cli-bench-" + lan->Name() + ".csv";
    {
        std::ofstream password(in, std::ios::trunc);
        password << kPassword << "\n";
    }
    std::vector<std::string> args = {
        "ip",           "netns",          "exec", lan->PcNamespace(), "env",
        "LANG=C.UTF-8", "LC_ALL=C.UTF-8", cli,    "search",           "--format",
        "csv"};
    if (withPassword) args.emplace_back("--password-stdin");
    int rc = 0;
    const double netnsExec =
        TimeCommand({"ip", "netns", "exec", lan->PcNamespace(), "true"}, in, "/dev/null", &rc);
    WorstOutcome worst;
    double total = 0, slowest = 0;
    for (auto _ : state) {
        const double seconds = TimeCommand(args, in, out, &rc);
        state.SetIterationTime(seconds);
        total += seconds;
        slowest = std::max(slowest, seconds);
        if (rc != 0) {
            state.SkipWithError(("the tool ended with " + std::to_string(rc)).c_str());
            break;
        }
        // Exit code 0 says no failure; the count line goes to a terminal only.
        Outcome o = JudgeItems(ReadCsvItems(out), false);
        o.hasStatus = false;
        if (!worst.Add(state, o, "command-line search", withPassword)) break;
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    worst.SetCounters(state);
    state.counters["floor_ratio"] = total / Iterations(state) / kSearchFloorSeconds;
    state.counters["worst_ratio"] = slowest / kSearchFloorSeconds;
    state.counters["netns_exec_ms"] = netnsExec * 1000.0;
}

}  // namespace

BENCHMARK(BM_Search255)
    ->ArgNames({"interfaces", "late"})
    ->Args({1, 0})
    ->Args({4, 0})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search255NoPassword)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinalPass255)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinalPassNoDetails255)
    ->ArgName("neighbours")
    ->Arg(0)
    ->Arg(kCameras)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search255UnderNoise)
    ->ArgName("pps")
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliSearch255)
    ->ArgNames({"password", "late"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search255)
    ->ArgNames({"interfaces", "late"})
    ->Args({1, 1})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliSearch255)
    ->ArgNames({"password", "late"})
    ->Args({1, 1})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameToRow255)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The window's thread is this one: the rows are written into a real list, and nothing needs
    // a display. The runs go on a thread of their own.
    RunWithWindowThread(argc, argv, EnvOr("NT_SOURCE_DIR", NT_BENCH_SOURCE_DIR),
                        [] { benchmark::RunSpecifiedBenchmarks(); });
    benchmark::Shutdown();
    if (g_meanSearch[0] > 0 && g_meanSearch[1] > 0) {
        std::printf("search time, four interfaces / one interface: %.3f (%.3f s / %.3f s)\n",
                    g_meanSearch[1] / g_meanSearch[0], g_meanSearch[1], g_meanSearch[0]);
    }
    for (auto& lan : g_lans) lan.reset();  // takes the test LANs down
    return 0;
}
