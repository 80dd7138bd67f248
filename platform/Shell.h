#pragma once

#include <string>

// Starts other programs for the user; nothing it returns is relied upon.
class ShellLauncher {
  public:
    virtual ~ShellLauncher() = default;
    // The default browser on target; a target without a scheme is opened as http://target.
    virtual void OpenWebPage(const std::string& target) = 0;
    // The desktop's viewer for a local text file.
    virtual void OpenTextFile(const std::string& path) = 0;
};
