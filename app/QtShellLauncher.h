#pragma once

#include <QString>
#include <QUrl>
#include <string>

#include "platform/Shell.h"

// Starts the desktop's own programs through Qt: the default browser for a web page and the
// text viewer for a local file. Nothing passes through a shell.
class QtShellLauncher : public ShellLauncher {
  public:
    void OpenWebPage(const std::string& target) override;
    void OpenTextFile(const std::string& path) override;

    // The address handed to the browser: a target without "://" is opened as http.
    static QUrl WebPageUrl(const std::string& target);
};
