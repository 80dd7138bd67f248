#pragma once

#include <string>
#include <vector>

#include "res/Texts.h"

// The list's column headers as the user reads them, written out in both languages.
inline const std::vector<std::string> kEnglishHeaders = {
    "No.",         "Model",           "IP Address", "Subnet Mask",
    "MAC Address", "Default Gateway", "IP Setting", "    Version"};
inline const std::vector<std::string> kJapaneseHeaders = {"No.",         "機種名",
                                                          "IPアドレス",  "サブネットマスク",
                                                          "MACアドレス", "デフォルトゲートウェイ",
                                                          "IP設定",      "    バージョン"};

inline const std::vector<std::string>& HeadersIn(int lang) {
    return lang == LANG_JAPANESE ? kJapaneseHeaders : kEnglishHeaders;
}
