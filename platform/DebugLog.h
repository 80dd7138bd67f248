#pragma once

#include <string>

// The debug channel: Qt logging category "nalder.debug", off unless switched on with
// QT_LOGGING_RULES="nalder.debug=true". Lines keep their own "\n".
class DebugLog {
  public:
    virtual ~DebugLog() = default;
    // False while nobody reads the lines: they are then not even formatted.
    virtual bool Open() const = 0;
    // One formatted line, with its own "\n" if it has one. Any thread.
    virtual void Write(const std::string& line) = 0;
};

// The system's debug channel; the objects that write debug lines take it unless given another
// (a test's, that keeps the lines).
DebugLog& SystemDebugLog();

// One line formatted as printf does into `log`, cut at 4095 characters.
void DebugOutput(DebugLog& log, const char* format, ...) __attribute__((format(printf, 2, 3)));
