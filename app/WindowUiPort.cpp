#include "app/WindowUiPort.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QThread>
#include <QTreeWidget>
#include <algorithm>

#include "app/BatchConfirmDialog.h"
#include "app/IpAddressEdit.h"
#include "app/MessageBoxes.h"
#include "app/Resource.h"
#include "result_list/ListText.h"
#include "window/Reading.h"

namespace {

constexpr const char* kFullTextProperty = "fullText";

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString FullText(const QLabel* label) {
    const QVariant full = label->property(kFullTextProperty);
    return full.isValid() ? full.toString() : label->text();
}

void ShowWrapped(QLabel* label, const QString& text) {
    label->setProperty(kFullTextProperty, text);
    FitWrappedLabel(label);
}

void FitWrappedLabel(QLabel* label) {
    if (!label->wordWrap()) return;
    const QString full = FullText(label);
    // The window's own font, whatever an earlier text needed.
    if (QWidget* parent = label->parentWidget()) label->setFont(parent->font());
    const QRect area = label->contentsRect();
    const QFontMetrics metrics(label->font());
    const int flags = static_cast<int>(label->alignment()) | Qt::TextWordWrap;
    const auto fits = [&](const QString& text) {
        return metrics.boundingRect(area, flags, text).height() <= area.height();
    };
    QString shown = full;
    if (!fits(full)) {
        // The longest start of the text that fits with the ellipsis after it.
        qsizetype low = 0;
        qsizetype high = full.size();
        while (low < high) {
            const qsizetype middle = (low + high + 1) / 2;
            if (fits(full.left(middle).trimmed() + u'\u2026')) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        shown = full.left(low).trimmed() + u'\u2026';
    }
    const bool cut = shown != full;
    label->setToolTip(cut ? full : QString());
    label->setAccessibleDescription(cut ? full : QString());
    if (label->text() != shown) label->setText(shown);
}

WindowUiPort::WindowUiPort(QWidget* window, QTreeWidget* list, std::map<int, QWidget*> controls)
    : m_window(window),
      m_list(list),
      m_controls(std::move(controls)),
      m_calls([this](std::function<void()> run) {
          if (m_window == nullptr) return false;
          QMetaObject::invokeMethod(m_window.data(), std::move(run), Qt::QueuedConnection);
          return true;
      }) {}

WindowUiPort::~WindowUiPort() {
    BeginClosing();
}

bool WindowUiPort::IsWindowThread() const {
    return m_window != nullptr && QThread::currentThread() == m_window->thread();
}

void WindowUiPort::BeginClosing() {
    m_calls.BeginClosing();
}

int WindowUiPort::PendingCallCount() {
    return m_calls.PendingCount();
}

template <class R>
R WindowUiPort::OnWindowThread(std::function<R()> work, R neutral) {
    if (IsWindowThread()) return work();
    if (m_window == nullptr) return neutral;
    return m_calls.Call(std::move(work), neutral);
}

int WindowUiPort::ItemCountHere() const {
    return m_list->topLevelItemCount();
}

int WindowUiPort::ListItemCount() {
    return OnWindowThread<int>([this] { return ItemCountHere(); }, 0);
}

int WindowUiPort::ListColumnCount() {
    return OnWindowThread<int>([this] { return m_nColumns; }, 0);
}

std::string WindowUiPort::ListHeaderText(int column) {
    return OnWindowThread<std::string>(
        [this, column] {
            if (column < 0 || column >= m_nColumns) return std::string();
            return m_list->headerItem()->text(column).toStdString();
        },
        std::string());
}

std::string WindowUiPort::ListCellText(int item, int column) {
    return OnWindowThread<std::string>(
        [this, item, column] {
            if (item < 0 || item >= ItemCountHere() || column < 0 || column >= m_nColumns)
                return std::string();
            return m_list->topLevelItem(item)->text(column).toStdString();
        },
        std::string());
}

void WindowUiPort::ListSetCellText(int item, int column, const std::string& text) {
    OnWindowThread<int>(
        [this, item, column, text] {
            if (item < 0 || item >= ItemCountHere() || column < 0 || column >= m_nColumns) return 0;
            m_list->topLevelItem(item)->setText(column, Q(text));
            UpdateRowReading(item);
            return 0;
        },
        0);
}

void WindowUiPort::ApplyColumnAlignment(int item) const {
    QTreeWidgetItem* row = m_list->topLevelItem(item);
    for (const auto& [column, align] : m_columnAlign) row->setTextAlignment(column, align);
}

void WindowUiPort::ListInsertItem(int item, const std::string& text) {
    OnWindowThread<int>(
        [this, item, text] {
            const int at = std::clamp(item, 0, ItemCountHere());
            auto* row = new QTreeWidgetItem();
            row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
            row->setText(0, Q(text));
            m_list->insertTopLevelItem(at, row);
            ApplyColumnAlignment(at);
            UpdateRowReading(at);
            return 0;
        },
        0);
}

void WindowUiPort::UpdateRowReading(int item) const {
    QTreeWidgetItem* row = m_list->topLevelItem(item);
    const auto cell = [&](int column) {
        return column < m_nColumns ? row->text(column).toStdString() : std::string();
    };
    // Number, model, address and MAC.
    row->setData(0, Qt::AccessibleTextRole, Q(RowReading(cell(0), cell(1), cell(2), cell(4))));
}

void WindowUiPort::ListDeleteAllItems() {
    OnWindowThread<int>(
        [this] {
            m_list->clear();
            return 0;
        },
        0);
}

int WindowUiPort::ListFirstSelected() {
    return OnWindowThread<int>(
        [this] {
            for (int i = 0; i < ItemCountHere(); ++i) {
                if (m_list->topLevelItem(i)->isSelected()) return i;
            }
            return -1;
        },
        -1);
}

std::vector<int> WindowUiPort::ListSelectedItems() {
    return OnWindowThread<std::vector<int>>(
        [this] {
            std::vector<int> items;
            for (int i = 0; i < ItemCountHere(); ++i)
                if (m_list->topLevelItem(i)->isSelected()) items.push_back(i);
            return items;
        },
        std::vector<int>());
}

void WindowUiPort::ListSelectAll() {
    OnWindowThread<int>(
        [this] {
            m_list->selectAll();
            return 0;
        },
        0);
}

int WindowUiPort::ShowBatchConfirmation(const BatchConfirmation& confirmation) {
    return OnWindowThread<int>(
        [this, confirmation] {
            BatchConfirmDialog dialog(m_window.data(), confirmation);
            return MessageBoxes::ShowDialog(m_window.data(), dialog);
        },
        IDCANCEL);
}

void WindowUiPort::ListFitColumn(int column) {
    OnWindowThread<int>(
        [this, column] {
            if (column < 0 || column >= m_nColumns) return 0;
            QHeaderView* header = m_list->header();
            const int before = header->sectionSize(column);
            m_list->resizeColumnToContents(column);
            const int needed =
                std::max(header->sectionSize(column), header->sectionSizeHint(column));
            header->resizeSection(column, std::max(before, needed));
            return 0;
        },
        0);
}

void WindowUiPort::FocusList() {
    OnWindowThread<int>(
        [this] {
            if (!m_list->isEnabled()) return 0;
            m_list->setFocus(Qt::OtherFocusReason);
            if (ItemCountHere() == 0) return 0;
            QTreeWidgetItem* current = nullptr;
            for (int i = 0; i < ItemCountHere() && current == nullptr; ++i) {
                if (m_list->topLevelItem(i)->isSelected()) current = m_list->topLevelItem(i);
            }
            if (current == nullptr) current = m_list->topLevelItem(0);
            // The current row is set anew with the focus already in the list, so that a reader
            // hears the camera it lands on; the selection stays as it is.
            const QModelIndex index = m_list->indexFromItem(current, 0);
            QItemSelectionModel* selection = m_list->selectionModel();
            selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            m_list->scrollToItem(current);
            return 0;
        },
        0);
}

void WindowUiPort::EnableControl(int id, bool enabled) {
    OnWindowThread<int>(
        [this, id, enabled] {
            const auto it = m_controls.find(id);
            if (it != m_controls.end()) it->second->setEnabled(enabled);
            return 0;
        },
        0);
}

std::string WindowUiPort::ControlText(int id) {
    return OnWindowThread<std::string>(
        [this, id] {
            const auto it = m_controls.find(id);
            if (it == m_controls.end()) return std::string();
            QWidget* control = it->second;
            if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
            if (auto* label = qobject_cast<QLabel*>(control)) return FullText(label).toStdString();
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                return button->text().toStdString();
            if (auto* address = qobject_cast<IpAddressEdit*>(control))
                return address->text().toStdString();
            return std::string();
        },
        std::string());
}

void WindowUiPort::SetControlText(int id, const std::string& text) {
    OnWindowThread<int>(
        [this, id, text] {
            const auto it = m_controls.find(id);
            if (it == m_controls.end()) return 0;
            QWidget* control = it->second;
            if (auto* edit = qobject_cast<QLineEdit*>(control)) {
                edit->setText(Q(text));
            } else if (auto* label = qobject_cast<QLabel*>(control)) {
                if (label->wordWrap()) {
                    ShowWrapped(label, Q(text));
                } else {
                    label->setText(Q(text));
                }
            } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
                button->setText(Q(text));
            }
            return 0;
        },
        0);
}

int WindowUiPort::ShowMessageBox(const std::string& text, const std::string& caption,
                                 unsigned flags) {
    return OnWindowThread<int>(
        [this, text, caption, flags] {
            return MessageBoxes::Show(m_window.data(), text, caption, flags);
        },
        IDOK);
}

void WindowUiPort::InsertColumn(int column, const std::string& header, int width,
                                Qt::Alignment align) {
    if (column < 0 || column > m_nColumns) return;
    QTreeWidgetItem* headerItem = m_list->headerItem();
    QStringList texts;
    for (int i = 0; i < m_nColumns; ++i) texts << headerItem->text(i);
    texts.insert(column, Q(header));
    std::map<int, Qt::Alignment> aligns;
    for (const auto& [c, a] : m_columnAlign) aligns[c < column ? c : c + 1] = a;
    aligns[column] = align | Qt::AlignVCenter;
    m_columnAlign = aligns;
    ++m_nColumns;
    m_list->setColumnCount(m_nColumns);
    m_list->setHeaderLabels(texts);
    for (const auto& [c, a] : m_columnAlign) headerItem->setTextAlignment(c, a);
    m_list->header()->resizeSection(column, width);
    m_list->header()->setVisible(true);
}

void WindowUiPort::RunOnWindow(std::function<void()> work) {
    OnWindowThread<int>(
        [work = std::move(work)] {
            work();
            return 0;
        },
        0);
}

void WindowUiPort::PostToWindow(std::function<void()> work) {
    if (IsWindowThread()) {
        work();
        return;
    }
    m_calls.Post(std::move(work));
}

void WindowUiPort::SetUpList(int lang) {
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QFontMetrics metrics(m_list->font());
    const int addressWidth = metrics.horizontalAdvance(QStringLiteral("255.255.255.255")) + 16;
    const int macWidth = metrics.horizontalAdvance(QStringLiteral("88-88-88-88-88-88")) + 16;
    for (int column = 0; column < kListColumnCount; ++column) {
        const ListColumn& layout = kListColumns[column];
        int width = layout.width;
        if (column == 2 || column == 3 || column == 5) width = std::max(width, addressWidth);
        if (column == 4) width = std::max(width, macWidth);
        InsertColumn(column, ListHeaderTextFor(column, lang), width,
                     layout.align == ListAlignCenter ? Qt::AlignHCenter : Qt::AlignLeft);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::Interactive);
    // A header that does not fit its column ends in "…" rather than losing both its ends.
    m_list->header()->setTextElideMode(Qt::ElideRight);
}
