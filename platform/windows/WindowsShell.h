#pragma once

#include <string>

#include "platform/Shell.h"

// Programs started through the shell (ShellExecuteW): the user's browser for a camera's page,
// the associated viewer for a text file.
class WindowsShellLauncher final : public ShellLauncher {
  public:
    void OpenWebPage(const std::string& target) override;
    void OpenTextFile(const std::string& path) override;

    // What is handed to the shell for a web page: target as an http or https address (one
    // without a scheme gets http://), or nothing for any other scheme or a text with control
    // characters, since the shell would start whatever program another scheme names.
    static std::string WebPageAddress(const std::string& target);
};
