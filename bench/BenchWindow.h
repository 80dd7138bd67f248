#pragma once

// The window harness of the benchmarks: the window at its smallest over real Qt widgets on the
// offscreen platform, behind a port that stamps when each camera's row was written
// (StampingWindowPort), with the window's thread as the process's main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StampingWindowPort.h"

class QLabel;
class QWidget;
class CountingList;

// Runs work on the window's thread (the thread of the QApplication, running its event loop) and
// waits for it.
void OnWindowThread(std::function<void()> work);

// Makes the QApplication on the calling thread, on the offscreen platform with a screen as large
// as the test display's (so that nothing needs a display), runs `runs` on a thread of its own
// while this thread runs the event loop, and returns when runs has ended and the loop with it.
void RunWithWindowThread(int& argc, char** argv, const std::string& sourceDir,
                         const std::function<void()>& runs);

// What the window shows: the list's rows (one text per column), the status line, and the boxes
// since the last look.
struct WindowView {
    std::vector<std::vector<std::string>> items;
    std::string status;
    int boxes = 0;
};

// The window at its smallest, shown on the offscreen screen: its result list where the window
// puts it, in the window's font and set up as the window sets it up, its status line and search
// buttons, behind the stamping port. Made and taken down on the window's thread.
class BenchWindow {
  public:
    BenchWindow();
    ~BenchWindow();
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    StampingWindowPort& Port() { return *m_port; }

    // What the list and the status line show now, read on the window's thread, and the boxes
    // since the last look.
    WindowView Shown();
    // How often the list has been drawn so far.
    int Paints();

  private:
    std::unique_ptr<QWidget> m_window;
    CountingList* m_list = nullptr;
    QLabel* m_status = nullptr;
    std::unique_ptr<StampingWindowPort> m_port;
};
