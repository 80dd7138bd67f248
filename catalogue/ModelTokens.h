#pragma once

#include <cstring>
#include <string_view>

#include "model/CameraInfo.h"
#include "model/TextSearch.h"

// Name tests shared by the model rules and the web page table (internal to the catalogue).

// The model name as the rules see it: at most the size of szModel, a null pointer as "".
inline std::string_view ModelName(const char* model) {
    if (model == nullptr) return {};
    return std::string_view(model, strnlen(model, sizeof(CAMERA_INFO::szModel)));
}

// The page-request cameras, in the order their tests are made.
inline constexpr std::string_view kLegacyTokens[] = {"TR-S358", "TR-S94",  "TR-F7",
                                                     "TR-S74",  "TR-S388", "TR-S548"};

inline constexpr std::string_view kNoWebPageTokens[] = {"TR-A5", "TR-A2"};
