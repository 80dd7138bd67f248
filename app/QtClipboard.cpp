#include "app/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

bool QtClipboard::SetText(const std::string& utf8) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    clipboard->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())),
                       QClipboard::Clipboard);
    return true;
}
