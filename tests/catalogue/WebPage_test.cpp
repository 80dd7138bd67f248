#include "catalogue/WebPage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Which page each model opens is the catalogue's table (ModelRules_test.cpp); these cases add
// what the address does to the target: the longest address whole, and no address at all.
struct TargetCase {
    const char* name;
    const char* model;
    const char* ip;
    const char* target;
};

class WebPageTargetTest : public testing::TestWithParam<TargetCase> {};

TEST_P(WebPageTargetTest, PutsTheAddressInFront) {
    EXPECT_EQ(BuildWebPageTarget(GetParam().model, GetParam().ip), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WebPageTargetTest,
    testing::Values(
        // The longest target: a 15-character address and the 43-character path.
        TargetCase{"LongestAddressAndPath", "TR-T303I", "192.168.100.200",
                   "192.168.100.200/cgi-bin/t303viewing.cgi?t303monitor_j.html"},
        TargetCase{"LongestAddressBehindTheScheme", "TR-G2", "192.168.100.200",
                   "https://192.168.100.200/g2viewer/g2monitor.html"},
        TargetCase{"NoAddress", "TR-T58", "", ""}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

}  // namespace
