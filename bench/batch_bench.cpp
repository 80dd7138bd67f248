// Sites commissioned at once: a batch of cameras fresh from their boxes given addresses on the
// PC's subnet, on the laptop-shaped test LAN (tests/support/TestLan.h), with the real capture,
// sockets, neighbour table, temporary addresses and HTTP engine. Each run times what the user
// waits for, from the confirmation to the last camera verified at its new address:
//   BM_BatchCore/cameras:N/shape:S     the core's batch (CoreSession::Batch on the plan the checks
//                                      accepted), as the window runs it once OK is pressed
//   BM_OneByOneCore/cameras:N/shape:S  the same cameras set one after the other through the
//                                      one-camera setting (CoreSession::Setting), each with its
//                                      own checks, writes and wait, as a user without the batch
//                                      would, the typing left out
//   BM_BatchTool/cameras:N/shape:S     `nalder-tarvex-cli set --plan FILE --yes --password-stdin`
//                                      from its start to its exit: its search and checks are in
//                                      the time, as a user of the tool waits for them too
//   BM_OneByOneTool/cameras:N/shape:S  `nalder-tarvex-cli set --mac M --ip A ... --yes` once per
//                                      camera, each with its own search
// The shapes (shape:):
//   0 distinct  N cameras on distinct factory and link-local addresses, none on the PC's subnet
//               (192.168.0.0/24, 192.168.1.0/24, 169.254.0.0/16), set to 10.77.0.101 upward
//   1 site      the commissioning site of tests/support/SiteLan.h: 40 cameras, ten of them on
//               the one factory address 192.168.0.90
//   2 chain     ten cameras on the one address 192.168.0.90 alone: they are written one after
//               the other, each through its own neighbour entry
// Counters: cameras, verified (cameras verified at their new address; a run that verifies
// fewer than all ends with an error naming them), per_camera_s, and for the goals:
//   goal_s, within_goal   40 cameras on distinct addresses within 20 s (distinct, cameras:40)
//   write_sequences_s, chain_ratio   a chain's ten write sequences (five writes with their pauses,
//                         350 ms before and after each: 3.5 s each, 35 s for the chain) and the
//                         run's time over them (chain)
// Every iteration builds its LAN anew (not timed), so that every camera starts from its factory
// address. Needs root for the network namespaces; without it every run ends with that reason.
//
//   sudo build/bench/batch_bench --benchmark_counters_tabular=true
//   sudo build/bench/batch_bench --benchmark_filter='Batch'   (the batches alone, a minute)
//
// NT_CLI names another tool than the one built beside the bench. An interrupted run may leave
// its LAN behind: tools/testlan.sh down ntbb<pid> (or ntbs<pid>).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/CoreSession.h"
#include "model/Batch.h"
#include "res/Texts.h"
#include "support/LanSearch.h"
#include "support/Netns.h"
#include "support/RecordingSink.h"
#include "support/SiteLan.h"
#include "support/TestLan.h"

namespace {

using Seconds = std::chrono::duration<double>;

constexpr char kPassword[] = "secret";
constexpr double kGoalSeconds = 20.0;
constexpr int kGoalCameras = 40;
// One camera's five writes, each with 350 ms before and after it.
constexpr double kWriteSequenceSeconds = 5 * 0.7;

enum Shape { kDistinct = 0, kSite = 1, kChain = 2 };

// One camera of a run: its simulator line, its MAC and the address it is to get.
struct BenchCamera {
    std::string line;
    std::string mac;
    std::string planned;
};

std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}

// Camera i of the distinct shape: by turns on 192.168.0.0/24, 192.168.1.0/24 and the link-local
// subnet, of four settable families; of the chain shape: on 192.168.0.90. Each is set to
// 10.77.0.(101 + i).
BenchCamera MadeCamera(int i, Shape shape) {
    static const char* const kModels[] = {"TR-Y81", "TR-S578", "TR-G2", "TR-T58"};
    char mac[32];
    std::snprintf(mac, sizeof mac, "02:4e:54:29:%02x:%02x", shape, i + 1);
    std::string place;
    const int k = i / 3;
    if (shape == kChain) {
        place = "ip=192.168.0.90 gw=192.168.0.1";
    } else if (i % 3 == 0) {
        place = "ip=192.168.0." + std::to_string(10 + k) + " gw=192.168.0.1";
    } else if (i % 3 == 1) {
        place = "ip=192.168.1." + std::to_string(10 + k) + " gw=192.168.1.1";
    } else {
        place = "ip=169.254." + std::to_string(10 + k) + ".7 prefix=16";
    }
    BenchCamera camera;
    camera.mac = mac;
    camera.planned = "10.77.0." + std::to_string(101 + i);
    camera.line = std::string("model=") + kModels[i % 4] + " mac=" + mac + " " + place +
                  " dhcp=off version=1.00 password=" + kPassword + " boxed=on";
    return camera;
}

