#include "window/Reading.h"

#include <cstdio>

#include "res/Texts.h"
#include "result_list/ListText.h"

namespace {

std::string Format(int textId, int lang, const std::string& text, int number) {
    char buf[256];
    if (textId == TXT_ADDRESS_PART) {
        std::snprintf(buf, sizeof buf, Text(textId, lang), text.c_str(), number);
    } else if (textId == TXT_SORT_BY) {
        std::snprintf(buf, sizeof buf, Text(textId, lang), text.c_str());
    } else {
        std::snprintf(buf, sizeof buf, Text(textId, lang), number);
    }
    return buf;
}

}  // namespace

std::string RowReading(const std::string& number, const std::string& model,
                       const std::string& address, const std::string& mac) {
    std::string camera;
    for (const std::string* part : {&model, &address, &mac}) {
        if (part->empty()) continue;
        if (!camera.empty()) camera += ", ";
        camera += *part;
    }
    if (camera.empty()) return number;
    return number + ": " + camera;
}

std::string AddressPartName(const std::string& fieldName, int part, int lang) {
    return Format(TXT_ADDRESS_PART, lang, fieldName, part);
}

std::string SortEntryText(int column, int lang) {
    // The header without the blanks that centre it.
    std::string header = ListHeaderTextFor(column, lang);
    const auto first = header.find_first_not_of(' ');
    const auto last = header.find_last_not_of(' ');
    header = first == std::string::npos ? std::string() : header.substr(first, last - first + 1);
    return Format(TXT_SORT_BY, lang, header, 0);
}

std::string CopiedText(int cameraCount, int lang) {
    return Format(TXT_LIST_COPIED, lang, std::string(), cameraCount);
}
