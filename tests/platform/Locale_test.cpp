// Run by CTest with LC_ALL set to a locale and NT_EXPECT_LANGUAGE to the English name of its
// language; the locale must be in place before Qt reads it, so each locale is its own run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/System.h"
#include "res/Texts.h"

namespace {

TEST(UserLocale, EnglishNameOfTheLanguageDecidesTheTexts) {
    const char* expected = std::getenv("NT_EXPECT_LANGUAGE");
    const char* expectedLang = std::getenv("NT_EXPECT_LANG");
    const std::string name = UserLanguageEnglishName();
    ASSERT_FALSE(name.empty());
    if (expected != nullptr) {
        EXPECT_EQ(name, expected);
    }
    if (expectedLang != nullptr) {
        EXPECT_EQ(LocaleTest(name), std::stoi(expectedLang));
    }
}

}  // namespace
