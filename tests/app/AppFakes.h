#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/Shell.h"
#include "tests/support/Fakes.h"

class FakeShell : public ShellLauncher {
  public:
    void OpenWebPage(const std::string& target) override { webPages.push_back(target); }
    void OpenTextFile(const std::string& path) override { textFiles.push_back(path); }
    std::vector<std::string> webPages;
    std::vector<std::string> textFiles;
};

class FakeClipboard : public Clipboard {
  public:
    bool SetText(const std::string& utf8) override {
        texts.push_back(utf8);
        return true;
    }
    std::vector<std::string> texts;
};
