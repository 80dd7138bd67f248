#pragma once

// SiteLan: the commissioning site on the laptop-shaped test LAN, for every end-to-end test and
// benchmark that sets many cameras at once. Forty cameras fresh from their boxes hang on pc0
// (10.77.0.1/24), none of them on the PC's subnet: ten share the factory address 192.168.0.90
// (each with its own MAC), ten are on 192.168.1.0/24, ten on 192.168.0.0/24 beside the shared
// one, ten on link-local addresses. The plan gives each camera, by its MAC, 10.77.0.101 to
// 10.77.0.140 with the mask 255.255.255.0 and the gateway 10.77.0.1. The password is "secret".
//
// From C++:
//   SiteLan site;                            // or SiteLan site("tag")
//   std::string error;
//   if (!site.Up(&error)) FAIL() << error;   // GTEST_SKIP() first on SiteLan::MissingCapability()
//   const std::string before = site.AddressesAndRoutes();
//   site.Lan().RunInPc([&] { /* the core; the plan: site.PlanLines() or site.PlanPath() */ });
//   // ... search again, gather the found cameras' MAC -> address, then:
//   EXPECT_EQ(site.NotAtPlan(found), std::vector<std::string>{});
//   EXPECT_EQ(site.AddressesAndRoutes(), before);  // the PC is left as it was
// A window's range gives the same addresses in list order from kSiteRangeFirst: compare the
// found addresses with SiteLan::PlannedAddresses() as a set.
//
// From a shell script (the camera lines and the plan are two files beside this header):
//   tools/testlan.sh run NAME tests/support/site-cameras.conf --
//       nalder-tarvex-cli set --plan tests/support/site-plan.csv ...   (on one line)
//
// The files are found under $NT_SOURCE_DIR, as TestLan finds its script.

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Netns.h"
#include "TestLan.h"

inline constexpr const char* kSitePassword = "secret";
inline constexpr const char* kSiteMask = "255.255.255.0";
inline constexpr const char* kSiteGateway = "10.77.0.1";
// The first address of a window's range over the whole site.
inline constexpr const char* kSiteRangeFirst = "10.77.0.101";
// The address ten of the cameras share before they are set.
inline constexpr const char* kSiteSharedAddress = "192.168.0.90";
inline constexpr int kSiteCameraCount = 40;

// One camera of the site, as the simulator's line and the plan give it.
struct SiteCamera {
    int index = 0;        // the simulator's camera number (cam= in the record), from 1
    std::string mac;      // "02:4e:54:28:00:01", as in the plan file
    std::string model;    // "TR-Y81"
    std::string present;  // the address it has before the setting
    int prefix = 24;      // its present prefix length
    std::string planned;  // the address the plan gives it
    std::string line;     // the simulator's line

    // The MAC as the list, the CSV and the tool show it: "02-4e-54-28-00-01".
    std::string ListedMac() const {
        std::string out = mac;
        for (char& c : out)
            if (c == ':') c = '-';
        return out;
    }
};

class SiteLan {
  public:
    explicit SiteLan(const std::string& tag = "site", TestLanOptions options = {})
        : m_cameras(LoadCameras()) {
        std::vector<std::string> lines;
        lines.reserve(m_cameras.size());
        for (const SiteCamera& camera : m_cameras) lines.push_back(camera.line);
        m_lan = std::make_unique<TestLan>(TestLan::UniqueName(tag), std::move(lines),
                                          std::move(options));
    }

    static std::string MissingCapability() { return TestLan::MissingCapability(); }

    // Builds the LAN; false (and why) when the files are missing or the LAN cannot be built.
    bool Up(std::string* error = nullptr) {
        if (static_cast<int>(m_cameras.size()) != kSiteCameraCount) {
            if (error) *error = "site files incomplete: " + ConfPath() + ", " + PlanPath();
            return false;
        }
        return m_lan->Up(error);
    }

    TestLan& Lan() { return *m_lan; }
    const TestLan& Lan() const { return *m_lan; }
    const std::vector<SiteCamera>& Cameras() const { return m_cameras; }

