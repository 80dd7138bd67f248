#include "app_win32/Win32UiPort.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app_win32/BatchConfirmDialog.h"
#include "app_win32/MessageBoxes.h"
#include "app_win32/Resource.h"
#include "platform/windows/WinText.h"

namespace {

// EVENT_OBJECT_LIVEREGIONCHANGED, which older headers lack.
constexpr DWORD kEventObjectLiveRegionChanged = 0x8019;

// The longest cell the list shows in full; longer texts are cut there, as the control does.
constexpr int kCellChars = 1024;

}  // namespace

Win32UiPort::Win32UiPort(HWND window)
    : m_window(window),
      m_windowThread(GetCurrentThreadId()),
      m_calls([window](std::function<void()> run) {
          auto* posted = new std::function<void()>(std::move(run));
          if (PostMessageW(window, WM_NT_RUN_CALL, 0, reinterpret_cast<LPARAM>(posted)))
              return true;
          // The window is gone or its queue is full: nothing will run the call.
          delete posted;
          return false;
      }) {}

Win32UiPort::~Win32UiPort() {
    BeginClosing();
}

HWND Win32UiPort::List() const {
    return GetDlgItem(m_window, IDC_LIST);
}

void Win32UiPort::BeginClosing() {
    m_calls.BeginClosing();
    // Calls still in the queue are taken out and dropped.
    if (GetCurrentThreadId() == m_windowThread && IsWindow(m_window)) {
        MSG message;
        while (PeekMessageW(&message, m_window, WM_NT_RUN_CALL, WM_NT_RUN_CALL, PM_REMOVE))
            delete reinterpret_cast<std::function<void()>*>(message.lParam);
    }
}

int Win32UiPort::PendingCallCount() {
    return m_calls.PendingCount();
}

void Win32UiPort::RunPosted(LPARAM posted) {
    const std::unique_ptr<std::function<void()>> run(
        reinterpret_cast<std::function<void()>*>(posted));
    if (run && *run) (*run)();
}

template <class R>
R Win32UiPort::OnWindowThread(std::function<R()> work, R neutral) {
    if (GetCurrentThreadId() == m_windowThread) return work();
    return m_calls.Call(std::move(work), neutral);
}

int Win32UiPort::ItemCountHere() const {
    return static_cast<int>(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0));
}

int Win32UiPort::ListItemCount() {
    return OnWindowThread<int>([this] { return ItemCountHere(); }, 0);
}

int Win32UiPort::ListColumnCount() {
    return OnWindowThread<int>(
        [this] {
            const HWND header = reinterpret_cast<HWND>(SendMessageW(List(), LVM_GETHEADER, 0, 0));
            return header != nullptr
                       ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0))
                       : 0;
        },
        0);
}

std::string Win32UiPort::ListHeaderText(int column) {
    return OnWindowThread<std::string>(
        [this, column] {
            std::vector<wchar_t> text(kCellChars, L'\0');
            LVCOLUMNW lvc = {};
            lvc.mask = LVCF_TEXT;
            lvc.pszText = text.data();
            lvc.cchTextMax = kCellChars;
            if (!SendMessageW(List(), LVM_GETCOLUMNW, static_cast<WPARAM>(column),
                              reinterpret_cast<LPARAM>(&lvc)))
                return std::string();
            return Utf8FromWide(text.data());
        },
        std::string());
}

std::string Win32UiPort::ListCellText(int item, int column) {
    return OnWindowThread<std::string>(
        [this, item, column] {
            if (item < 0 || item >= ItemCountHere() || column < 0) return std::string();
            std::vector<wchar_t> text(kCellChars, L'\0');
            LVITEMW lvi = {};
            lvi.iSubItem = column;
            lvi.pszText = text.data();
            lvi.cchTextMax = kCellChars;
            SendMessageW(List(), LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                         reinterpret_cast<LPARAM>(&lvi));
            return Utf8FromWide(text.data());
        },
        std::string());
}

void Win32UiPort::ListSetCellText(int item, int column, const std::string& text) {
    OnWindowThread<int>(
        [this, item, column, text] {
            if (item < 0 || item >= ItemCountHere() || column < 0) return 0;
            std::wstring wide = WideFromUtf8(text);
            LVITEMW lvi = {};
            lvi.iSubItem = column;
            lvi.pszText = wide.data();
            SendMessageW(List(), LVM_SETITEMTEXTW, static_cast<WPARAM>(item),
                         reinterpret_cast<LPARAM>(&lvi));
            return 0;
        },
        0);
}

void Win32UiPort::ListInsertItem(int item, const std::string& text) {
    OnWindowThread<int>(
        [this, item, text] {
            std::wstring wide = WideFromUtf8(text);
            LVITEMW lvi = {};
            lvi.mask = LVIF_TEXT;
            lvi.iItem = std::clamp(item, 0, ItemCountHere());
            lvi.pszText = wide.data();
            SendMessageW(List(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lvi));
            return 0;
        },
        0);
}

void Win32UiPort::ListDeleteAllItems() {
    OnWindowThread<int>(
        [this] {
            SendMessageW(List(), LVM_DELETEALLITEMS, 0, 0);
            return 0;
        },
        0);
}

