#include "app_win32/BatchConfirmDialog.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app_win32/MessageBoxes.h"
#include "platform/windows/WinText.h"

namespace {

// The dialog's size and its parts, in dialog units.
constexpr short kWidth = 330;
constexpr short kHeight = 230;
constexpr int kMargin = 7;
constexpr int kHeadingHeight = 20;
constexpr int kLabelHeight = 9;
constexpr int kListHeight = 130;
constexpr int kLineHeight = 10;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;

struct DialogState {
    const BatchConfirmation* confirmation = nullptr;
    int answer = IDCANCEL;
    bool done = false;
};

// An empty dialog template with its caption and font; the controls are made at WM_INITDIALOG.
std::vector<WORD> DialogTemplate(const std::wstring& caption) {
    std::vector<WORD> words;
    const auto push32 = [&words](DWORD value) {
        words.push_back(LOWORD(value));
        words.push_back(HIWORD(value));
    };
    const auto pushText = [&words](const std::wstring& text) {
        for (const wchar_t c : text) words.push_back(static_cast<WORD>(c));
        words.push_back(0);
    };
    push32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER);
    push32(0);
    words.push_back(0);  // no controls in the template
    words.push_back(0);  // x, y
    words.push_back(0);
    words.push_back(static_cast<WORD>(kWidth));
    words.push_back(static_cast<WORD>(kHeight));
    words.push_back(0);  // no menu
    words.push_back(0);  // the dialog class
    pushText(caption);
    words.push_back(8);  // point size
    pushText(L"MS Shell Dlg");
    return words;
}

RECT Units(HWND dialog, int x, int y, int width, int height) {
    RECT rect{x, y, x + width, y + height};
    MapDialogRect(dialog, &rect);
    return rect;
}

HWND MakeControl(HWND dialog, const wchar_t* type, const std::wstring& text, DWORD style, int id,
                 const RECT& at, DWORD extended = 0) {
    const HWND control = CreateWindowExW(
        extended, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, at.left, at.top,
        at.right - at.left, at.bottom - at.top, dialog,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
    return control;
}

void FillPlan(HWND list, const BatchConfirmation& confirmation) {
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    for (int column = 0; column < static_cast<int>(confirmation.headers.size()); ++column) {
        std::wstring header = WideFromUtf8(confirmation.headers[static_cast<std::size_t>(column)]);
        LVCOLUMNW entry{};
        entry.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        entry.fmt = LVCFMT_LEFT;
        entry.cx = 100;
        entry.pszText = header.data();
        SendMessageW(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&entry));
    }
    int item = 0;
    for (const auto& line : confirmation.lines) {
        std::wstring first = WideFromUtf8(line[0]);
        LVITEMW row{};
        row.mask = LVIF_TEXT;
        row.iItem = item;
        row.pszText = first.data();
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
        for (int column = 1; column < static_cast<int>(line.size()); ++column) {
            std::wstring text = WideFromUtf8(line[static_cast<std::size_t>(column)]);
            LVITEMW cell{};
            cell.iSubItem = column;
            cell.pszText = text.data();
            SendMessageW(list, LVM_SETITEMTEXTW, item, reinterpret_cast<LPARAM>(&cell));
        }
        ++item;
    }
    for (int column = 0; column < static_cast<int>(confirmation.headers.size()); ++column)
        SendMessageW(list, LVM_SETCOLUMNWIDTH, column, LVSCW_AUTOSIZE_USEHEADER);
    // The first camera is the current line, so the arrows start there.
    if (item > 0) {
        LVITEMW state{};
        state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
        state.state = LVIS_FOCUSED | LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    }
}

void MakeControls(HWND dialog, const BatchConfirmation& confirmation) {
    const int inner = kWidth - 2 * kMargin;
    int y = kMargin;
    MakeControl(dialog, L"Static", WideFromUtf8(confirmation.heading), SS_LEFT, kBatchHeadingId,
                Units(dialog, kMargin, y, inner, kHeadingHeight));
    y += kHeadingHeight;
    // The label before the list names it for a screen reader.
    MakeControl(dialog, L"Static", WideFromUtf8(confirmation.listName) + L":",
                SS_LEFT | SS_NOPREFIX, kBatchListLabelId,
                Units(dialog, kMargin, y, inner, kLabelHeight));
    y += kLabelHeight + 2;
    const HWND list = MakeControl(
        dialog, WC_LISTVIEWW, L"",
        WS_TABSTOP | WS_GROUP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
        kBatchListId, Units(dialog, kMargin, y, inner, kListHeight), WS_EX_CLIENTEDGE);
    FillPlan(list, confirmation);
    y += kListHeight + 4;
    MakeControl(dialog, L"Static", WideFromUtf8(confirmation.maskLine), SS_LEFT | SS_NOPREFIX,
                kBatchMaskId, Units(dialog, kMargin, y, inner, kLineHeight));
    y += kLineHeight;
    MakeControl(dialog, L"Static", WideFromUtf8(confirmation.gatewayLine), SS_LEFT | SS_NOPREFIX,
                kBatchGatewayId, Units(dialog, kMargin, y, inner, kLineHeight));
    const int buttonsY = kHeight - kMargin - kButtonHeight;
    MakeControl(dialog, L"Button", WideFromUtf8(confirmation.ok),
                WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK,
                Units(dialog, kWidth - kMargin - 2 * kButtonWidth - 4, buttonsY, kButtonWidth,
                      kButtonHeight));
    MakeControl(
        dialog, L"Button", WideFromUtf8(confirmation.cancel), WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL,
        Units(dialog, kWidth - kMargin - kButtonWidth, buttonsY, kButtonWidth, kButtonHeight));
    SetFocus(list);
}

INT_PTR CALLBACK ConfirmProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            const auto* state = reinterpret_cast<DialogState*>(lParam);
            MakeControls(dialog, *state->confirmation);
            // The focus is set: on the plan.
            return FALSE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id != IDOK && id != IDCANCEL) return FALSE;
            auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
            if (state != nullptr && !state->done) {
                state->answer = id;
                state->done = true;
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

int ShowBatchConfirmDialog(HWND owner, const BatchConfirmation& confirmation) {
    DialogState state;
    state.confirmation = &confirmation;
    std::vector<WORD> words = DialogTemplate(WideFromUtf8(confirmation.caption));
    // The template must lie on a DWORD boundary.
    std::vector<DWORD> aligned((words.size() + 1) / 2, 0);
    std::memcpy(aligned.data(), words.data(), words.size() * sizeof(WORD));
    const HWND dialog = CreateDialogIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(aligned.data()), owner,
        ConfirmProc, reinterpret_cast<LPARAM>(&state));
    if (dialog == nullptr) return IDCANCEL;
    const int answer = MessageBoxes::RunDialog(owner, dialog, [&state] { return state.done; });
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (answer == IDCANCEL) return IDCANCEL;
    return state.answer == IDOK ? IDOK : IDCANCEL;
}
