// Run by CTest with LC_ALL set to a locale and NT_EXPECT_LANGUAGE to the English name of its
// language; the locale must be in place before Qt reads it, so each locale is its own run.
#include <gtest/gtest.h>

#include <cctype>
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

// The character set the tool's output must be in, from the system's locale or, for a locale the
// system lacks, from its name; compared without case and dashes ("EUC-JP" and "eucJP" alike).
TEST(UserLocale, CharacterSetFollowsTheLocale) {
    const char* expected = std::getenv("NT_EXPECT_CHARSET");
    if (expected == nullptr) GTEST_SKIP() << "NT_EXPECT_CHARSET is not set";
    std::string got;
    for (const char c : LocaleCharacterSet())
        if (c != '-' && c != '_')
            got += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(got, expected);
}

}  // namespace
