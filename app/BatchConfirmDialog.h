#pragma once

#include <QDialog>

#include "window/BatchText.h"

class QTreeWidget;

// The one confirmation of a batch: its sentence, the whole plan in a list that scrolls when it
// is long (per camera its model, MAC, present address and new address), the mask and the gateway
// once, and OK and Cancel. Keyboard alone: the list has the focus first and scrolls with the
// arrows, Tab reaches the buttons, Enter is OK and Escape Cancel. A screen reader hears the
// dialog's name and its sentence, the list by its name, each line as one camera.
class BatchConfirmDialog : public QDialog {
    Q_OBJECT
  public:
    BatchConfirmDialog(QWidget* owner, const BatchConfirmation& confirmation);

    QTreeWidget* Plan() const { return m_plan; }

  protected:
    // The plan has the focus whenever the dialog comes up.
    void showEvent(QShowEvent* event) override;
    // The first time it is active: the first line read.
    void changeEvent(QEvent* event) override;

  private:
    QTreeWidget* m_plan = nullptr;
    bool m_bAnnounced = false;
};
