#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "model/CameraInfo.h"
#include "platform/Clock.h"

// A clock that records the pauses asked for. By default it does not sleep and its time stands
// still; with `sleepForReal` it keeps the system's time and sleeps each pause out.
class RecordingClock : public Clock {
  public:
    explicit RecordingClock(bool sleepForReal = false) : m_real(sleepForReal) {}
    int MillisecondsOfMinute() override {
        return m_real ? SystemClock().MillisecondsOfMinute() : 0;
    }
    void SleepMs(int ms) override {
        {
            std::lock_guard lock(m_mutex);
            m_sleeps.push_back(ms);
        }
        if (m_real) SystemClock().SleepMs(ms);
    }
    std::vector<int> Sleeps() {
        std::lock_guard lock(m_mutex);
        return m_sleeps;
    }

  private:
    const bool m_real;
    std::mutex m_mutex;
    std::vector<int> m_sleeps;
};

// Fills camera row `index` as a search would and counts it as shown.
inline CAMERA_INFO& PutCamera(CameraTable& table, int index, const std::string& model,
                              const std::string& ip = "127.0.0.1",
                              const std::string& mac = "02-00-00-12-34-56") {
    CAMERA_INFO& row = table.m_cameraTable[index];
    row.Clear();
    CopyText(row.szModel, model);
    CopyText(row.szIp, ip);
    CopyText(row.szMac, mac);
    row.nPrefixLen = 24;
    row.nValid.store(1, std::memory_order_release);
    if (table.m_nCameraCount <= index) table.m_nCameraCount = index + 1;
    return row;
}

// Standard Base64 decoding for checking what went over the wire.
inline std::string DecodeBase64(const std::string& text) {
    static const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        const auto at = kAlphabet.find(c);
        if (at == std::string::npos) return "<invalid>";
        bits = (bits << 6) | static_cast<unsigned>(at);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}
