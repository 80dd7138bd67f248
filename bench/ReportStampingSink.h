#pragma once

#include <map>
#include <mutex>
#include <string>

#include "RealClock.h"
#include "model/CameraInfo.h"
#include "window/WindowSink.h"

// The window's sink, noting when the core first reported each camera address to it (before the
// sink's call to the window's thread).
class ReportStampingSink : public WindowSink {
  public:
    using WindowSink::WindowSink;
    void RowChanged(int index, const CAMERA_INFO& row) override {
        const double now = RealSeconds();
        {
            std::lock_guard lock(m_stampMutex);
            m_first.emplace(FieldText(row.szIp), now);
        }
        WindowSink::RowChanged(index, row);
    }
    std::map<std::string, double> FirstReports() {
        std::lock_guard lock(m_stampMutex);
        return m_first;
    }

  private:
    std::mutex m_stampMutex;
    std::map<std::string, double> m_first;
};
