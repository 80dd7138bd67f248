#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "model/CameraInfo.h"
#include "model/CoreSink.h"
#include "window/UiPort.h"

// The window's side of the core: what a search or a setting reports becomes list cells, the
// status line, enabled buttons and message boxes, in the window's language. Any thread; every
// report is one call on the window's thread.
class WindowSink : public CoreSink {
  public:
    WindowSink(UiPort& ui, int lang) : m_ui(ui), m_nLang(lang) {}

    // The list's item `index` shows the row: each cell is compared first and written only when
    // its text differs; a differing number cell first inserts the item.
    void RowChanged(int index, const CAMERA_INFO& row) override;
    void StateChanged(CoreState state) override;
    void Status(const CoreStatus& status) override;
    bool Confirm(const SettingQuestion& question) override;
    void Failure(const CoreFailure& failure) override;

    // Rewrites columns 1..7 of items 0..m_nCameraCount-1 from the camera table, without
    // comparing or inserting; column 0 keeps its numbers (the list after sorting).
    void ShowTable(const CameraTable& table);
    // Ctrl+C copied the list (window thread): the status line says so until CopyNoticeEnded,
    // which brings back the line it replaced unless something else was shown meanwhile.
    void ListCopied(int cameraCount);
    void CopyNoticeEnded();

    // A batch runs from now until false (window thread): while it sets cameras, the Cancel
    // button is there to stop it.
    void SetBatchRunning(bool running) { m_bBatch.store(running); }

    // The language the list's texts are in.
    int Language() const { return m_nLang; }

  private:
    UiPort& m_ui;
    int m_nLang;
    std::atomic<CoreState> m_state{CoreState::Idle};
    std::atomic<bool> m_bBatch{false};
    // The status line before a setting began, for a setting that ends without its own result.
    std::string m_statusBeforeSetting;
    // The status line the copy's notice replaced, and the notice (window thread).
    std::string m_statusBeforeCopy;
    std::string m_copyNotice;
    // The failures of a search's questions, shown in one box when the search has ended rather
    // than one box per camera while it runs.
    std::mutex m_failuresMutex;
    std::vector<CoreFailure> m_searchFailures;
};

// A click on a column header: columns 1..7 sort the table, then the list is always rewritten.
void OnColumnClick(CameraTable& table, WindowSink& sink, int column);
