#include "window/WindowSink.h"

#include <array>

#include "res/Messages.h"
#include "res/Texts.h"
#include "result_list/ListText.h"
#include "result_list/Sort.h"
#include "window/ControlIds.h"
#include "window/Reading.h"

namespace {

constexpr int kVersionColumn = 7;

unsigned BoxFlags(FailureCode code) {
    switch (code) {
        case FailureCode::ConnectFailed:
            return kBoxOk;
        case FailureCode::CaptureListFailed:
        case FailureCode::CaptureFailed:
        case FailureCode::CaptureInUse:
        case FailureCode::CaptureOpenFailed:
            return kBoxOk | kBoxExclamation;
        default:
            return kBoxExclamation;
    }
}

}  // namespace

void WindowSink::RowChanged(int index, const CAMERA_INFO& row) {
    std::string cells[kListColumnCount];
    cells[0] = NumberText(index);
    for (int column = 1; column < kListColumnCount; ++column)
        cells[column] = CellText(row, column, m_nLang);
    // The row is handed over without waiting: the thread that reports it (the capture's, as a
    // camera answers) goes on at once, and the rows that come meanwhile reach the list together
    // before its next repaint. The port keeps the order of every report.
    m_ui.PostToWindow([this, index, cells = std::to_array(cells)] {
        for (int column = 0; column < kListColumnCount; ++column) {
            const std::string& text = cells[column];
            if (m_ui.ListCellText(index, column) == text) continue;
            if (column == 0) m_ui.ListInsertItem(index, text);
            m_ui.ListSetCellText(index, column, text);
        }
    });
}

void WindowSink::StateChanged(CoreState state) {
    const CoreState before = m_state.exchange(state);
    std::vector<CoreFailure> searchFailures;
    if (state == CoreState::Searching || state == CoreState::Idle) {
        const std::lock_guard lock(m_failuresMutex);
        searchFailures.swap(m_searchFailures);
    }
    const bool batch = m_bBatch.load();
    m_ui.RunOnWindow([this, state, before, batch] {
        switch (state) {
            case CoreState::Searching:
                m_ui.EnableControl(kControlSearch, false);
                m_ui.EnableControl(kControlCancelSearch, true);
                m_ui.EnableControl(kControlList, false);
                m_ui.ListDeleteAllItems();
                break;
            case CoreState::Completing:
                break;
            case CoreState::Setting:
                m_statusBeforeSetting = m_ui.ControlText(kControlStatus);
                m_ui.EnableControl(kControlSearch, false);
                m_ui.EnableControl(kControlSetting, false);
                m_ui.EnableControl(kControlList, false);
                if (batch) m_ui.EnableControl(kControlCancelSearch, true);
                break;
            case CoreState::Idle:
                if (before == CoreState::Setting) {
                    if (batch) m_ui.EnableControl(kControlCancelSearch, false);
                    m_ui.EnableControl(kControlSearch, true);
                    m_ui.EnableControl(kControlSetting, true);
                    m_ui.EnableControl(kControlList, true);
                } else {
                    // The Search button comes back last.
                    m_ui.EnableControl(kControlCancelSearch, false);
                    m_ui.EnableControl(kControlList, true);
                    m_ui.EnableControl(kControlSearch, true);
                }
                // The versions are in: their column shows the longest whole.
                if (before == CoreState::Completing) m_ui.ListFitColumn(kVersionColumn);
                // The run is over: the keyboard user is back on the cameras.
                if (before != CoreState::Idle) m_ui.FocusList();
                break;
        }
    });
    // The search is over and its buttons are back: one box names every camera that could not be
    // asked.
    if (state == CoreState::Idle && before == CoreState::Completing && !searchFailures.empty()) {
        m_ui.ShowMessageBox(SearchFailuresText(searchFailures, m_nLang),
                            Text(TXT_APP_NAME, m_nLang), kBoxOk | kBoxExclamation);
    }
}

void WindowSink::Status(const CoreStatus& status) {
    const bool restore = status.code == StatusCode::Restore;
    std::string text = StatusText(status, m_nLang);
    m_ui.RunOnWindow([this, restore, text = std::move(text)] {
        const std::string& shown = restore ? m_statusBeforeSetting : text;
        if (m_ui.ControlText(kControlStatus) != shown) m_ui.SetControlText(kControlStatus, shown);
    });
}

bool WindowSink::Confirm(const SettingQuestion& question) {
    return m_ui.ShowMessageBox(QuestionText(question, m_nLang), Text(TXT_APP_NAME, m_nLang),
                               kBoxOkCancel) == kAnswerOk;
}

void WindowSink::Failure(const CoreFailure& failure) {
    if (m_state.load() == CoreState::Completing) {
        const std::lock_guard lock(m_failuresMutex);
        m_searchFailures.push_back(failure);
        return;
    }
    m_ui.ShowMessageBox(FailureText(failure, m_nLang), Text(TXT_APP_NAME, m_nLang),
                        BoxFlags(failure.code));
}

void WindowSink::ListCopied(int cameraCount) {
    const std::string shown = m_ui.ControlText(kControlStatus);
    if (shown != m_copyNotice || m_copyNotice.empty()) m_statusBeforeCopy = shown;
    m_copyNotice = CopiedText(cameraCount, m_nLang);
    m_ui.SetControlText(kControlStatus, m_copyNotice);
}

void WindowSink::CopyNoticeEnded() {
    if (!m_copyNotice.empty() && m_ui.ControlText(kControlStatus) == m_copyNotice)
        m_ui.SetControlText(kControlStatus, m_statusBeforeCopy);
    m_copyNotice.clear();
}

void WindowSink::ShowTable(const CameraTable& table) {
    const int count = table.m_nCameraCount < kCameraRows ? table.m_nCameraCount : kCameraRows;
    for (int k = 0; k < count; ++k) {
        const CAMERA_INFO& row = table.m_cameraTable[k];
        for (int column = 1; column < kListColumnCount; ++column)
            m_ui.ListSetCellText(k, column, CellText(row, column, m_nLang));
    }
}

void OnColumnClick(CameraTable& table, WindowSink& sink, int column) {
    if (column >= 1 && column <= 7) SortCameraTable(table, column, sink.Language());
    sink.ShowTable(table);
}
