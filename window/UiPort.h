#pragma once

#include <functional>
#include <string>
#include <vector>

#include "window/BatchText.h"

// The main window's controls as the window's sink sees them. The window implements it on its
// own thread and marshals calls from the workers; tests use a recording fake.
class UiPort {
  public:
    virtual ~UiPort() = default;

    // The result list (IDC_LIST).
    virtual int ListItemCount() = 0;
    virtual int ListColumnCount() = 0;
    virtual std::string ListHeaderText(int column) = 0;
    virtual std::string ListCellText(int item, int column) = 0;
    virtual void ListSetCellText(int item, int column, const std::string& text) = 0;
    // Inserts item `item` (clamped to the item count) with `text` in column 0.
    virtual void ListInsertItem(int item, const std::string& text) = 0;
    virtual void ListDeleteAllItems() = 0;
    // The first selected item, -1 when none.
    virtual int ListFirstSelected() = 0;
    // Every selected item, in list order (none: empty). The list allows several.
    virtual std::vector<int> ListSelectedItems() = 0;
    // Every item selected (Ctrl+A), the current one kept.
    virtual void ListSelectAll() = 0;
    // A column grows to its longest text, its header's included; it never shrinks.
    virtual void ListFitColumn(int column) = 0;

    // The list takes the focus, on its selected camera or else its first (the end of a run,
    // whose buttons were disabled under the focus).
    virtual void FocusList() = 0;

    // Any other control by its IDC_ id.
    virtual void EnableControl(int id, bool enabled) = 0;
    virtual std::string ControlText(int id) = 0;
    virtual void SetControlText(int id, const std::string& text) = 0;

    // A modal box owned by the main window; flags are MB_ values, the result IDOK or IDCANCEL.
    virtual int ShowMessageBox(const std::string& text, const std::string& caption,
                               unsigned flags) = 0;

    // The one confirmation of a batch's whole plan, modal, owned by the main window and closed
    // as its message boxes are; the result IDOK or IDCANCEL.
    virtual int ShowBatchConfirmation(const BatchConfirmation& confirmation) = 0;

    // Runs `work` where the controls live, in one go, and returns when it has run (or, once the
    // window is closing, without running it). The calls it makes to this port run directly.
    virtual void RunOnWindow(std::function<void()> work) = 0;
    // Hands `work` to where the controls live and returns at once, without waiting for it. It
    // runs in one go, in the order of the calls made to this port (before any later
    // RunOnWindow's work), and not at all once the window is closing.
    virtual void PostToWindow(std::function<void()> work) = 0;
};
