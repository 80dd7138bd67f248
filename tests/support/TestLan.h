#pragma once

// TestLan: a test LAN of simulated cameras for end-to-end tests, the demo and the benchmarks.
//
//   TestLan lan(TestLan::UniqueName("disc"), {
//       "model=TR-Y81 mac=02:00:00:00:00:01 ip=10.77.0.11 password=secret",
//   });
//   std::string error;
//   if (!lan.Up(&error)) FAIL() << error;
//   lan.RunInPc([&] { /* sockets made here live in the PC namespace */ });
//   for (const RecordEntry& e : lan.RecordEntries("http")) ...
//
// Up() runs tools/testlan.sh, which builds the namespaces <name>-pc (the program's side, shaped
// like an installer's laptop: lo, an uplink with the default route, a container bridge without
// carrier, then pc0 with 10.77.0.1/24 and pc1 with 10.78.0.1/24 when two interfaces are asked
// for), <name>-up (the uplink's far end) and <name>-cam (one macvlan per camera) and starts
// camera-sim. The destructor takes it all down again.
//
// The script is $NT_SOURCE_DIR/tools/testlan.sh and the simulator $NT_CAMERA_SIM or
// $NT_BINARY_DIR/tools/camera-sim unless Options name them.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Netns.h"

// One line of the simulator's record file, for example
//   udp cam=1 if=cam1 ip=10.77.0.11 from=10.77.0.1:80 to=239.0.255.255 ttl=32 len=11 data=...
//   http cam=1 if=cam1 ip=10.77.0.11 from=10.77.0.1:40112 len=133 data=GET /api/param?...
// Kinds: udp (a datagram received), udp-reply, http (request bytes received), http-more (bytes
// that came after the request), http-answer, http-close (closed without an answer by fault),
// http-eof (the client closed before a complete request), restart (network settings applied).
struct RecordEntry {
    std::string kind;
    std::map<std::string, std::string> fields;  // key=value fields in front of data=
    std::string data;                           // the data= bytes, unescaped

    std::string Field(const std::string& key) const {
        auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    }
};

// How a test LAN is built.
struct TestLanOptions {
    bool twoNics = false;
    std::string script;    // empty: $NT_SOURCE_DIR/tools/testlan.sh
    std::string sim;       // empty: $NT_CAMERA_SIM or $NT_BINARY_DIR/tools/camera-sim
    std::string pcIp;      // empty: 10.77.0.1/24
    std::string pc2Ip;     // empty: 10.78.0.1/24
    bool bare = false;     // true: no uplink and no container bridge beside the camera segments
    std::string uplinkIp;  // empty: 192.0.2.10/24 (its router is .1 of the same /24)
};

class TestLan {
  public:
    using Options = TestLanOptions;

    TestLan(std::string name, std::vector<std::string> cameraLines, Options options = {})
        : m_name(std::move(name)), m_lines(std::move(cameraLines)), m_options(std::move(options)) {}
    ~TestLan() { Down(); }
    TestLan(const TestLan&) = delete;
    TestLan& operator=(const TestLan&) = delete;

    // Why a test LAN cannot be built here, or empty when it can.
    static std::string MissingCapability() {
        if (geteuid() != 0) return "needs root for network namespaces";
        if (std::system("ip netns list >/dev/null 2>&1") != 0) return "ip netns does not work";
        return std::string();
    }

    // A short LAN name, unique per process: "nt" + tag + pid.
    static std::string UniqueName(const std::string& tag) {
        return "nt" + tag + std::to_string(getpid());
    }

    bool Up(std::string* error = nullptr) {
        Down();
        const std::string script = ScriptPath();
        const std::string sim = SimPath();
        const std::string conf = "/tmp/nt-lan-" + m_name + ".conf";
        {
            std::ofstream out(conf, std::ios::trunc);
            for (const std::string& line : m_lines) out << line << "\n";
        }
        std::string cmd = "bash " + Quote(script) + " up " + Quote(m_name) + " " + Quote(conf) +
                          " --sim " + Quote(sim);
        if (m_options.twoNics) cmd += " --two-nics";
        if (!m_options.pcIp.empty()) cmd += " --pc-ip " + Quote(m_options.pcIp);
        if (!m_options.pc2Ip.empty()) cmd += " --pc2-ip " + Quote(m_options.pc2Ip);
        if (m_options.bare) cmd += " --shape bare";
        if (!m_options.uplinkIp.empty()) cmd += " --uplink-ip " + Quote(m_options.uplinkIp);
        std::string output;
        const bool ok = Run(cmd, &output);
        std::remove(conf.c_str());
        m_up = true;  // a half-built LAN is taken down as well
        if (!ok) {
            if (error) *error = "testlan up failed: " + output;
            Down();
            return false;
        }
        return true;
    }

