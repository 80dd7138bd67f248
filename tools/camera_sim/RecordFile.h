#pragma once

#include <cstdio>
#include <string>

// The record file: one line for every request the cameras received and every answer and restart
// they made, so that tests can check what went over the wire (tests/support/TestLan.h reads it).
class RecordFile {
  public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile() {
        if (m_file) std::fclose(m_file);
    }

    bool Open(const std::string& path) {
        m_file = std::fopen(path.c_str(), "a");
        return m_file != nullptr;
    }
    // One line, written through at once.
    void Line(const std::string& text) {
        if (!m_file) return;
        std::fputs(text.c_str(), m_file);
        std::fputc('\n', m_file);
        std::fflush(m_file);
    }

  private:
    FILE* m_file = nullptr;
};
