// What both windows give a screen reader and the keyboard user beyond the visible texts, in
// both languages.
#include "window/Reading.h"

#include <gtest/gtest.h>

#include <string>

#include "res/Texts.h"

namespace {

// Each case pairs the texts of one list row with the one sentence read out for it. An empty text
// is a cell with nothing in it, and the expected reading drops it together with its comma.
struct RowCase {
    const char* name;
    const char* number;
    const char* model;
    const char* address;
    const char* mac;
    const char* reading;
};

// The second case has no model, so the address follows the colon directly; in the third nothing
// follows the number, and the colon goes too.
const RowCase kRows[] = {
    {"whole", "002", "TR-S388", "192.168.0.20", "00-00-5E-00-53-02",
     "002: TR-S388, 192.168.0.20, 00-00-5E-00-53-02"},
    {"no model yet", "010", "", "10.77.0.11", "02-4E-54-00-02-11",
     "010: 10.77.0.11, 02-4E-54-00-02-11"},
    {"number alone", "255", "", "", "", "255"},
};

class RowReadingTest : public testing::TestWithParam<RowCase> {};

TEST_P(RowReadingTest, IsTheNumberThenTheCamera) {
    const RowCase& c = GetParam();
    EXPECT_EQ(RowReading(c.number, c.model, c.address, c.mac), c.reading);
}

INSTANTIATE_TEST_SUITE_P(Rows, RowReadingTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<RowCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter's name, so "no model yet" becomes "no_model_yet".
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (c == ' ') c = '_';
                             }
                             return name;
                         });

TEST(AddressPartName, NamesTheFieldAndThePartInBothLanguages) {
    EXPECT_EQ(AddressPartName("IP Address", 1, LANG_ENGLISH), "IP Address, part 1 of 4");
    EXPECT_EQ(AddressPartName("Default Gateway", 4, LANG_ENGLISH), "Default Gateway, part 4 of 4");
    EXPECT_EQ(AddressPartName("IPアドレス", 2, LANG_JAPANESE), "IPアドレス、4つのうち2番目");
}

// The column index counts from 0 at the number column, so 1 is Model, 5 the gateway and 7 Version.
TEST(SortEntryText, IsTheHeaderWithoutItsBlanksInBothLanguages) {
    EXPECT_EQ(SortEntryText(1, LANG_ENGLISH), "Sort by Model");
    EXPECT_EQ(SortEntryText(7, LANG_ENGLISH), "Sort by Version");
    EXPECT_EQ(SortEntryText(5, LANG_JAPANESE), "デフォルトゲートウェイ で並べ替え");
}

TEST(CopiedText, CountsTheCamerasInBothLanguages) {
    EXPECT_EQ(CopiedText(12, LANG_ENGLISH), "The list is copied: 12 cameras.");
    EXPECT_EQ(CopiedText(3, LANG_JAPANESE), "リストをコピーしました: 3 台。");
}

}  // namespace
