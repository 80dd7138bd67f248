// The text table byte for byte against a fixture written down on its own, and the language
// choice.
#include "res/Texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 'r' ? '\r' : c == 't' ? '\t' : c == 'n' ? '\n' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::vector<std::string>> Fixture() {
    const char* dir = std::getenv("NT_SOURCE_DIR");
    std::ifstream in(std::string(dir ? dir : ".") + "/tests/res/texts.tsv", std::ios::binary);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        std::stringstream fields(line);
        std::string cell;
        while (std::getline(fields, cell, '\t')) cells.push_back(Unescape(cell));
        rows.push_back(cells);
    }
    return rows;
}

TEST(TextTable, HoldsEveryPairByteForByte) {
    const auto rows = Fixture();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(TXT_COUNT)) << "fixture not found or short";
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 4u);
        const int id = std::stoi(row[0]);
        EXPECT_EQ(Text(id, LANG_ENGLISH), row[2]) << row[1];
        EXPECT_EQ(Text(id, LANG_JAPANESE), row[3]) << row[1];
    }
    // The line breaks inside a box are a bare carriage return; only English has a blank after.
    EXPECT_NE(std::string(Text(TXT_VERSION_FAILED, LANG_ENGLISH)).find(".\r Please"),
              std::string::npos);
    EXPECT_EQ(std::string(Text(TXT_SETTING_FAILED_PASSWORD, LANG_ENGLISH)).find('\n'),
              std::string::npos);
    EXPECT_EQ(std::string(Text(TXT_VERSION, LANG_JAPANESE)).rfind("    ", 0), 0u);
}

TEST(TextTable, CountLineHasOneJapaneseFormAndTwoEnglishOnes) {
    EXPECT_EQ(DetectedText(1, LANG_ENGLISH), "Detected 1 product.");
    EXPECT_EQ(DetectedText(0, LANG_ENGLISH), "Detected 0 products.");
    EXPECT_EQ(DetectedText(255, LANG_ENGLISH), "Detected 255 products.");
    EXPECT_EQ(DetectedText(1, LANG_JAPANESE), "1台の機器を検出しました。");
    EXPECT_EQ(DetectedText(12, LANG_JAPANESE), "12台の機器を検出しました。");
}

}  // namespace
