#pragma once

#include <string_view>

// True when `text` holds `part` anywhere (an empty part is in every text).
inline bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
