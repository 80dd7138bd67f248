#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "RealClock.h"
#include "app/WindowUiPort.h"
#include "window/ControlIds.h"

// The window's port over real widgets that notes, for each camera address, when its row was
// first written into the list: at the end of the call on the window's thread that wrote the
// address cell, so with every cell of that report in place. It also adds up how long the calls
// posted from the workers waited for the window's thread. Message boxes are counted and answered
// OK rather than shown, as nobody is there to close them.
class StampingWindowPort : public WindowUiPort {
  public:
    using WindowUiPort::WindowUiPort;

    // Window thread: inside a call handed over by a worker, or when the window thread calls
    // itself.
    void ListSetCellText(int item, int column, const std::string& text) override {
        WindowUiPort::ListSetCellText(item, column, text);
        if (column == kAddressColumn) m_written.push_back(text);
    }
    void RunOnWindow(std::function<void()> work) override {
        WindowUiPort::RunOnWindow(Stamped(std::move(work)));
    }
    void PostToWindow(std::function<void()> work) override {
        WindowUiPort::PostToWindow(Stamped(std::move(work)));
    }
    int ShowMessageBox(const std::string& text, const std::string&, unsigned) override {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back(text);
        return kAnswerOk;
    }

    // The first write of each address since the last call.
    std::map<std::string, double> TakeFirstWrites() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_first, {});
    }
    // The boxes since the last call.
    std::vector<std::string> TakeBoxes() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_boxes, {});
    }
    // The calls run on the window's thread so far, and the mean time they waited for it.
    int Calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    double MeanWaitSeconds() {
        std::lock_guard lock(m_mutex);
        return m_calls > 0 ? m_waited / m_calls : 0;
    }

    static constexpr int kAddressColumn = 2;

  private:
    // The work as the window's thread runs it, noting when it began and what it wrote.
    std::function<void()> Stamped(std::function<void()> work) {
        return [this, posted = RealSeconds(), work = std::move(work)] {
            const double begun = RealSeconds();
            work();
            const double now = RealSeconds();
            std::lock_guard lock(m_mutex);
            m_waited += begun - posted;
            ++m_calls;
            for (const std::string& ip : m_written) m_first.emplace(ip, now);
            m_written.clear();
        };
    }

    std::vector<std::string> m_written;  // window thread only
    std::mutex m_mutex;
    std::map<std::string, double> m_first;
    std::vector<std::string> m_boxes;
    double m_waited = 0;
    int m_calls = 0;
};
