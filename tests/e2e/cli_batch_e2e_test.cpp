// A whole site commissioned through the command-line tool on the laptop-shaped test LAN: forty
// cameras fresh from their boxes (ten of them on the one factory address 192.168.0.90, the others
// on factory and link-local subnets) listed by `search --format plan`, a refused plan that moves
// none of them, the dry run of the site's plan, then `set --plan FILE --yes`: every camera
// verified at its planned address on the PC's subnet, found there by the next search, and the
// PC's addresses and routes left as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/SiteLan.h"

namespace {

// The lines of a text after its first (a header), CR dropped, blank ones skipped, each split at
// its commas with the double quotes around a field dropped.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // An empty last field (a gateway the search does not know) is a field all the same.
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t at = 0; at <= line.size(); ++at) {
            if (at < line.size() && line[at] != ',') continue;
            std::string cell = line.substr(start, at - start);
            if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
                cell = cell.substr(1, cell.size() - 2);
            cells.push_back(cell);
            start = at + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class CliBatch : public testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = SiteLan::MissingCapability(); !missing.empty())
            GTEST_SKIP() << missing;
        const char* binary = std::getenv("NT_BINARY_DIR");
        ASSERT_NE(binary, nullptr) << "NT_BINARY_DIR is not set (run through ctest)";
        m_tool = std::string(binary) + "/cli/nalder-tarvex-cli";
        char dir[] = "/tmp/nt-cli-batch.XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        site = std::make_unique<SiteLan>("clib");
        std::string error;
        ASSERT_TRUE(site->Up(&error)) << error;
    }
    void TearDown() override {
        site.reset();
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
    }

    struct Ran {
        int status = -1;
        std::string out;
        std::string err;
    };
    // The tool in the PC's namespace in English, the site's password on standard input.
    Ran Tool(const std::string& args) {
        const std::string err = m_dir + "/stderr";
        const nt_test::CommandResult result = nt_test::RunCommand(
            "echo " + std::string(kSitePassword) + " | LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 " +
                nt_test::ShellQuote(m_tool) + " " + args + " 2>" + nt_test::ShellQuote(err),
            site->Lan().PcNamespace());
        return {result.status, result.output, ReadFile(err)};
    }
    std::string WriteFile(const std::string& name, const std::string& text) {
        std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The cameras the search lists, by MAC, with their addresses, from `search --format plan`.
    std::map<std::string, std::string> Found(const std::string& plan) {
        std::map<std::string, std::string> found;
        for (const auto& cells : CsvRows(plan)) {
            EXPECT_EQ(cells.size(), 4u);
            if (cells.size() >= 2) found[cells[0]] = cells[1];
        }
        return found;
    }

    std::unique_ptr<SiteLan> site;

  private:
    std::string m_tool;
    std::string m_dir;
};

TEST_F(CliBatch, PlanCommissionsTheWholeSite) {
    const std::string before = site->AddressesAndRoutes();

    // The site as the search finds it, as a plan: every camera at its present address.
    Ran listed = Tool("search --format plan");
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::map<std::string, std::string> present;
    for (const SiteCamera& camera : site->Cameras()) present[camera.ListedMac()] = camera.present;
    EXPECT_EQ(Found(listed.out), present) << listed.out;
    EXPECT_EQ(listed.out.rfind("mac,ip,mask,gateway\n", 0), 0u);

    // A plan with a camera that is not there is refused, and moves none of the others.
    const std::string plan = ReadFile(SiteLan::PlanPath());
    const std::string refusedPlan =
        WriteFile("refused.csv", plan + "02:4e:54:28:99:99,10.77.0.199,255.255.255.0,10.77.0.1\n");
    Ran refused = Tool("set --plan " + refusedPlan + " --yes --password-stdin");
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("no camera with the MAC address 02-4e-54-28-99-99 was found"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("the plan is refused: nothing was written to any camera"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");

    // The dry run: every line would go, and still nothing moves.
    Ran dry = Tool("set --plan " + SiteLan::PlanPath() + " --dry-run --format csv");
    EXPECT_EQ(dry.status, 0) << dry.err << dry.out;
    const auto checked = CsvRows(dry.out);
    ASSERT_EQ(checked.size(), static_cast<std::size_t>(kSiteCameraCount)) << dry.out;
    for (const auto& cells : checked) {
        ASSERT_EQ(cells.size(), 9u);
        EXPECT_EQ(cells[7], "ok") << cells[1] << ": " << cells[8];
    }
    Ran still = Tool("search --format plan");
    EXPECT_EQ(Found(still.out), present) << "a refused plan or a dry run moved a camera";

    // The site commissioned: each camera verified at its planned address.
    Ran set = Tool("set --plan " + SiteLan::PlanPath() + " --yes --password-stdin --format csv");
    EXPECT_EQ(set.status, 0) << set.err << set.out;
    std::map<std::string, std::string> planned;
    for (const SiteCamera& camera : site->Cameras()) planned[camera.ListedMac()] = camera.planned;
    const auto reported = CsvRows(set.out);
    ASSERT_EQ(reported.size(), static_cast<std::size_t>(kSiteCameraCount)) << set.out;
    for (const auto& cells : reported) {
        ASSERT_EQ(cells.size(), 6u);
        EXPECT_EQ(cells[2], present[cells[0]]) << cells[0];
        EXPECT_EQ(cells[3], planned[cells[0]]) << cells[0];
        EXPECT_EQ(cells[4], "verified") << cells[0] << ": " << cells[5];
    }
    EXPECT_NE(set.err.find("Setting the cameras: 40 of 40 done ..."), std::string::npos) << set.err;
    EXPECT_NE(set.err.find("40 of 40 cameras answer at their new addresses"), std::string::npos)
        << set.err;

    // Found there by the next search.
    Ran after = Tool("search --format plan");
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(site->NotAtPlan(Found(after.out)), std::vector<std::string>{}) << after.out;

    // The PC as it was.
    EXPECT_EQ(site->AddressesAndRoutes(), before);
}

}  // namespace
