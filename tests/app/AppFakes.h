#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CaptureDriver.h"
#include "platform/Clipboard.h"
#include "platform/NetTables.h"
#include "platform/Shell.h"

// The machine's tables as two interfaces (10.1.0.5 on index 3, 10.2.0.5 on index 4); every
// operation is recorded and nothing reaches the kernel.
class FakeNetTables : public NetTables {
  public:
    bool GetIpAddrTable(std::vector<IpAddrRow>& rows) override {
        std::lock_guard lock(m_mutex);
        ++addressReads;
        rows = {{Address(10, 1, 0, 5), 3}, {Address(10, 2, 0, 5), 4}};
        return true;
    }
    bool FlushIpNetTable(std::uint32_t ifIndex) override {
        std::lock_guard lock(m_mutex);
        flushes.push_back(ifIndex);
        return ifIndex != 0;
    }
    bool CreateIpNetEntry(const IpNetRow& row) override {
        std::lock_guard lock(m_mutex);
        created.push_back(row);
        return row.dwIndex != 0;
    }
    bool GetIpNetTable(std::vector<IpNetRow>& rows) override {
        rows.clear();
        return true;
    }

    static std::uint32_t Address(int a, int b, int c, int d) {
        // network byte order, as the kernel gives it
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                       static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d)};
        std::uint32_t value;
        static_assert(sizeof value == sizeof bytes);
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    std::mutex m_mutex;
    int addressReads = 0;
    std::vector<std::uint32_t> flushes;
    std::vector<IpNetRow> created;
};

// A capture driver with no adapters.
class FakeCaptureDriver : public CaptureDriver {
  public:
    int EnumAdapter(std::uint32_t*, char (*)[kAdapterNameSize], int&, int) override { return 1; }
    int OpenAdapter(const char*, int) override { return 0; }
    int CloseAdapter(int) override { return 1; }
    int ReadPacket(std::uint8_t*, int& length, int) override {
        length = 0;
        return 0;
    }
    int LastError() const override { return ERR_OPEN_LIVE; }
};

class FakeShell : public ShellLauncher {
  public:
    void OpenWebPage(const std::string& target) override { webPages.push_back(target); }
    void OpenTextFile(const std::string& path) override { textFiles.push_back(path); }
    std::vector<std::string> webPages;
    std::vector<std::string> textFiles;
};

class FakeClipboard : public Clipboard {
  public:
    bool SetText(const std::string& utf8) override {
        texts.push_back(utf8);
        return true;
    }
    std::vector<std::string> texts;
};
