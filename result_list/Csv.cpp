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

std::string BuildListCsv(UiPort& ui) {
    std::string csv;
    for (int column = 0; column < kListColumnCount; ++column) {
        AppendField(csv, ui.ListHeaderText(column));
        csv.append(column < kListColumnCount - 1 ? "," : "\r\n");
    }
    // The count is asked again after every line, as the list tells it.
    for (int item = 0; item < ui.ListItemCount(); ++item) {
        for (int column = 0; column < kListColumnCount; ++column) {
            AppendField(csv, ui.ListCellText(item, column));
            csv.append(column < kListColumnCount - 1 ? "," : "\r\n");
        }
    }
    return csv;
}

std::string BuildCsv(const CameraTable& table, int lang) {
    std::string csv;
    for (int column = 0; column < kListColumnCount; ++column) {
        AppendField(csv, ListHeaderTextFor(column, lang));
        csv.append(column < kListColumnCount - 1 ? "," : "\r\n");
    }
    const int count = std::min(table.m_nCameraCount, kCameraRows);
    for (int k = 0; k < count; ++k) {
        const CAMERA_INFO& row = table.m_cameraTable[k];
        if (!row.IsValid()) continue;
        AppendField(csv, NumberText(k));
        for (int column = 1; column < kListColumnCount; ++column) {
            csv.push_back(',');
            AppendField(csv, CellText(row, column));
        }
        csv.append("\r\n");
    }
    return csv;
}

void CopyListAsCsv(UiPort& ui, Clipboard& clipboard) {
    // Nothing confirms the copy and nothing reports a clipboard that could not be taken.
    (void)clipboard.SetText(BuildListCsv(ui));
}

bool IsCopyShortcut(bool controlDown, int key) {
    return controlDown && key == kVirtualKeyC;
}

bool OnListKeyDown(UiPort& ui, Clipboard& clipboard, bool controlDown, int key) {
    if (!IsCopyShortcut(controlDown, key)) return false;
    CopyListAsCsv(ui, clipboard);
    return true;
}
