// camera-sim: many simulated network cameras in one process.
//
// Runs inside the cameras' network namespace, where every camera owns one interface (a macvlan
// with its own MAC address and IPv4 address). Each camera answers the discovery query on UDP
// port 80 and serves its parameter interface on TCP port 80. Every request received is written
// to a record file, one line each, so that tests can check what went over the wire.
//
// Usage: camera-sim --config FILE --record FILE [--ready FILE]
//
// The configuration holds one camera per line of blank-separated key=value fields:
//   model=TR-Y81 mac=02:00:00:00:00:01 ip=10.77.0.11 prefix=24 gw=10.77.0.1 dhcp=off
//   version=1.23 password=secret if=c1 fault=none
// Lines that are empty or begin with '#' are skipped. See the keys in ParseCameraLine.
// A device that is no camera (a printer, a recorder) is a line with fault=no-discovery,no-http:
// its interface answers ARP for its address and nothing else answers.
// A camera as it comes out of its box (boxed=on) routes only its own subnet and its gateway
// (gw=, which need not exist; without one, a stand-in that nobody holds), and answers a query
// from outside its subnet with a limited broadcast.
// Several cameras may share one address (as cameras fresh from their box share the factory
// address), each on its own interface with its own MAC: every socket of a camera is bound to its
// interface, so a request reaches the camera whose MAC it was sent to and the answer leaves
// through that camera's interface; a boxed camera's routing rule names its interface as well as
// its address. Each of them answers ARP for the address, as real cameras do (the test LAN sets
// arp_ignore=1: an interface answers only for its own addresses).
//
// The parts, in tools/camera_sim/: CameraConfig (the lines), Camera (one camera: CameraState, what
// it holds and answers with, and CameraInterface, its interface and so its ARP answers),
// DiscoveryResponder (the discovery answer), CameraHttpApi and HttpConnections (the HTTP side),
// RecordFile (the record) and Simulator (the loop over them all).
//
// The simulator shares no code with the program: it is an independent oracle, so a rule it has
// too (which models serve the version page, how a written mask becomes a prefix) is written here
// again from what the cameras do, never taken from the program.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "camera_sim/CameraConfig.h"
#include "camera_sim/RecordFile.h"
#include "camera_sim/SimText.h"
#include "camera_sim/Simulator.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

void Usage() {
    std::fprintf(stderr, "usage: camera-sim --config FILE --record FILE [--ready FILE]\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string configPath, recordPath, readyPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        if (arg == "--config") {
            configPath = argv[++i];
        } else if (arg == "--record") {
            recordPath = argv[++i];
        } else if (arg == "--ready") {
            readyPath = argv[++i];
        } else {
            Usage();
            return 2;
        }
    }
    if (configPath.empty() || recordPath.empty()) {
        Usage();
        return 2;
    }

    std::ifstream in(configPath);
    if (!in) {
        std::fprintf(stderr, "camera-sim: cannot read %s\n", configPath.c_str());
        return 1;
    }
    std::vector<CameraConfig> configs;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        CameraConfig cfg;
        std::string error;
        if (!ParseCameraLine(trimmed, &cfg, &error)) {
            std::fprintf(stderr, "camera-sim: %s:%d: %s\n", configPath.c_str(), lineNo,
                         error.c_str());
            return 1;
        }
        configs.push_back(std::move(cfg));
    }

    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    RecordFile record;
    if (!record.Open(recordPath)) {
        std::fprintf(stderr, "camera-sim: cannot write %s\n", recordPath.c_str());
        return 1;
    }
    Simulator sim(record);
    std::string error;
    if (!sim.Start(std::move(configs), &error)) {
        std::fprintf(stderr, "camera-sim: %s\n", error.c_str());
        return 1;
    }
    if (!readyPath.empty()) {
        std::ofstream ready(readyPath);
        ready << getpid() << "\n";
    }
    sim.Run(g_stop);
    return 0;
}
