// Where F1 looks for the help file: beside the program first (a build tree), then in the
// installation's documentation folder, and nowhere else.
#include "res/HelpFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

struct HelpCase {
    const char* name;
    // Full path of the running program; both the folder and the file name of the help file are
    // derived from it.
    std::string program;
    std::set<std::string> files;  // what exists on the imagined disk
    // The path expected back, or nothing when neither place has the file.
    std::optional<std::string> found;
};

class HelpFileLookup : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpFileLookup, FindsTheFirstPlaceThatHasIt) {
    const HelpCase& c = GetParam();
    std::vector<std::string> asked;
    // The lookup asks this function instead of the disk, so the rows need no real files, and the
    // order of its questions can be recorded.
    const auto found = FindHelpFile(c.program, [&](const std::string& path) {
        asked.push_back(path);
        return c.files.count(path) != 0;
    });
    EXPECT_EQ(found, c.found);
    // Never more than the two places, and the file is found at the last place asked.
    EXPECT_LE(asked.size(), 2u);
    // The search must stop at the first hit: had it gone on, the last path asked would differ from
    // the one returned.
    if (found) {
        EXPECT_EQ(asked.back(), *found);
    }
}

// The file name is the program's without its extension, followed by Readme.txt, so tool.exe looks
// for toolReadme.txt. The second place is reached by going up from the program's folder:
// /opt/nt/bin leads to /opt/nt/share/doc. The folder below that is fixed and does not follow a
// renamed program, which is why the copy under doc/tool is passed over. The last row puts files
// near both places, and they must not be found.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpFileLookup,
    ::testing::Values(HelpCase{"BuildTree",
                               "/home/dev/nt/build/app/nalder-tarvex",
                               {"/home/dev/nt/build/app/nalder-tarvexReadme.txt"},
                               "/home/dev/nt/build/app/nalder-tarvexReadme.txt"},
                      HelpCase{"DebianPackage",
                               "/usr/bin/nalder-tarvex",
                               {"/usr/share/doc/nalder-tarvex/nalder-tarvexReadme.txt"},
                               "/usr/share/doc/nalder-tarvex/nalder-tarvexReadme.txt"},
                      HelpCase{"InstallUnderAPrefix",
                               "/opt/nt/bin/nalder-tarvex",
                               {"/opt/nt/share/doc/nalder-tarvex/nalder-tarvexReadme.txt"},
                               "/opt/nt/share/doc/nalder-tarvex/nalder-tarvexReadme.txt"},
                      HelpCase{"BesideWinsOverTheDocFolder",
                               "/usr/local/bin/nalder-tarvex",
                               {"/usr/local/bin/nalder-tarvexReadme.txt",
                                "/usr/local/share/doc/nalder-tarvex/nalder-tarvexReadme.txt"},
                               "/usr/local/bin/nalder-tarvexReadme.txt"},
                      HelpCase{"RenamedProgramKeepsThePackageFolder",
                               "/opt/nt/bin/tool.exe",
                               {"/opt/nt/share/doc/nalder-tarvex/toolReadme.txt",
                                "/opt/nt/share/doc/tool/toolReadme.txt"},
                               "/opt/nt/share/doc/nalder-tarvex/toolReadme.txt"},
                      HelpCase{"NeitherPlace", "/usr/bin/nalder-tarvex", {}, std::nullopt},
                      HelpCase{"OnlyInAnotherInstallation",
                               "/opt/nt/bin/nalder-tarvex",
                               {"/usr/share/doc/nalder-tarvex/nalder-tarvexReadme.txt",
                                "/opt/nt/nalder-tarvexReadme.txt"},
                               std::nullopt}),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.name); });

// Checks the list itself, including the second entry, without asking whether anything exists.
TEST(HelpFileCandidates, BesideFirstThenTheDocFolder) {
    EXPECT_EQ(HelpFileCandidates("/usr/bin/nalder-tarvex"),
              (std::vector<std::string>{"/usr/bin/nalder-tarvexReadme.txt",
                                        "/usr/share/doc/nalder-tarvex/nalder-tarvexReadme.txt"}));
}

// Run by tests/install/install_layout.sh against a real installation under a prefix.
TEST(InstalledProgram, FindsTheHelpFileInTheDocFolder) {
    // The path comes from the environment, so an ordinary run without an installation skips this
    // test.
    const char* program = std::getenv("NT_INSTALLED_PROGRAM");
    if (program == nullptr) GTEST_SKIP() << "NT_INSTALLED_PROGRAM is not set";
    // Two steps up, from the file to its folder and on to the prefix: /opt/nt/bin/nalder-tarvex
    // gives /opt/nt.
    const std::filesystem::path prefix = std::filesystem::path(program).parent_path().parent_path();
    const auto found = FindHelpFile(program, [](const std::string& path) {
        // With an error code passed in, a missing or unreadable path gives false instead of
        // throwing out of the lookup.
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    });
    // A readme lying beside the installed program would be found first and fail this check, so the
    // installation must put it only in the documentation folder.
    EXPECT_EQ(found, (prefix / "share/doc/nalder-tarvex/nalder-tarvexReadme.txt").string());
}

}  // namespace
