#pragma once

#include <string>

#include "platform/Clipboard.h"

// The Windows clipboard, as Unicode text (every program reads it, Japanese included).
class WindowsClipboard final : public Clipboard {
  public:
    bool SetText(const std::string& utf8) override;
};
