#pragma once

#include <string>
#include <vector>

#include "platform/Clipboard.h"

// A clipboard that records every text offered; `available` false plays a clipboard that another
// program holds.
class FakeClipboard : public Clipboard {
  public:
    bool SetText(const std::string& utf8) override {
        texts.push_back(utf8);
        return available;
    }
    bool available = true;
    std::vector<std::string> texts;
};
