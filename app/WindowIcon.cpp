#include "app/WindowIcon.h"

static void InitIconResource() {
    Q_INIT_RESOURCE(app_resources);
}

QIcon ProgramIcon() {
    InitIconResource();
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/nalder-tarvex-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/nalder-tarvex-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/nalder-tarvex-64.png"), QSize(64, 64));
    return icon;
}
