// How many captured frames per second the frame parser takes, against the 1.49 million
// minimum-size frames per second of a saturated 1 Gbit/s link.
#include <benchmark/benchmark.h>

#include "discovery/Capture.h"
#include "support/Frames.h"

namespace {

const std::array<std::uint8_t, 6> kMac = {2, 0, 0, 0, 0, 1};
const std::array<std::uint8_t, 4> kIp = {10, 77, 0, 11};

void RunFrames(benchmark::State& state, const std::vector<std::uint8_t>& frame) {
    CameraTable table;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseFrame(table, frame));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}

void BM_NonUdp64(benchmark::State& state) {
    auto frame = UdpFrame(kMac, kIp, std::string(18, 'x'), 0x0800, 6);  // 64-byte TCP frame
    frame.resize(64);
    RunFrames(state, frame);
}

void BM_Udp1500WithoutKey(benchmark::State& state) {
    RunFrames(state, UdpFrame(kMac, kIp, std::string(1458, 'x')));  // 1500-byte frame
}

void BM_Reply(benchmark::State& state) {
    // The camera is known after the first frame, as it is for the second and third query.
    RunFrames(state, UdpFrame(kMac, kIp, "system.id=TR-Y81(abc/24)&200 OK\r\n"));
}

}  // namespace

BENCHMARK(BM_NonUdp64);
BENCHMARK(BM_Udp1500WithoutKey);
BENCHMARK(BM_Reply);
BENCHMARK_MAIN();
