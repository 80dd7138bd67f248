#pragma once

#include <string>

// The system clipboard, plain text only.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard contents with utf8; false when the clipboard could not be taken.
    virtual bool SetText(const std::string& utf8) = 0;
};
