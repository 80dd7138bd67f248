// Four cameras fresh from their box on one factory address, each with its own MAC, on a
// laptop-shaped PC: asked after one search with the password, through the core as the window
// wires it and through the command-line tool, each lists its own gateway, IP setting and version,
// and each camera received its own questions and no other camera's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/CoreSession.h"
#include "support/LanSearch.h"
#include "support/RecordingSink.h"
#include "support/TestLan.h"

namespace {

// The same factory address, a gateway, a DHCP state and a version of each camera's own.
const std::vector<std::string> kFourOnOneAddress = {
    "model=TR-Y81 mac=02:00:5e:00:53:91 ip=192.168.0.90 gw=192.168.0.1 dhcp=off version=2.11 "
    "password=secret boxed=on",
    "model=TR-Y81 mac=02:00:5e:00:53:92 ip=192.168.0.90 gw=192.168.0.2 dhcp=on version=2.12 "
    "password=secret boxed=on",
    "model=TR-Y81 mac=02:00:5e:00:53:93 ip=192.168.0.90 gw=192.168.0.3 dhcp=off version=2.13 "
    "password=secret boxed=on",
    "model=TR-Y81 mac=02:00:5e:00:53:94 ip=192.168.0.90 gw=192.168.0.4 dhcp=on version=2.14 "
    "password=secret boxed=on",
};

// What each camera must show, by its MAC: gateway, IP setting, version.
struct Shown {
    std::string gateway;
    std::string dhcp;
    std::string version;
    bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* os) {
    *os << s.gateway << " / " << s.dhcp << " / " << s.version;
}
const std::map<std::string, Shown> kExpected = {
    {"02-00-5e-00-53-91", {"192.168.0.1", "DHCP Disable", "2.11"}},
    {"02-00-5e-00-53-92", {"192.168.0.2", "DHCP Enable", "2.12"}},
    {"02-00-5e-00-53-93", {"192.168.0.3", "DHCP Disable", "2.13"}},
    {"02-00-5e-00-53-94", {"192.168.0.4", "DHCP Enable", "2.14"}},
};

// The questions each of the simulator's cameras (cam=1 to 4, in the lines' order) received.
const std::vector<std::string> kQuestions = {"system.software.revision", "network.gateway(ipv4)",
                                             "network.interface.dhcp.status"};

class SameAddress : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = TestLan::MissingCapability();
        if (!missing.empty()) GTEST_SKIP() << missing;
        lan = std::make_unique<TestLan>(TestLan::UniqueName("sa"), kFourOnOneAddress);
        std::string error;
        ASSERT_TRUE(lan->Up(&error)) << error;
    }

    // Each camera's HTTP questions, by the simulator's camera number, in the order it got them.
    std::map<std::string, std::vector<std::string>> QuestionsPerCamera() const {
        std::map<std::string, std::vector<std::string>> asked;
        for (const RecordEntry& e : lan->RecordEntries("http")) {
            const std::string prefix = "GET /api/param?";
            const std::size_t end = e.data.find(" HTTP/1.1");
            if (e.data.rfind(prefix, 0) != 0 || end == std::string::npos) {
                asked[e.Field("cam")].push_back("<other request>");
                continue;
            }
            asked[e.Field("cam")].push_back(e.data.substr(prefix.size(), end - prefix.size()));
        }
        return asked;
    }

    void ExpectEachCameraGotItsOwnQuestions() const {
        const std::map<std::string, std::vector<std::string>> expected = {
            {"1", kQuestions}, {"2", kQuestions}, {"3", kQuestions}, {"4", kQuestions}};
        EXPECT_EQ(QuestionsPerCamera(), expected);
    }

    std::unique_ptr<TestLan> lan;
};

TEST_F(SameAddress, EachCameraShowsItsOwnDetailsThroughTheCore) {
    CameraTable table;
    RecordingSink sink;
    lan->RunInPc([&] {
        CoreSession core(table, sink, MachineServices(), LanTiming());
        SearchRequest request;
        request.password = "secret";
        core.Search(request);
        core.Close();
    });
    for (const std::string& text : sink.FailureTexts()) ADD_FAILURE() << text;
    std::map<std::string, Shown> shown;
    for (const auto& item : sink.Items()) {
        EXPECT_EQ(item[2], "192.168.0.90");
        shown[item[4]] = Shown{item[5], item[6], item[7]};
    }
    EXPECT_EQ(shown, kExpected);
    for (const CAMERA_INFO& row : table.m_cameraTable) {
        if (row.IsValid()) {
            EXPECT_EQ(row.bNeighbourMismatch, 0) << row.szMac;
        }
    }
    ExpectEachCameraGotItsOwnQuestions();
}

TEST_F(SameAddress, EachCameraShowsItsOwnDetailsThroughTheTool) {
    const char* binary = std::getenv("NT_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    const std::string tool = std::string(binary) + "/cli/nalder-tarvex-cli";
    const nt_test::CommandResult result =
        nt_test::RunCommand("echo secret | " + nt_test::ShellQuote(tool) +
                                " search --details --password-stdin --format csv 2>/dev/null",
                            lan->PcNamespace());
    EXPECT_EQ(result.status, 0) << result.output;
    // The CSV's lines after its header: "No.","Model","IP Address","Subnet Mask","MAC Address",
    // "Default Gateway","IP Setting","    Version".
    std::map<std::string, Shown> shown;
    std::istringstream lines(result.output);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> cells;
        std::istringstream fields(line);
        std::string cell;
        while (std::getline(fields, cell, ',')) {
            if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
                cell = cell.substr(1, cell.size() - 2);
            cells.push_back(cell);
        }
        ASSERT_EQ(cells.size(), 8u) << line;
        EXPECT_EQ(cells[2], "192.168.0.90") << line;
        shown[cells[4]] = Shown{cells[5], cells[6], cells[7]};
    }
    EXPECT_EQ(shown, kExpected) << result.output;
    ExpectEachCameraGotItsOwnQuestions();
}

}  // namespace
