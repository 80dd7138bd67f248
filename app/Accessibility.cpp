#include "app/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>

#include "app/IpAddressEdit.h"
#include "app/WindowUiPort.h"

namespace {

constexpr const char* kStatusLineProperty = "statusLine";

// A status line whose name is its whole text, even when the label shows only its start.
class StatusLineAccessible : public QAccessibleWidget {
  public:
    explicit StatusLineAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StatusBar) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return FullText(static_cast<const QLabel*>(object()));
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* WindowFactory(const QString&, QObject* object) {
    // An address is one field of four parts: a group, not a frame.
    if (auto* address = qobject_cast<IpAddressEdit*>(object))
        return new QAccessibleWidget(address, QAccessible::Grouping);
    auto* label = qobject_cast<QLabel*>(object);
    if (label == nullptr || !label->property(kStatusLineProperty).toBool()) return nullptr;
    return new StatusLineAccessible(label);
}

bool IsPasswordEdit(const QObject* object) {
    const auto* edit = qobject_cast<const QLineEdit*>(object);
    return edit != nullptr && edit->echoMode() != QLineEdit::Normal;
}

// The toolkit hands every accessibility event here instead of to the bridge; the bridge gets
// them back by the toolkit's own path, without the password edits' text and caret events.
void ForwardWithoutPasswords(QAccessibleEvent* event) {
    switch (event->type()) {
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
        case QAccessible::TextUpdated:
        case QAccessible::TextCaretMoved:
        case QAccessible::TextSelectionChanged:
        case QAccessible::ValueChanged:
            if (IsPasswordEdit(event->object())) return;
            break;
        default:
            break;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&ForwardWithoutPasswords);
}

}  // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&WindowFactory);
    QAccessible::installUpdateHandler(&ForwardWithoutPasswords);
}

void MarkAsStatusLine(QLabel* label) {
    label->setProperty(kStatusLineProperty, true);
}
