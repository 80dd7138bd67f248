#include "catalogue/ModelRules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/WebPage.h"
#include "support/TestRows.h"

namespace {

enum Keys { kRevision, kFourRevisions, kVersionPage };

struct ModelCase {
    const char* model;
    bool pageRequest;
    AnswerHandling answer;
    int pageLength;
    Keys keys;
    bool modeCheck;
    bool setting;
    bool webPage;
    bool warns;
    const char* target;  // for the address 192.168.0.10
};

constexpr const char* kBare = "192.168.0.10";
constexpr const char* kJava = "192.168.0.10/java.html";
constexpr const char* kT303 = "192.168.0.10/cgi-bin/t303viewing.cgi?t303monitor_j.html";
constexpr const char* kS54 = "192.168.0.10/cgi-bin/s54viewing.cgi?s54monitor.html";
constexpr const char* kS578 = "192.168.0.10/cgi-bin/s578viewing.cgi?s578monitor.html";
constexpr const char* kPtz = "192.168.0.10/cgi-bin/viewing.cgi?ptzviewer.html";
constexpr const char* kG2 = "https://192.168.0.10/g2viewer/g2monitor.html";

// A legacy model whose version page gives none of its characters never reports a version, and
// its empty version is no failure.
ModelCase Legacy(const char* model, int length) {
    return {model, true, VersionPageAnswer, length, kVersionPage, false,
            false, true, length > 0,        kJava};
}
ModelCase Multi(const char* model, bool modeCheck, const char* target) {
    return {model, false, ParameterAnswer, 0, kFourRevisions, modeCheck, true, true, true, target};
}
ModelCase Param(const char* model, const char* target) {
    return {model, false, ParameterAnswer, 0, kRevision, false, true, true, true, target};
}

const std::vector<ModelCase>& Cases() {
    static const std::vector<ModelCase> cases = {
        Legacy("TR-S358", 5),
        Legacy("TR-S94", 3),
        Legacy("TR-F7", 5),
        Legacy("TR-S74", 5),
        Legacy("TR-S388", 0),
        Legacy("TR-S548", 5),
        Multi("TR-T30", false, kBare),
        Multi("TR-T303", false, kT303),
        Multi("TR-T303I", false, kT303),
        Multi("TR-T303H", true, kBare),
        Multi("TR-T303HI", true, kBare),
        Multi("TR-T308", false, kBare),
        Multi("TR-T308I", false, kBare),
        Multi("TR-T303ZQS", false, kBare),
        {"TR-A5", false, ParameterAnswer, 0, kRevision, false, true, false, false, kBare},
        {"TR-A2", false, TrA2Answer, 0, kRevision, false, true, false, false, kBare},
        Param("TR-G2", kG2),
        Param("TR-S578", kS578),
        Param("TR-S54", kS54),
        Param("TR-S54I", kS54),
        Param("TR-Y71", kPtz),
        Param("TR-Y571", kPtz),
        Param("TR-Y571TQ", kPtz),
        Param("TR-Y791", kPtz),
        Param("TR-Y91", kPtz),
        Param("TR-Y591", kPtz),
        Param("TR-Y591TQ", kPtz),
        Param("TR-Y81", kPtz),
        Param("TR-Y581", kPtz),
        Param("TR-Y581TQ", kPtz),
        Param("TR-Y781ZQ", kPtz),
        Param("TR-T58", kBare),
        Param("TR-T58I", kBare),
        Param("TR-T53", kBare),
        Param("TR-T53I", kBare),
        Param("TR-T558", kBare),
        Param("TR-T558I", kBare),
        Param("TR-B98", kBare),
        Param("TR-B98I", kBare),
        Param("TR-B598", kBare),
        Param("TR-B598I", kBare),
        // Names the catalogue does not list, or lists only as part of another name.
        Param("", kBare),
        Param("Unknown-Model", kBare),
        Param("TR-S54 ", kBare),
        Param("tr-y81", kBare),
        Param("tr-s94", kBare),
        Param("MyTR-G2-X", kG2),
        Legacy("XTR-S94", 3),
        Legacy("TR-S94X", 3),
        // Two families' tokens in one name: each rule's own order decides.
        {"TR-T30TR-S358", true, VersionPageAnswer, 5, kFourRevisions, false, false, true, true,
         kJava},
        {"TR-A2TR-S94", true, TrA2Answer, 3, kVersionPage, false, false, false, false, kJava},
        {"TR-G2TR-S94", false, ParameterAnswer, 3, kRevision, false, false, true, true, kG2},
        {"TR-S578TR-S388", false, ParameterAnswer, 0, kRevision, false, false, true, true, kJava},
        {"TR-T303HITR-A5", false, ParameterAnswer, 0, kFourRevisions, true, true, false, false,
         kBare},
        {"TR-A5TR-Y81", false, ParameterAnswer, 0, kRevision, false, true, false, false, kPtz},
        {"TR-S54TR-G2", false, ParameterAnswer, 0, kRevision, false, true, true, true, kG2},
    };
    return cases;
}

class ModelRulesTest : public testing::TestWithParam<ModelCase> {};

TEST_P(ModelRulesTest, EveryRuleGivesItsResult) {
    const ModelCase& c = GetParam();
    EXPECT_EQ(UsesPageRequest(c.model), c.pageRequest);
    EXPECT_EQ(GetAnswerHandling(c.model), c.answer);
    EXPECT_EQ(GetVersionPageLength(c.model), c.pageLength);
    EXPECT_EQ(NeedsModeCheck(c.model), c.modeCheck);
    EXPECT_EQ(IsSettingSupported(c.model), c.setting);
    EXPECT_EQ(HasWebPage(c.model), c.webPage);
    EXPECT_EQ(WarnsOnVersionFailure(c.model), c.warns);
    EXPECT_EQ(BuildWebPageTarget(c.model, "192.168.0.10"), c.target);

    const VersionKeys keys = GetVersionKeys(c.model);
    switch (c.keys) {
        case kRevision:
            ASSERT_EQ(keys.count, 1);
            EXPECT_STREQ(keys.keys[0].key, "system.software.revision");
            EXPECT_EQ(keys.keys[0].field, &CAMERA_INFO::szVersion);
            break;
        case kVersionPage:
            ASSERT_EQ(keys.count, 1);
            EXPECT_STREQ(keys.keys[0].key, "GetVersion.cgi");
            EXPECT_EQ(keys.keys[0].field, &CAMERA_INFO::szVersion);
            break;
        case kFourRevisions:
            ASSERT_EQ(keys.count, 4);
            EXPECT_STREQ(keys.keys[0].key, "system.software.revision(net)");
            EXPECT_EQ(keys.keys[0].field, &CAMERA_INFO::szVersion);
            EXPECT_STREQ(keys.keys[1].key, "system.software.revision(sys)");
            EXPECT_EQ(keys.keys[1].field, &CAMERA_INFO::szRevSys);
            EXPECT_STREQ(keys.keys[2].key, "system.software.revision(cam)");
            EXPECT_EQ(keys.keys[2].field, &CAMERA_INFO::szRevCam);
            EXPECT_STREQ(keys.keys[3].key, "system.software.revision(lens)");
            EXPECT_EQ(keys.keys[3].field, &CAMERA_INFO::szRevLens);
            break;
    }
}

std::string CaseName(const testing::TestParamInfo<ModelCase>& info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char* p = info.param.model; *p; ++p)
        name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(AllNames, ModelRulesTest, testing::ValuesIn(Cases()), CaseName);

TEST(ModelRules, ReadsAtMostTheModelField) {
    // A 32-byte name without its NUL is read as its 32 bytes and no further.
    std::unique_ptr<char[]> name(new char[32]);
    std::memset(name.get(), 'x', 32);
    std::memcpy(name.get() + 26, "TR-S94", 6);
    EXPECT_TRUE(UsesPageRequest(name.get()));
    EXPECT_EQ(GetVersionPageLength(name.get()), 3);
    EXPECT_FALSE(UsesPageRequest(nullptr));
    EXPECT_TRUE(HasWebPage(nullptr));
}

struct VersionTextCase {
    const char* name;
    RowFields row;
    std::string expected;
};

class FormatVersionTextTest : public testing::TestWithParam<VersionTextCase> {};

TEST_P(FormatVersionTextTest, GivesTheColumnText) {
    CAMERA_INFO row;
    FillRow(row, GetParam().row);
    EXPECT_EQ(FormatVersionText(row), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatVersionTextTest,
    testing::Values(
        VersionTextCase{"SingleRevision", {.model = "TR-T58", .version = "1.20"}, "1.20"},
        VersionTextCase{"SingleIgnoresRevisionFields",
                        {.model = "TR-G2", .version = "2.0", .revSys = "9"},
                        "2.0"},
        VersionTextCase{"SingleEmpty", {.model = "TR-S388"}, ""},
        VersionTextCase{"MultiAllFour",
                        {.model = "TR-T303",
                         .version = "1.0",
                         .revSys = "2.0",
                         .revCam = "3.0",
                         .revLens = "4.0"},
                        "1.0/ 2.0/ 3.0/ 4.0"},
        VersionTextCase{"MultiNoneAnswered", {.model = "TR-T30"}, ""},
        VersionTextCase{"MultiFirstOnly", {.model = "TR-T303HI", .version = "1.5"}, "1.5/ / / "},
        VersionTextCase{"MultiLastOnly", {.model = "TR-T303ZQS", .revLens = "7"}, "/ / / 7"},
        VersionTextCase{"MultiLongNeverCut",
                        {.model = "TR-T308I",
                         .version = "AAAAAAAAAAAAAAA",
                         .revSys = "BBBBBBBBBBBBBBB",
                         .revCam = "CCCCCCCCCCCCCCC",
                         .revLens = "DDDDDDDDDDDDDDD"},
                        "AAAAAAAAAAAAAAA/ BBBBBBBBBBBBBBB/ CCCCCCCCCCCCCCC/ DDDDDDDDDDDDDDD"}),
    [](const testing::TestParamInfo<VersionTextCase>& info) { return info.param.name; });

TEST(FormatVersionText, LongestJoinedTextIs66Characters) {
    CAMERA_INFO row;
    FillRow(row, {.model = "TR-T30",
                  .version = std::string(15, '1'),
                  .revSys = std::string(15, '2'),
                  .revCam = std::string(15, '3'),
                  .revLens = std::string(15, '4')});
    EXPECT_EQ(FormatVersionText(row).size(), 66u);
}

}  // namespace
