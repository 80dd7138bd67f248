#pragma once

#include <string>

// The debug channel: Qt logging category "nalder.debug", off unless switched on with
// QT_LOGGING_RULES="nalder.debug=true". Lines keep their own "\n".
void DebugOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests capture the lines instead; set before any thread writes, reset with nullptr.
using DebugSink = void (*)(const std::string& line);
void SetDebugSinkForTest(DebugSink sink);
