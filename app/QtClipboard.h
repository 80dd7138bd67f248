#pragma once

#include <string>

#include "platform/Clipboard.h"

// The desktop clipboard through Qt, as plain UTF-8 text.
class QtClipboard : public Clipboard {
  public:
    bool SetText(const std::string& utf8) override;
};