std::vector<BenchCamera> Cameras(int count, Shape shape) {
    std::vector<BenchCamera> cameras;
    if (shape == kSite) {
        const SiteLan site;
        for (const SiteCamera& c : site.Cameras()) cameras.push_back({c.line, c.mac, c.planned});
        return cameras;
    }
    for (int i = 0; i < count; ++i) cameras.push_back(MadeCamera(i, shape));
    return cameras;
}

std::uint32_t Ip(const std::string& text) {
    in_addr a{};
    inet_pton(AF_INET, text.c_str(), &a);
    return ntohl(a.s_addr);
}

std::string MacKey(const std::string& mac) {
    return SiteLan::MacKey(mac);
}

// A LAN of the run's cameras, up; null with the reason in error.
std::unique_ptr<TestLan> LanOf(const std::vector<BenchCamera>& cameras, const char* tag,
                               std::string* error) {
    const std::string missing = TestLan::MissingCapability();
    if (!missing.empty()) {
        *error = missing;
        return nullptr;
    }
    std::vector<std::string> lines;
    lines.reserve(cameras.size());
    for (const BenchCamera& c : cameras) lines.push_back(c.line);
    TestLanOptions options;
    options.script = EnvOr("NT_SOURCE_DIR", NT_BENCH_SOURCE_DIR) + "/tools/testlan.sh";
    options.sim = EnvOr("NT_CAMERA_SIM", NT_BENCH_CAMERA_SIM);
    auto lan = std::make_unique<TestLan>(TestLan::UniqueName(tag), lines, options);
    if (!lan->Up(error)) return nullptr;
    return lan;
}

// The plan's lines for the rows the search listed the cameras in; a camera the search did not
// list is named in missing.
std::vector<BatchLine> LinesFor(const CameraTable& table, const std::vector<BenchCamera>& cameras,
                                std::string* missing) {
    std::map<std::string, int> rowOf;
    for (int i = 0; i < static_cast<int>(std::size(table.m_cameraTable)); ++i) {
        const CAMERA_INFO& row = table.m_cameraTable[i];
        if (row.IsValid()) rowOf[MacKey(FieldText(row.szMac))] = i;
    }
    std::vector<BatchLine> lines;
    for (const BenchCamera& c : cameras) {
        auto it = rowOf.find(MacKey(c.mac));
        if (it == rowOf.end()) {
            *missing += c.mac + " ";
            continue;
        }
        lines.push_back(BatchLine{it->second, Ip(c.planned), Ip(kSiteMask), Ip(kSiteGateway), 0});
    }
    return lines;
}

// What one timed run gave.
struct RunResult {
    double seconds = 0;
    int verified = 0;
    std::string error;  // why the run did not go, empty when it went
};

// Searches with the password on a fresh session in the PC's namespace, then runs `timed` on
// the accepted plan's lines and times it.
template <class Timed>
RunResult RunOnCore(TestLan& lan, const std::vector<BenchCamera>& cameras, Timed timed) {
    RunResult result;
    lan.RunInPc([&] {
        CameraTable table;
        RecordingSink sink(LANG_ENGLISH);
        CoreSession core(table, sink, MachineServices(), CoreTiming{});
        SearchRequest request;
        request.password = kPassword;
        core.Search(request);
        std::string missing;
        const std::vector<BatchLine> lines = LinesFor(table, cameras, &missing);
        if (!missing.empty()) {
            result.error = "not found by the search: " + missing;
            core.Close();
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        result.verified = timed(core, lines, &result.error);
        result.seconds = Seconds(std::chrono::steady_clock::now() - start).count();
        core.Close();
    });
    if (result.error.empty() && result.verified != static_cast<int>(cameras.size()))
        result.error = "only " + std::to_string(result.verified) + " of " +
                       std::to_string(cameras.size()) + " verified";
    return result;
}

int CoreBatch(CoreSession& core, const std::vector<BatchLine>& lines, std::string* error) {
    // The checks come before the confirmation; the clock runs from the confirmation on, so the
    // plan is checked before it. Batch checks it once more, as the window's OK does.
    const BatchPlan plan = core.CheckBatch(lines);
    if (!plan.Accepted()) {
        std::string why;
        for (std::size_t i = 0; i < plan.verdicts.size(); ++i)
            if (plan.verdicts[i].check != BatchCheck::Ok)
                why += " line " + std::to_string(i + 1) + ": check " +
                       std::to_string(static_cast<int>(plan.verdicts[i].check));
        *error = "plan refused:" + why;
        return 0;
    }
    return core.Batch(plan, kPassword).CountVerified();
}

int CoreOneByOne(CoreSession& core, const std::vector<BatchLine>& lines, std::string*) {
    int verified = 0;
    for (const BatchLine& line : lines) {
        SettingRequest request;
        request.row = line.row;
        request.address = line.address;
        request.mask = line.mask;
        request.gateway = line.gateway;
        request.password = kPassword;
        if (core.Setting(request) == SettingOutcome::Verified) ++verified;
    }
    return verified;
}

// The tool run in the PC's namespace with the password on its standard input; its exit status
// and time.
RunResult RunTool(TestLan& lan, const std::vector<std::string>& commands, int cameras) {
    const std::string cli = EnvOr("NT_CLI", NT_BENCH_CLI);
    RunResult result;
    int failed = 0;
    std::string output;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& command : commands) {
        const nt_test::CommandResult run = nt_test::RunCommand(
            "echo " + std::string(kPassword) + " | " + nt_test::ShellQuote(cli) + " " + command +
                " --yes --password-stdin 2>&1",
            lan.PcNamespace());
        if (run.status != 0) {
            ++failed;
            if (output.empty()) output = "exit " + std::to_string(run.status) + ": " + run.output;
        }
    }
    result.seconds = Seconds(std::chrono::steady_clock::now() - start).count();
    // Exit 0: every camera of the command answers at its new address.
    result.verified = commands.size() == 1 ? (failed ? 0 : cameras) : cameras - failed;
    if (failed) result.error = output.substr(0, 400);
    return result;
}

