#pragma once

#include <QApplication>
#include <QString>
#include <memory>

#include "app/MainDialog.h"
#include "platform/System.h"
#include "support/FakeClipboard.h"
#include "support/FakeShell.h"
#include "support/Fakes.h"

// A main window over fakes: no kernel table, capture adapter, browser or clipboard is touched.
struct WindowUnderTest {
    FakeNetTables net;
    FakeCaptureDriver capture;
    FakeShell shell;
    FakeClipboard clipboard;
    std::unique_ptr<CTr_g2_ip_searchDlg> dialog;

    // `sockets`: the socket library the window starts; null, the system's.
    explicit WindowUnderTest(bool initialise = true, SocketLibrary* sockets = nullptr) {
        net.Connect(
            {{FakeNetTables::Address(10, 1, 0, 5), 3}, {FakeNetTables::Address(10, 2, 0, 5), 4}});
        DialogServices services;
        services.netTables = &net;
        services.captureDriver = &capture;
        services.shell = &shell;
        services.clipboard = &clipboard;
        services.socketLibrary = sockets;
        dialog = std::make_unique<CTr_g2_ip_searchDlg>(nullptr, services);
        if (initialise) dialog->OnInitDialog();
    }
    CTr_g2_ip_searchDlg& operator*() { return *dialog; }
    CTr_g2_ip_searchDlg* operator->() { return dialog.get(); }
};

inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}
