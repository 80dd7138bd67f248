/*
 * Turns a prepared BatchConfirmation into a modal question whose answer is the dialog's accept or
 * reject result. The constructor builds everything from the texts it is given and sizes the list
 * from its rows. After that only focus is handled: showEvent puts it in the plan, and the first
 * activation makes changeEvent queue a fresh selection of the first row. m_bAnnounced keeps that
 * to one time per dialog.
 */
#include "app/BatchConfirmDialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Takes the length from the string itself, so the text is not measured up to a terminating zero.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The list shows this many lines before it scrolls.
constexpr int kVisibleLines = 12;

}  // namespace

BatchConfirmDialog::BatchConfirmDialog(QWidget* owner, const BatchConfirmation& confirmation)
    : QDialog(owner) {
    setObjectName(QStringLiteral("batchConfirmation"));
    setWindowTitle(Q(confirmation.caption));
    setAccessibleName(Q(confirmation.caption));
    setAccessibleDescription(Q(confirmation.heading));

    auto* heading = new QLabel(Q(confirmation.heading), this);
    heading->setObjectName(QStringLiteral("batchHeading"));
    // Without this the label guesses the format, and a text that looks like markup would be
    // rendered instead of shown as written.
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);

    m_plan = new QTreeWidget(this);
    m_plan->setObjectName(QStringLiteral("batchPlan"));
    m_plan->setAccessibleName(Q(confirmation.listName));
    m_plan->setRootIsDecorated(false);
    m_plan->setItemsExpandable(false);
    m_plan->setUniformRowHeights(true);
    m_plan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_plan->setSelectionMode(QAbstractItemView::SingleSelection);
    m_plan->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_plan->setAllColumnsShowFocus(true);
    m_plan->setFocusPolicy(Qt::StrongFocus);
    QStringList headers;
    for (const std::string& header : confirmation.headers) headers << Q(header);
    m_plan->setColumnCount(static_cast<int>(headers.size()));
    m_plan->setHeaderLabels(headers);
    // Each line needs at least four cells: the accessible text below reads line[0] to line[3]
    // directly, although the loop over the columns copes with any number.
    for (const auto& line : confirmation.lines) {
        auto* item = new QTreeWidgetItem(m_plan);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
        for (int column = 0; column < static_cast<int>(line.size()); ++column)
            item->setText(column, Q(line[static_cast<std::size_t>(column)]));
        // One camera, read as one line: model, MAC, present address and new address.
        item->setData(0, Qt::AccessibleTextRole,
                      Q(line[0] + ", " + line[1] + ", " + line[2] + " -> " + line[3]));
    }
    for (int column = 0; column < m_plan->columnCount(); ++column)
        m_plan->resizeColumnToContents(column);
    // Gives the arrow keys a row to start from; an empty plan has no item to make current.
    if (m_plan->topLevelItemCount() > 0) m_plan->setCurrentItem(m_plan->topLevelItem(0));
    // The hint is negative when there is no row, so an empty plan falls back to 18 pixels.
    const int lineHeight = m_plan->sizeHintForRow(0) > 0 ? m_plan->sizeHintForRow(0) : 18;
    // Between 1 and 12 lines: 3 cameras give 3, 40 give 12 and a scroll bar, and none still leaves
    // room for one. At 18 pixels a line, 12 lines ask for 18 * 12 + 6 = 222 pixels below the
    // header.
    const int lines = std::min(kVisibleLines, std::max(1, m_plan->topLevelItemCount()));
    m_plan->setMinimumHeight(m_plan->header()->sizeHint().height() + lineHeight * lines + 6);
    // Starts with 24 pixels to spare beyond the columns. The sum is right only after the columns
    // have been fitted to their contents above.
    int width = 24;
    for (int column = 0; column < m_plan->columnCount(); ++column)
        width += m_plan->header()->sectionSize(column);
    m_plan->setMinimumWidth(width);

    auto* mask = new QLabel(Q(confirmation.maskLine), this);
    mask->setObjectName(QStringLiteral("batchMask"));
    mask->setTextFormat(Qt::PlainText);
    auto* gateway = new QLabel(Q(confirmation.gatewayLine), this);
    gateway->setObjectName(QStringLiteral("batchGateway"));
    gateway->setTextFormat(Qt::PlainText);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Q(confirmation.ok), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(Q(confirmation.cancel), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("batchOk"));
    cancel->setObjectName(QStringLiteral("batchCancel"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    // The only widget with a stretch factor, so extra height goes to the plan when the dialog is
    // enlarged.
    layout->addWidget(m_plan, 1);
    layout->addWidget(mask);
    layout->addWidget(gateway);
    layout->addWidget(buttons);

    // The plan first, then OK and Cancel.
    setTabOrder(m_plan, ok);
    setTabOrder(ok, cancel);
}

void BatchConfirmDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_plan->setFocus(Qt::OtherFocusReason);
}

void BatchConfirmDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Activation changes also arrive when the dialog loses activation, hence the isActiveWindow
    // test. The flag is set before the work is queued, so a second activation cannot queue it
    // again.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || m_bAnnounced) return;
    m_bAnnounced = true;
    // The current line is set anew once the dialog is active with the focus in the plan, so
    // that a reader hears the first camera's change, not the list's name alone.
    QTimer::singleShot(0, this, [this] {
        if (m_plan->topLevelItemCount() == 0) return;
        m_plan->setFocus(Qt::OtherFocusReason);
        const QModelIndex first = m_plan->indexFromItem(m_plan->topLevelItem(0), 0);
        QItemSelectionModel* selection = m_plan->selectionModel();
        // Setting the index that is already current signals no change. Clearing it first makes the
        // next call a real one; NoUpdate leaves the selection alone meanwhile.
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        selection->setCurrentIndex(first,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
}
