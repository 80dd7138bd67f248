#include "core/SettingRun.h"

#include <utility>

SettingRun::SettingRun(CameraTable& table, CoreSink& sink, ArpNetwork& arp, Clock& clock,
                       SettingRunOptions options)
    : m_table(table), m_sink(sink), m_arp(arp), m_clock(clock), m_options(options) {}

SettingRun::~SettingRun() {
    Shutdown();
}

void SettingRun::Start(SettingPlan plan, std::function<WriteAnswer(const std::string&)> write,
                       std::function<void()> onEnd, bool stopped) {
    Join();
    m_bStop.store(stopped);
    m_bRunning.store(true);
    m_sink.StateChanged(CoreState::Setting);
    m_worker = std::thread([this, plan, write = std::move(write), onEnd = std::move(onEnd)] {
        SettingPorts ports{m_sink, m_arp, m_clock, write, m_bStop};
        ports.returnWaitMs = m_options.returnWaitMs;
        ports.timing = m_options.timing;
        ports.reach = m_options.reach;
        ports.nics = m_options.nics;
        m_lastOutcome.store(ExecuteNetworkSetting(plan, m_table, ports));
        m_sink.StateChanged(CoreState::Idle);
        m_bRunning.store(false);
        if (onEnd) onEnd();
    });
}

void SettingRun::Join() {
    if (m_worker.joinable()) m_worker.join();
}

void SettingRun::Shutdown() {
    RequestStop();
    Join();
}