std::string PlanFile(const std::vector<BenchCamera>& cameras, const std::string& name) {
    std::string path = "/tmp/nt-batch-bench-" + name + ".csv";
    std::ofstream out(path, std::ios::trunc);
    out << "mac,ip,mask,gateway\n";
    for (const BenchCamera& c : cameras)
        out << c.mac << "," << c.planned << "," << kSiteMask << "," << kSiteGateway << "\n";
    return path;
}

// Runs the shape's LAN and `run` once per iteration, and sets the counters.
template <class Run>
void Measure(benchmark::State& state, const char* tag, Run run) {
    const auto shape = static_cast<Shape>(state.range(1));
    const std::vector<BenchCamera> cameras = Cameras(static_cast<int>(state.range(0)), shape);
    double total = 0;
    int iterations = 0;
    for (auto _ : state) {
        std::string error;
        const std::unique_ptr<TestLan> lan = LanOf(cameras, tag, &error);
        if (!lan) {
            state.SkipWithError(error.c_str());
            break;
        }
        const RunResult result = run(*lan, cameras);
        state.SetIterationTime(result.seconds);
        if (!result.error.empty()) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        total += result.seconds;
        ++iterations;
        state.counters["verified"] = result.verified;
    }
    if (iterations == 0) return;
    const double mean = total / iterations;
    const double n = static_cast<double>(cameras.size());
    state.counters["cameras"] = n;
    state.counters["per_camera_s"] = mean / n;
    if (shape == kDistinct && cameras.size() == kGoalCameras) {
        state.counters["goal_s"] = kGoalSeconds;
        state.counters["within_goal"] = mean <= kGoalSeconds ? 1 : 0;
    }
    if (shape == kChain) {
        state.counters["write_sequences_s"] = n * kWriteSequenceSeconds;
        state.counters["chain_ratio"] = mean / (n * kWriteSequenceSeconds);
    }
}

void BM_BatchCore(benchmark::State& state) {
    Measure(state, "bb", [](TestLan& lan, const std::vector<BenchCamera>& cameras) {
        return RunOnCore(lan, cameras, CoreBatch);
    });
}

void BM_OneByOneCore(benchmark::State& state) {
    Measure(state, "bs", [](TestLan& lan, const std::vector<BenchCamera>& cameras) {
        return RunOnCore(lan, cameras, CoreOneByOne);
    });
}

void BM_BatchTool(benchmark::State& state) {
    Measure(state, "bt", [](TestLan& lan, const std::vector<BenchCamera>& cameras) {
        const std::string plan = PlanFile(cameras, lan.Name());
        RunResult result = RunTool(lan, {"set --plan " + nt_test::ShellQuote(plan)},
                                   static_cast<int>(cameras.size()));
        std::remove(plan.c_str());
        return result;
    });
}

void BM_OneByOneTool(benchmark::State& state) {
    Measure(state, "bu", [](TestLan& lan, const std::vector<BenchCamera>& cameras) {
        std::vector<std::string> commands;
        commands.reserve(cameras.size());
        for (const BenchCamera& c : cameras)
            commands.push_back("set --mac " + c.mac + " --ip " + c.planned + " --mask " +
                               kSiteMask + " --gateway " + kSiteGateway);
        return RunTool(lan, commands, static_cast<int>(cameras.size()));
    });
}

void Shapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"cameras", "shape"});
    b->Args({40, kDistinct});
    b->Args({100, kDistinct});
    b->Args({40, kSite});
    b->Args({10, kChain});
}

BENCHMARK(BM_BatchCore)
    ->Apply(Shapes)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchTool)
    ->Apply(Shapes)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneByOneCore)
    ->Apply(Shapes)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneByOneTool)
    ->Apply(Shapes)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The site's files are found under the source tree, as the tests find them.
    setenv("NT_SOURCE_DIR", NT_BENCH_SOURCE_DIR, 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
