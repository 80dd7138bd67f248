/*
 * Plays a socket library's start-up with the result chosen at construction, and counts start-ups
 * and clean-ups so that a test can compare the two.
 */
#pragma once

#include <cstdint>

#include "platform/System.h"

// A socket library whose start-up works, fails, or grants another version than asked for.
class FakeSocketLibrary final : public SocketLibrary {
  public:
    enum class Behaviour { Normal, Fail, WrongVersion };

    explicit FakeSocketLibrary(Behaviour behaviour = Behaviour::Normal) : m_behaviour(behaviour) {}

    int Startup(std::uint16_t requested, std::uint16_t* granted) override {
        ++startups;
        switch (m_behaviour) {
            case Behaviour::Fail:
                return 10091;  // WSASYSNOTREADY
            case Behaviour::WrongVersion:
                // Reported as success, so a caller notices the mismatch only by comparing
                // `granted` with what it requested; a request for 0x0202 itself would match.
                if (granted != nullptr) *granted = 0x0202;
                return 0;
            case Behaviour::Normal:
                break;
        }
        if (granted != nullptr) *granted = requested;
        return 0;
    }
    void Cleanup() override { ++cleanups; }

    int startups = 0;
    int cleanups = 0;

  private:
    Behaviour m_behaviour;
};
