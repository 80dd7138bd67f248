// IPv4 and MAC addresses as text, both ways: what is read, what is refused, what is written.
#include "model/AddressText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

struct Ipv4Case {
    const char* name;
    const char* text;
    std::optional<std::uint32_t> address;
};

class ParseIpv4Cases : public ::testing::TestWithParam<Ipv4Case> {};

TEST_P(ParseIpv4Cases, ReadsOnlyFourDecimalFields) {
    const Ipv4Case& c = GetParam();
    EXPECT_EQ(ParseIpv4(c.text), c.address) << c.text;
    // What is read is written back as it was typed.
    if (c.address) {
        EXPECT_EQ(Ipv4Text(*c.address), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseIpv4Cases,
                         ::testing::Values(Ipv4Case{"Plain", "192.168.0.20", 0xC0A80014u},
                                           Ipv4Case{"Zero", "0.0.0.0", 0u},
                                           Ipv4Case{"Broadcast", "255.255.255.255", 0xFFFFFFFFu},
                                           Ipv4Case{"ZeroFields", "10.0.255.1", 0x0A00FF01u},
                                           Ipv4Case{"Documentation", "198.51.100.7", 0xC6336407u},
                                           Ipv4Case{"Empty", "", std::nullopt},
                                           Ipv4Case{"ThreeFields", "10.1.1", std::nullopt},
                                           Ipv4Case{"FiveFields", "10.1.1.1.1", std::nullopt},
                                           Ipv4Case{"FieldTooLarge", "10.1.1.256", std::nullopt},
                                           Ipv4Case{"FourDigits", "10.1.1.1000", std::nullopt},
                                           Ipv4Case{"LeadingZero", "10.01.1.1", std::nullopt},
                                           Ipv4Case{"EmptyField", "10..1.1", std::nullopt},
                                           Ipv4Case{"TrailingDot", "10.1.1.1.", std::nullopt},
                                           Ipv4Case{"LeadingBlank", " 10.1.1.1", std::nullopt},
                                           Ipv4Case{"TrailingBlank", "10.1.1.1 ", std::nullopt},
                                           Ipv4Case{"Sign", "+10.1.1.1", std::nullopt},
                                           Ipv4Case{"Hex", "0x0a.1.1.1", std::nullopt},
                                           Ipv4Case{"Letters", "camera.local", std::nullopt},
                                           Ipv4Case{"TrailingLetter", "10.1.1.50x", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the writer without the reader, so a byte order wrong in both could not cancel out.
// 0x0A00FF01 splits into 0A, 00, FF and 01, giving 10.0.255.1.
TEST(Ipv4Text, MostSignificantByteFirst) {
    EXPECT_EQ(Ipv4Text(0xC0A80014u), "192.168.0.20");
    EXPECT_EQ(Ipv4Text(0), "0.0.0.0");
    EXPECT_EQ(Ipv4Text(0xFFFFFFFFu), "255.255.255.255");
    EXPECT_EQ(Ipv4Text(0x0A00FF01u), "10.0.255.1");
}

// More lenient than ParseIpv4: blanks and tabs before a number are skipped, 010 is decimal 10, and
// text after the fourth number is ignored. The fields are not held to 255, so 300 survives and a
// caller must check the range before packing them into an address.
TEST(ReadIpv4Fields, ReadsAsACameraWritesAndStopsAtTheView) {
    EXPECT_EQ(ReadIpv4Fields(" 192.168. 0.\t1"), (std::array<std::uint32_t, 4>{192, 168, 0, 1}));
    EXPECT_EQ(ReadIpv4Fields("010.300.0.1 (static)"),
              (std::array<std::uint32_t, 4>{10, 300, 0, 1}));
    // Too few numbers give four zeros, not the 10, 1 and 1 already read, and the result alone does
    // not tell this from four numbers that are zero.
    EXPECT_EQ(ReadIpv4Fields("10.1.1"), (std::array<std::uint32_t, 4>{}));
    // The view ends before the fourth number: nothing beyond it is read.
    EXPECT_EQ(ReadIpv4Fields(std::string_view("10.1.1.7", 7)), (std::array<std::uint32_t, 4>{}));
}

// The separators are a set to choose from, not a sequence: with "-:" either dashes or colons will
// do, but one text has to keep to the same one throughout.
struct MacCase {
    const char* name;
    const char* text;
    const char* separators;
    std::optional<MacAddress> mac;
};

class ParseMacCases : public ::testing::TestWithParam<MacCase> {};

TEST_P(ParseMacCases, ReadsSixPairsWithOneSeparator) {
    const MacCase& c = GetParam();
    EXPECT_EQ(ParseMac(c.text, c.separators), c.mac) << c.text;
}

constexpr MacAddress kDocumentation = {0x00, 0x00, 0x5e, 0x00, 0x53, 0xab};

// ShiftedPair has 17 characters like a good text, so a check of the length alone would let it
// through; the places of the separators count too. MixedCase reads 0A to 0f as 10 to 15.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseMacCases,
    ::testing::Values(
        MacCase{"Dashes", "00-00-5e-00-53-ab", "-:", kDocumentation},
        MacCase{"Colons", "00:00:5e:00:53:ab", "-:", kDocumentation},
        MacCase{"UpperCase", "00-00-5E-00-53-AB", "-:", kDocumentation},
        MacCase{"MixedCase", "0A-0b-0C-0d-0E-0f", "-:", MacAddress{10, 11, 12, 13, 14, 15}},
        MacCase{"DashesOnly", "02-00-00-00-00-99", "-", MacAddress{2, 0, 0, 0, 0, 0x99}},
        MacCase{"ColonsWhereDashesOnly", "02:00:00:00:00:99", "-", std::nullopt},
        MacCase{"MixedSeparators", "00-00-5e:00-53-ab", "-:", std::nullopt},
        MacCase{"Empty", "", "-:", std::nullopt},
        MacCase{"ShortPair", "02-00-00-00-00-9", "-:", std::nullopt},
        MacCase{"LongPair", "02-00-00-00-00-990", "-:", std::nullopt},
        MacCase{"NotHex", "02-00-00-00-00-9g", "-:", std::nullopt},
        MacCase{"BlankSeparator", "02-00-00-00-00 99", "-:", std::nullopt},
        MacCase{"ShiftedPair", "020-00-00-00-00-9", "-:", std::nullopt},
        MacCase{"NoSeparators", "00005e0053ab", "-:", std::nullopt},
        MacCase{"SevenPairs", "00-00-5e-00-53-ab-01", "-:", std::nullopt},
        MacCase{"FivePairs", "00-00-5e-00-53", "-:", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Each byte takes two digits, so 0x02 is written 02. ParseMac is called without separators here,
// so its default has to accept the dashes MacText writes.
TEST(MacText, LowerCaseWithDashesAndBack) {
    EXPECT_EQ(MacText(kDocumentation), "00-00-5e-00-53-ab");
    EXPECT_EQ(MacText(MacAddress{0x02, 0xFF, 0x10, 0x00, 0x00, 0x01}), "02-ff-10-00-00-01");
    EXPECT_EQ(ParseMac(MacText(kDocumentation)), kDocumentation);
}

}  // namespace
