#include "cli/CliArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct GoodCase {
    const char* name;
    std::vector<std::string> args;
    CliOptions expected;
};

CliOptions SearchWith(void (*edit)(CliOptions&)) {
    CliOptions options;
    options.command = CliCommand::Search;
    edit(options);
    return options;
}

CliOptions SetWith(void (*edit)(CliOptions&)) {
    CliOptions options;
    options.command = CliCommand::Set;
    options.mac = "02-00-00-ab-cd-ef";
    options.address = 0xC0A80014;  // 192.168.0.20
    options.mask = 0xFFFFFF00;
    options.gateway = 0xC0A80001;
    edit(options);
    return options;
}

const std::vector<std::string> kSetValues = {"--ip",          "192.168.0.20", "--mask",
                                             "255.255.255.0", "--gateway",    "192.168.0.1"};

std::vector<std::string> SetArgs(const std::string& mac, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"set", "--mac", mac};
    args.insert(args.end(), kSetValues.begin(), kSetValues.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

class GoodArgs : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodArgs, GiveTheOptions) {
    const GoodCase& c = GetParam();
    const ParsedArgs parsed = ParseCliArgs(c.args);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    const CliOptions& got = parsed.options;
    const CliOptions& want = c.expected;
    EXPECT_EQ(got.command, want.command);
    EXPECT_EQ(got.details, want.details);
    EXPECT_EQ(got.format, want.format);
    EXPECT_EQ(got.interfaces, want.interfaces);
    EXPECT_EQ(got.require, want.require);
    EXPECT_EQ(got.mac, want.mac);
    EXPECT_EQ(got.address, want.address);
    EXPECT_EQ(got.mask, want.mask);
    EXPECT_EQ(got.gateway, want.gateway);
    EXPECT_EQ(got.assumeYes, want.assumeYes);
    EXPECT_EQ(got.passwordStdin, want.passwordStdin);
    EXPECT_EQ(got.noTemporaryAddress, want.noTemporaryAddress);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoodArgs,
    testing::Values(GoodCase{"Help", {"--help"}, CliOptions{}},
                    GoodCase{
                        "HelpAfterACommandAndBadOptions", {"set", "--bogus", "-h"}, CliOptions{}},
                    GoodCase{"Version",
                             {"search", "--version"},
                             [] {
                                 CliOptions o;
                                 o.command = CliCommand::Version;
                                 return o;
                             }()},
                    GoodCase{"PlainSearch", {"search"}, SearchWith([](CliOptions&) {})},
                    GoodCase{"SearchEverything",
                             {"search", "--details", "--format", "json", "--interface", "eth0",
                              "--interface=enp3s0", "--require", "--password-stdin"},
                             SearchWith([](CliOptions& o) {
                                 o.details = true;
                                 o.format = OutputFormat::Json;
                                 o.interfaces = {"eth0", "enp3s0"};
                                 o.require = true;
                                 o.passwordStdin = true;
                             })},
                    GoodCase{"SearchWithoutTemporaryAddress",
                             {"search", "--no-temporary-address"},
                             SearchWith([](CliOptions& o) { o.noTemporaryAddress = true; })},
                    GoodCase{"Interfaces",
                             {"interfaces", "--format=json"},
                             [] {
                                 CliOptions o;
                                 o.command = CliCommand::Interfaces;
                                 o.format = OutputFormat::Json;
                                 return o;
                             }()},
                    GoodCase{"FormatWithEquals",
                             {"search", "--format=csv"},
                             SearchWith([](CliOptions& o) { o.format = OutputFormat::Csv; })},
                    GoodCase{"MacWithColonsUpperCase", SetArgs("02:00:00:AB:CD:EF"),
                             SetWith([](CliOptions&) {})},
                    GoodCase{"MacWithDashesMixedCase", SetArgs("02-00-00-aB-Cd-eF", {"--yes"}),
                             SetWith([](CliOptions& o) { o.assumeYes = true; })},
                    GoodCase{"SetWithEqualsAndStdin",
                             {"set", "--password-stdin", "--mac=02-00-00-ab-cd-ef",
                              "--ip=10.0.0.255", "--mask=0.0.0.0", "--gateway=255.255.255.255"},
                             SetWith([](CliOptions& o) {
                                 o.passwordStdin = true;
                                 o.address = 0x0A0000FF;
                                 o.mask = 0;
                                 o.gateway = 0xFFFFFFFF;
                             })}),
    [](const testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::vector<std::string> args;
    const char* errorHolds;  // a piece of the message
};

class BadArgs : public testing::TestWithParam<BadCase> {};

TEST_P(BadArgs, AreRefusedWithOneLine) {
    const BadCase& c = GetParam();
    const ParsedArgs parsed = ParseCliArgs(c.args);
    ASSERT_FALSE(parsed.ok);
    EXPECT_NE(parsed.error.find(c.errorHolds), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    // Whatever was typed after a password option never comes back in the message.
    EXPECT_EQ(parsed.error.find("hunter2"), std::string::npos) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadArgs,
    testing::Values(
        BadCase{"NoCommand", {}, "no command"},
        BadCase{"UnknownCommand", {"find"}, "unknown command 'find'"},
        BadCase{"OptionBeforeCommand", {"--details", "search"}, "comes after a command"},
        BadCase{"PasswordOption", {"search", "--password", "hunter2"}, "--password-stdin"},
        BadCase{"PasswordWithEquals", {"search", "--password=hunter2"}, "--password-stdin"},
        BadCase{"PasswordInSet", SetArgs("02-00-00-ab-cd-ef", {"-phunter2"}), "other users"},
        BadCase{"PasswdSpelling", {"search", "--passwd=hunter2"}, "prompt"},
        BadCase{"UnknownOptionValueHidden",
                {"search", "--secret=hunter2"},
                "unknown option '--secret'"},
        BadCase{"SetOptionInSearch", {"search", "--yes"}, "unknown option '--yes'"},
        BadCase{"SearchOptionInSet", SetArgs("02-00-00-ab-cd-ef", {"--details"}),
                "unknown option '--details'"},
        BadCase{"Stray", {"search", "eth0"}, "unexpected argument 'eth0'"},
        BadCase{"InterfacesAsCsv", {"interfaces", "--format", "csv"}, "unknown format 'csv'"},
        BadCase{"InterfacesTakeNoSearchOption",
                {"interfaces", "--details"},
                "unknown option '--details' for interfaces"},
        BadCase{"UnknownFormat", {"search", "--format", "xml"}, "unknown format 'xml'"},
        BadCase{"FormatWithoutValue", {"search", "--format"}, "'--format' needs a value"},
        BadCase{"FormatTwice", {"search", "--format=csv", "--format=json"}, "twice"},
        BadCase{"EmptyInterface", {"search", "--interface="}, "interface name"},
        BadCase{"MacMissing",
                {"set", "--ip", "1.2.3.4", "--mask", "255.0.0.0", "--gateway", "1.0.0.1"},
                "set needs --mac"},
        BadCase{"GatewayMissing",
                {"set", "--mac", "02-00-00-ab-cd-ef", "--ip", "1.2.3.4", "--mask", "255.0.0.0"},
                "set needs --gateway"},
        BadCase{"MacMixedSeparators", SetArgs("02:00-00:ab:cd:ef"), "no MAC address"},
        BadCase{"MacShort", SetArgs("02:00:00:ab:cd"), "no MAC address"},
        BadCase{"MacNotHex", SetArgs("02:00:00:ab:cd:eg"), "no MAC address"},
        BadCase{"MacWithoutSeparators", SetArgs("020000abcdef01234"), "no MAC address"},
        BadCase{"IpTwice", SetArgs("02-00-00-ab-cd-ef", {"--ip", "1.2.3.4"}),
                "'--ip' is given twice"},
        BadCase{"IpThreeFields", {"set", "--ip", "1.2.3"}, "no dotted address"},
        BadCase{"IpField256", {"set", "--ip", "1.2.3.256"}, "no dotted address"},
        BadCase{"IpLeadingZero", {"set", "--ip", "192.168.0.020"}, "no dotted address"},
        BadCase{"IpTrailingDot", {"set", "--ip", "1.2.3.4."}, "no dotted address"},
        BadCase{"IpSpace", {"set", "--ip", "1.2.3. 4"}, "no dotted address"},
        BadCase{"IpSign", {"set", "--mask", "+1.2.3.4"}, "no dotted address"},
        BadCase{"GatewayEmptyField", {"set", "--gateway", "1..3.4"}, "no dotted address"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
