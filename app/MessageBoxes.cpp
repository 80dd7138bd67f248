#include "app/MessageBoxes.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "app/Resource.h"

namespace {

std::vector<QPointer<QMessageBox>> g_open;
std::vector<QPointer<QDialog>> g_openDialogs;

const char kClosesWhileBoxOpen[] = "ntClosesWhileBoxOpen";

// What a modal box would do to its owner's window, but for closing: input to the window's widgets
// (clicks, keys, the wheel, shortcuts) is dropped unless the widget is marked.
class OwnerInputBlock : public QObject {
  public:
    explicit OwnerInputBlock(QWidget* window) : m_window(window) {
        if (m_window != nullptr) qApp->installEventFilter(this);
    }
    ~OwnerInputBlock() override {
        if (m_window != nullptr) qApp->removeEventFilter(this);
    }
    OwnerInputBlock(const OwnerInputBlock&) = delete;
    OwnerInputBlock& operator=(const OwnerInputBlock&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
                break;
            default:
                return false;
        }
        QObject* object = watched;
        while (object != nullptr && !object->isWidgetType()) object = object->parent();
        if (object == nullptr) return false;
        auto* widget = static_cast<QWidget*>(object);
        if (widget->window() != m_window) return false;
        return !widget->property(kClosesWhileBoxOpen).toBool();
    }

  private:
    QPointer<QWidget> m_window;
};

}  // namespace

QString MessageBoxes::DisplayText(const std::string& text) {
    QString display = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    display.replace(u'\r', u'\n');
    return display;
}

int MessageBoxes::Show(QWidget* owner, const std::string& text, const std::string& caption,
                       unsigned flags) {
    const QString display = DisplayText(text);
    const QString title = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    const bool withCancel = (flags & 0xFu) == MB_OKCANCEL;
    QMessageBox box(owner);
    box.setWindowTitle(title);
    box.setText(display);
    box.setIcon((flags & 0xF0u) == MB_ICONEXCLAMATION ? QMessageBox::Warning : QMessageBox::NoIcon);
    box.setStandardButtons(withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    box.setWindowModality(Qt::NonModal);
    const OwnerInputBlock block(owner != nullptr ? owner->window() : nullptr);
    g_open.emplace_back(&box);
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    box.show();
    loop.exec();
    std::erase_if(g_open, [&box](const QPointer<QMessageBox>& open) {
        return open.isNull() || open.data() == &box;
    });
    return box.result() == QMessageBox::Ok ? IDOK : IDCANCEL;
}

int MessageBoxes::ShowDialog(QWidget* owner, QDialog& dialog) {
    dialog.setWindowModality(Qt::NonModal);
    const OwnerInputBlock block(owner != nullptr ? owner->window() : nullptr);
    g_openDialogs.emplace_back(&dialog);
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    loop.exec();
    std::erase_if(g_openDialogs, [&dialog](const QPointer<QDialog>& open) {
        return open.isNull() || open.data() == &dialog;
    });
    return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void MessageBoxes::CloseAll() {
    const std::vector<QPointer<QMessageBox>> open = g_open;
    for (const QPointer<QMessageBox>& box : open)
        if (!box.isNull()) box->done(QMessageBox::Cancel);
    const std::vector<QPointer<QDialog>> dialogs = g_openDialogs;
    for (const QPointer<QDialog>& dialog : dialogs)
        if (!dialog.isNull()) dialog->done(QDialog::Rejected);
}

void MessageBoxes::SetClosesWhileBoxOpen(QWidget* widget) {
    widget->setProperty(kClosesWhileBoxOpen, true);
}