int Win32UiPort::ListFirstSelected() {
    return OnWindowThread<int>(
        [this] {
            return static_cast<int>(SendMessageW(List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                 MAKELPARAM(LVNI_SELECTED, 0)));
        },
        -1);
}

std::vector<int> Win32UiPort::ListSelectedItems() {
    return OnWindowThread<std::vector<int>>(
        [this] {
            std::vector<int> items;
            int item = -1;
            for (;;) {
                item = static_cast<int>(SendMessageW(List(), LVM_GETNEXTITEM,
                                                     static_cast<WPARAM>(item),
                                                     MAKELPARAM(LVNI_SELECTED, 0)));
                if (item < 0) break;
                items.push_back(item);
            }
            return items;
        },
        std::vector<int>());
}

void Win32UiPort::ListSelectAll() {
    OnWindowThread<int>(
        [this] {
            LVITEMW state{};
            state.stateMask = LVIS_SELECTED;
            state.state = LVIS_SELECTED;
            SendMessageW(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(&state));
            return 0;
        },
        0);
}

int Win32UiPort::ShowBatchConfirmation(const BatchConfirmation& confirmation) {
    return OnWindowThread<int>(
        [this, confirmation] { return ShowBatchConfirmDialog(m_window, confirmation); }, IDCANCEL);
}

void Win32UiPort::ListFitColumn(int column) {
    OnWindowThread<int>(
        [this, column] {
            const HWND list = List();
            const int before = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
            if (before <= 0) return 0;
            SendMessageW(list, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
            const int needed = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
            SendMessageW(list, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(std::max(before, needed), 0));
            return 0;
        },
        0);
}

void Win32UiPort::FocusList() {
    OnWindowThread<int>(
        [this] {
            const HWND list = List();
            if (list == nullptr || !IsWindowEnabled(list)) return 0;
            const int count = ItemCountHere();
            if (count > 0) {
                int item = static_cast<int>(SendMessageW(
                    list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0)));
                if (item < 0) item = 0;
                // The focused item is where the arrow keys go on from; it is not selected.
                LVITEMW state{};
                state.stateMask = LVIS_FOCUSED;
                state.state = LVIS_FOCUSED;
                SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item),
                             reinterpret_cast<LPARAM>(&state));
                SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), FALSE);
            }
            SendMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list), TRUE);
            return 0;
        },
        0);
}

void Win32UiPort::EnableControl(int id, bool enabled) {
    OnWindowThread<int>(
        [this, id, enabled] {
            const HWND control = GetDlgItem(m_window, id);
            if (control == nullptr) return 0;
            // A control that loses its enabled state under the focus hands the focus on to the
            // next enabled tab stop; a disabled window with the focus would leave Tab nowhere.
            const bool hadFocus = !enabled && GetFocus() == control;
            const HWND next = hadFocus ? GetNextDlgTabItem(m_window, control, FALSE) : nullptr;
            MessageBoxes::EnableControl(control, enabled);
            if (hadFocus && !IsWindowEnabled(control) && next != nullptr && next != control)
                SendMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
            return 0;
        },
        0);
}

std::string Win32UiPort::ControlText(int id) {
    return OnWindowThread<std::string>(
        [this, id] {
            const HWND control = GetDlgItem(m_window, id);
            if (control == nullptr) return std::string();
            const int length = GetWindowTextLengthW(control);
            std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
            GetWindowTextW(control, text.data(), length + 1);
            return Utf8FromWide(text.data());
        },
        std::string());
}

void Win32UiPort::SetControlText(int id, const std::string& text) {
    OnWindowThread<int>(
        [this, id, text] {
            if (const HWND control = GetDlgItem(m_window, id)) {
                SetWindowTextW(control, WideFromUtf8(text).c_str());
                // The status line is a live region: a reader speaks each change of it.
                if (id == IDC_STATUS) {
                    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
                    NotifyWinEvent(kEventObjectLiveRegionChanged, control, OBJID_CLIENT,
                                   CHILDID_SELF);
                }
            }
            return 0;
        },
        0);
}

int Win32UiPort::ShowMessageBox(const std::string& text, const std::string& caption,
                                unsigned flags) {
    return OnWindowThread<int>(
        [this, text, caption, flags] { return MessageBoxes::Show(m_window, text, caption, flags); },
        IDOK);
}

void Win32UiPort::RunOnWindow(std::function<void()> work) {
    OnWindowThread<int>(
        [work = std::move(work)] {
            work();
            return 0;
        },
        0);
}

void Win32UiPort::PostToWindow(std::function<void()> work) {
    if (GetCurrentThreadId() == m_windowThread) {
        work();
        return;
    }
    m_calls.Post(std::move(work));
}

void Win32UiPort::InsertColumn(int column, const std::string& header, int width, int format) {
    std::wstring wide = WideFromUtf8(header);
    LVCOLUMNW lvc = {};
    lvc.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    lvc.fmt = format;
    lvc.cx = width;
    lvc.pszText = wide.data();
    lvc.iSubItem = column;
    SendMessageW(List(), LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&lvc));
}
