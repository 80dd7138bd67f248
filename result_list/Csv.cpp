#include "result_list/Csv.h"

#include <algorithm>

#include "result_list/ListText.h"

namespace {

constexpr int kVirtualKeyC = 0x43;

// A spreadsheet runs a cell that begins with one of these as a formula. The "-" alone that
// the list shows for a neighbour mismatch is no formula and stays as it is.
bool ReadsAsFormula(const std::string& text) {
    if (text.empty() || text == "-") return false;
    const char first = text.front();
    return first == '=' || first == '+' || first == '-' || first == '@';
}

// Quote, text with every double quote doubled, quote: a text holding quotes or commas stays
// one field for a CSV reader. A text a spreadsheet would run as a formula gets a leading
// apostrophe, which makes it plain text there.
void AppendField(std::string& csv, const std::string& text) {
    csv.push_back('"');
    if (ReadsAsFormula(text)) csv.push_back('\'');
    for (char c : text) {
        if (c == '"') csv.push_back('"');
        csv.push_back(c);
    }
    csv.push_back('"');
}

}  // namespace

std::string BuildCsv(const CameraTable& table, int lang) {
    std::string csv;
    for (int column = 0; column < kListColumnCount; ++column) {
        AppendField(csv, ListHeaderTextFor(column, lang));
        csv.append(column < kListColumnCount - 1 ? "," : "\r\n");
    }
    ForEachShownRow(table, [&](int item, const CAMERA_INFO& row) {
        for (int column = 0; column < kListColumnCount; ++column) {
            AppendField(csv, column == 0 ? NumberText(item) : CellText(row, column, lang));
            csv.append(column < kListColumnCount - 1 ? "," : "\r\n");
        }
    });
    return csv;
}

bool CopyListAsCsv(const CameraTable& table, int lang, Clipboard& clipboard) {
    // Nothing reports a clipboard that could not be taken; the window says only that it copied.
    return clipboard.SetText(BuildCsv(table, lang));
}

bool IsCopyShortcut(bool controlDown, int key) {
    return controlDown && key == kVirtualKeyC;
}

bool OnListKeyDown(const CameraTable& table, int lang, Clipboard& clipboard, bool controlDown,
                   int key) {
    if (!IsCopyShortcut(controlDown, key)) return false;
    CopyListAsCsv(table, lang, clipboard);
    return true;
}
