#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/DebugLog.h"

// A debug channel that keeps every line, for the objects under test to write to. Any thread.
class RecordingDebugLog final : public DebugLog {
  public:
    bool Open() const override { return true; }
    void Write(const std::string& line) override {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A debug channel that hands every line to `keep` (a test's function that collects them).
class DebugLines final : public DebugLog {
  public:
    explicit DebugLines(void (*keep)(const std::string& line)) : m_keep(keep) {}
    bool Open() const override { return true; }
    void Write(const std::string& line) override { m_keep(line); }

  private:
    void (*m_keep)(const std::string& line);
};
