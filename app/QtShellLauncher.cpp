#include "app/QtShellLauncher.h"

#include <QDesktopServices>

QUrl QtShellLauncher::WebPageUrl(const std::string& target) {
    QString text = QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size()));
    if (!text.contains(QStringLiteral("://"))) text.prepend(QStringLiteral("http://"));
    return QUrl(text, QUrl::StrictMode);
}

void QtShellLauncher::OpenWebPage(const std::string& target) {
    const QUrl url = WebPageUrl(target);
    if (url.isValid()) QDesktopServices::openUrl(url);
}

void QtShellLauncher::OpenTextFile(const std::string& path) {
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))));
}
