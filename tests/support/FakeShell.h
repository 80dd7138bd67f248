#pragma once

#include <string>
#include <vector>

#include "platform/Shell.h"

// A shell launcher that records the web pages and text files it was asked to open.
class FakeShell : public ShellLauncher {
  public:
    void OpenWebPage(const std::string& target) override { webPages.push_back(target); }
    void OpenTextFile(const std::string& path) override { textFiles.push_back(path); }
    std::vector<std::string> webPages;
    std::vector<std::string> textFiles;
};