    void Down() {
        if (!m_up) return;
        m_up = false;
        std::string output;
        Run("bash " + Quote(ScriptPath()) + " down " + Quote(m_name), &output);
    }

    const std::string& Name() const { return m_name; }
    std::string PcNamespace() const { return m_name + "-pc"; }
    std::string CamNamespace() const { return m_name + "-cam"; }
    // The far end of the laptop's uplink: its router, where no camera is.
    std::string UplinkNamespace() const { return m_name + "-up"; }
    std::string StateDir() const { return "/tmp/nt-lan-" + m_name; }
    std::string RecordPath() const { return StateDir() + "/record.log"; }

    std::vector<std::string> Record() const {
        std::vector<std::string> lines;
        std::ifstream in(RecordPath());
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }

    // The record's entries, all or those of one kind.
    std::vector<RecordEntry> RecordEntries(std::string_view kind = {}) const {
        std::vector<RecordEntry> entries;
        for (const std::string& line : Record()) {
            RecordEntry e = ParseRecordLine(line);
            if (kind.empty() || e.kind == kind) entries.push_back(std::move(e));
        }
        return entries;
    }

    static RecordEntry ParseRecordLine(const std::string& line) {
        RecordEntry e;
        std::size_t pos = line.find(' ');
        e.kind = line.substr(0, pos);
        while (pos != std::string::npos && pos < line.size()) {
            const std::size_t start = pos + 1;
            if (line.compare(start, 5, "data=") == 0) {
                e.data = Unescape(std::string_view(line).substr(start + 5));
                break;
            }
            pos = line.find(' ', start);
            const std::string field = line.substr(start, pos - start);
            const std::size_t eq = field.find('=');
            if (eq != std::string::npos) e.fields[field.substr(0, eq)] = field.substr(eq + 1);
        }
        return e;
    }

    static std::string Unescape(std::string_view s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\' || i + 1 >= s.size()) {
                out += s[i];
                continue;
            }
            const char c = s[++i];
            if (c == 'r') {
                out += '\r';
            } else if (c == 'n') {
                out += '\n';
            } else if (c == 't') {
                out += '\t';
            } else if (c == 'x' && i + 2 < s.size()) {
                out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
                i += 2;
            } else {
                out += c;
            }
        }
        return out;
    }

    // Runs f on a fresh thread inside the PC namespace and returns its result (see
    // nt_test::RunInNetns).
    template <class F>
    auto RunInPc(F&& f) const {
        return nt_test::RunInNetns(PcNamespace(), std::forward<F>(f));
    }

  private:
    static std::string Env(const char* name) {
        const char* v = std::getenv(name);
        return v ? std::string(v) : std::string();
    }

    std::string ScriptPath() const {
        if (!m_options.script.empty()) return m_options.script;
        const std::string src = Env("NT_SOURCE_DIR");
        return (src.empty() ? std::string(".") : src) + "/tools/testlan.sh";
    }

    std::string SimPath() const {
        if (!m_options.sim.empty()) return m_options.sim;
        const std::string env = Env("NT_CAMERA_SIM");
        if (!env.empty()) return env;
        const std::string bin = Env("NT_BINARY_DIR");
        return (bin.empty() ? std::string(".") : bin) + "/tools/camera-sim";
    }

    static std::string Quote(const std::string& s) { return nt_test::ShellQuote(s); }

    static bool Run(const std::string& cmd, std::string* output) {
        const nt_test::CommandResult result = nt_test::RunCommand(cmd + " 2>&1");
        output->append(result.output);
        return result.Ok();
    }

    std::string m_name;
    std::vector<std::string> m_lines;
    Options m_options;
    bool m_up = false;
};
