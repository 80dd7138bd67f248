#pragma once

#include <QApplication>
#include <QString>
#include <memory>

#include "app/MainDialog.h"
#include "platform/System.h"
#include "support/DialogFakes.h"

// A main window over fakes: no kernel table, capture adapter, browser or clipboard is touched.
struct WindowUnderTest : DialogFakes {
    std::unique_ptr<CTr_g2_ip_searchDlg> dialog;

    // `library`: the socket library the window starts; null, the fakes' own that always starts.
    explicit WindowUnderTest(bool initialise = true, SocketLibrary* library = nullptr) {
        DialogServices services = Services();
        if (library != nullptr) services.socketLibrary = library;
        dialog = std::make_unique<CTr_g2_ip_searchDlg>(nullptr, services);
        if (initialise) dialog->OnInitDialog();
    }
    CTr_g2_ip_searchDlg& operator*() { return *dialog; }
    CTr_g2_ip_searchDlg* operator->() { return dialog.get(); }
};

inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}
