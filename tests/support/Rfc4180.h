#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using CsvRecords = std::vector<std::vector<std::string>>;

// A strict reader of RFC 4180 text: every record ends with CR LF; a field is either between
// double quotes (a quote inside doubled) or holds no quote, comma, CR or LF. Anything else
// (a stray quote, a bare CR or LF, text after a closing quote, a last record without its line
// end) is no RFC 4180 text: nullopt.
inline std::optional<CsvRecords> ParseRfc4180(std::string_view text) {
    CsvRecords records;
    std::vector<std::string> record;
    std::size_t i = 0;
    while (i < text.size()) {
        std::string field;
        if (text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) return std::nullopt;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.push_back(text[i++]);
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"') return std::nullopt;
                field.push_back(text[i++]);
            }
        }
        record.push_back(std::move(field));
        if (i < text.size() && text[i] == ',') {
            ++i;
            if (i >= text.size()) return std::nullopt;
            continue;
        }
        if (text.substr(i, 2) != "\r\n") return std::nullopt;
        i += 2;
        records.push_back(std::move(record));
        record.clear();
    }
    return records;
}
