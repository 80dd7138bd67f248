#include "platform/windows/Wpcap.h"

#include <windows.h>

#include <mutex>
#include <string>

namespace wpcap {
namespace {

template <typename Proc>
bool Find(HMODULE module, const char* name, Proc& proc) {
    proc = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return proc != nullptr;
}

Library LoadNamed(const std::wstring& name) {
    Library lib;
    // Npcap keeps its DLLs in System32\Npcap; a PC with the older WinPcap-compatible layout has
    // wpcap.dll in System32 itself. Only the system's folders are searched, never the working
    // folder.
    HMODULE module = nullptr;
    wchar_t system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n > 0 && n < MAX_PATH && name == L"wpcap.dll") {
        const std::wstring npcap = std::wstring(system) + L"\\Npcap";
        module = LoadLibraryExW((npcap + L"\\wpcap.dll").c_str(), nullptr,
                                LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (module == nullptr)
        module = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return lib;

    Library found;
    const bool all = Find(module, "pcap_findalldevs", found.findalldevs) &&
                     Find(module, "pcap_freealldevs", found.freealldevs) &&
                     Find(module, "pcap_open_live", found.open_live) &&
                     Find(module, "pcap_close", found.close) &&
                     Find(module, "pcap_next_ex", found.next_ex) &&
                     Find(module, "pcap_setnonblock", found.setnonblock) &&
                     Find(module, "pcap_compile", found.compile) &&
                     Find(module, "pcap_setfilter", found.setfilter) &&
                     Find(module, "pcap_freecode", found.freecode) &&
                     Find(module, "pcap_sendpacket", found.sendpacket);
    if (!all) {
        FreeLibrary(module);
        return lib;
    }
    // The library stays loaded for the life of the process.
    return found;
}

}  // namespace

const Library& Load() {
    static const Library library = LoadNamed(L"wpcap.dll");
    return library;
}

Library LoadFrom(const wchar_t* name) {
    return LoadNamed(name);
}

}  // namespace wpcap
