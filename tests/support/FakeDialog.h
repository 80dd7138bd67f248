#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/FakeUi.h"
#include "support/Fakes.h"
#include "window/DialogPresenter.h"
#include "window/PostedCalls.h"

// The fake window with a window thread: calls from other threads wait for the test's thread to
// run them (RunHandedOver), as a real window's do, and are released when the port closes.
class ThreadedUi : public FakeUi {
  public:
    void RunOnWindow(std::function<void()> work) override {
        if (std::this_thread::get_id() == m_windowThread) {
            FakeUi::RunOnWindow(std::move(work));
            return;
        }
        m_calls.Call<bool>(
            [this, work = std::move(work)] {
                FakeUi::RunOnWindow(work);
                return true;
            },
            false);
    }
    void PostToWindow(std::function<void()> work) override {
        m_calls.Post([this, work = std::move(work)] { FakeUi::PostToWindow(work); });
    }

    // The window thread's loop, once: what was handed over, in order.
    void RunHandedOver() {
        std::deque<std::function<void()>> queued;
        {
            std::lock_guard lock(m_queueMutex);
            queued.swap(m_queue);
        }
        for (auto& run : queued) run();
    }
    void BeginClosing() { m_calls.BeginClosing(); }
    int PendingCallCount() { return m_calls.PendingCount(); }

  private:
    const std::thread::id m_windowThread = std::this_thread::get_id();
    std::mutex m_queueMutex;
    std::deque<std::function<void()>> m_queue;
    ::PostedCalls m_calls{[this](std::function<void()> run) {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(run));
        return true;
    }};
};

// A window over the presenter without a toolkit: its address fields are three numbers, and what
// only a window does is written into a log.
class FakeDialog : public DialogPresenter {
  public:
    FakeDialog(DialogServices services, const ToolkitServices& toolkit)
        : DialogPresenter(services, toolkit) {}
    FakeDialog(DialogServices services, FakeNetTables& net)
        : DialogPresenter(services, ToolkitServices{}), m_net(&net) {}
    ~FakeDialog() override { ReleaseCore(); }

    // OnInitDialog's shared steps, as both windows run them.
    bool Initialise() {
        CreateCore(ui);
        if (!StartSocketLibrary()) return false;
        ResetSort();
        return true;
    }

    // The interfaces, as a search takes them: one started and cancelled at once, its calls to
    // the window run here until its worker has ended.
    void TakeInterfacesBySearch() {
        Core()->StartSearch(SearchRequest{});
        Core()->CancelSearch();
        std::atomic<bool> searchEnded{false};
        std::thread waiter([&] {
            Core()->WaitForSearchEnd();
            searchEnded.store(true);
        });
        while (!searchEnded.load()) {
            ui.RunHandedOver();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        waiter.join();
    }

    ThreadedUi ui;
    std::uint32_t fieldAddress = 0;
    std::uint32_t fieldMask = 0;
    std::uint32_t fieldGateway = 0;
    std::vector<std::string> log;

  protected:
    void DoDataExchangeFromWindow() override {
        m_dwIpAddress = fieldAddress;
        m_dwSubnetMask = fieldMask;
        m_dwGateway = fieldGateway;
        log.push_back("fields, flushes " +
                      std::to_string(m_net != nullptr ? m_net->flushes.size() : 0));
    }
    void CloseMessageBoxes() override { log.emplace_back("boxes closed"); }
    void BeginClosingPort() override {
        log.emplace_back("port closing");
        ui.BeginClosing();
    }
    void StartCopyNoticeTimer() override { log.emplace_back("copy notice timer"); }
    void EndDialog() override { log.emplace_back("ended"); }

  private:
    FakeNetTables* m_net = nullptr;
};
