#include <QApplication>

#include "app/App.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nalder-tarvex"));
    QApplication::setDesktopFileName(QStringLiteral("nalder-tarvex"));
    CTr_g2_ip_searchApp app;
    app.InitInstance();
    return 0;
}
