#include <QApplication>
#include <cstdio>
#include <string_view>

#include "app/App.h"
#include "res/Version.h"

int main(int argc, char* argv[]) {
    // Answered before the application object exists, so it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--version") {
            std::printf("nalder-tarvex %s\n", kProgramVersion);
            return 0;
        }
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nalder-tarvex"));
    QApplication::setApplicationVersion(QString::fromUtf8(kProgramVersion));
    QApplication::setDesktopFileName(QStringLiteral("nalder-tarvex"));
    CTr_g2_ip_searchApp app;
    app.InitInstance();
    return 0;
}