    // The plan's lines as the tool reads them (mac, ip, mask, gateway), in the file's order.
    struct PlanLine {
        std::string mac, ip, mask, gateway;
    };
    std::vector<PlanLine> PlanLines() const {
        std::vector<PlanLine> out;
        for (const SiteCamera& camera : m_cameras)
            out.push_back({camera.mac, camera.planned, kSiteMask, kSiteGateway});
        return out;
    }

    // The planned addresses, 10.77.0.101 to 10.77.0.140.
    std::set<std::string> PlannedAddresses() const {
        std::set<std::string> out;
        for (const SiteCamera& camera : m_cameras) out.insert(camera.planned);
        return out;
    }

    // What is wrong with a search's result, given as each found camera's MAC (either form) ->
    // address: one text per camera that is missing or elsewhere, and per camera found that is
    // not of the site. Empty when every camera is found at its planned address.
    std::vector<std::string> NotAtPlan(const std::map<std::string, std::string>& found) const {
        std::map<std::string, std::string> byMac;
        for (const auto& [mac, ip] : found) byMac[MacKey(mac)] = ip;
        std::vector<std::string> wrong;
        for (const SiteCamera& camera : m_cameras) {
            auto it = byMac.find(MacKey(camera.mac));
            if (it == byMac.end()) {
                wrong.push_back(camera.mac + " not found (planned " + camera.planned + ")");
                continue;
            }
            if (it->second != camera.planned)
                wrong.push_back(camera.mac + " at " + it->second + ", planned " + camera.planned);
            byMac.erase(it);
        }
        for (const auto& [mac, ip] : byMac)
            wrong.push_back(mac + " at " + ip + " is no site camera");
        return wrong;
    }

    // The PC's addresses and routes, as an administrator would compare them before and after;
    // the links' states, which a bridge without ports changes by itself, are left out.
    std::string AddressesAndRoutes() const {
        return nt_test::RunCommand(
                   "ip -4 -o addr show && ip -4 route show table all | sed 's/ linkdown//'",
                   m_lan->PcNamespace())
            .output;
    }

    static std::string ConfPath() { return SourceDir() + "/tests/support/site-cameras.conf"; }
    static std::string PlanPath() { return SourceDir() + "/tests/support/site-plan.csv"; }

    // A MAC reduced to its twelve lower-case hex digits, whichever separators it was given with.
    static std::string MacKey(const std::string& mac) {
        std::string out;
        for (char c : mac)
            if (std::isxdigit(static_cast<unsigned char>(c)))
                out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    }

  private:
    static std::string SourceDir() {
        const char* src = std::getenv("NT_SOURCE_DIR");
        return src ? std::string(src) : std::string(".");
    }

    static std::string Field(const std::string& line, const std::string& key) {
        std::istringstream in(line);
        std::string field;
        while (in >> field)
            if (field.rfind(key + "=", 0) == 0) return field.substr(key.size() + 1);
        return std::string();
    }

    // The cameras of the conf file, with their planned address from the plan file.
    static std::vector<SiteCamera> LoadCameras() {
        std::map<std::string, std::string> planned;
        std::ifstream plan(PlanPath());
        std::string line;
        while (std::getline(plan, line)) {
            if (line.empty() || line[0] == '#' || line.rfind("mac,", 0) == 0) continue;
            std::istringstream fields(line);
            std::string mac, ip;
            if (std::getline(fields, mac, ',') && std::getline(fields, ip, ','))
                planned[MacKey(mac)] = ip;
        }
        std::vector<SiteCamera> cameras;
        std::ifstream conf(ConfPath());
        while (std::getline(conf, line)) {
            if (line.empty() || line[0] == '#') continue;
            SiteCamera camera;
            camera.index = static_cast<int>(cameras.size()) + 1;
            camera.line = line;
            camera.mac = Field(line, "mac");
            camera.model = Field(line, "model");
            camera.present = Field(line, "ip");
            const std::string prefix = Field(line, "prefix");
            camera.prefix = prefix.empty() ? 24 : std::atoi(prefix.c_str());
            camera.planned = planned[MacKey(camera.mac)];
            cameras.push_back(std::move(camera));
        }
        return cameras;
    }

    std::vector<SiteCamera> m_cameras;
    std::unique_ptr<TestLan> m_lan;
};
