#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The record of the permanent neighbour entries this process added, so that they end even when
// the process is killed: each entry is written here before it is added to the kernel's table,
// and the next start of the program (window or tool) takes back the entries of every record
// whose process has ended. A record is a file of its own per process and network namespace, in
// a directory of the user's own (/run/nalder-tarvex for root, else $XDG_RUNTIME_DIR or
// /run/user/UID, each /nalder-tarvex: mode 0700, owned by the user, no symbolic link followed);
// the process holds a lock on it while it lives, which the kernel drops when it dies.
struct RecordedNeighbour {
    std::uint32_t ifIndex = 0;
    std::string ifName;
    std::uint32_t address = 0;  // network byte order
    std::uint8_t mac[6] = {};
};

// A record's lines: "A IFINDEX IFNAME ADDRESS MAC" for an entry added (address and MAC in hex),
// "F IFINDEX" for the interface's entries flushed. What is still in the table of a process that
// ended; the lines of a damaged file that cannot be read are left out.
std::vector<RecordedNeighbour> EntriesStillHeld(std::string_view record);
std::string AddedLine(const RecordedNeighbour& entry);
std::string FlushedLine(std::uint32_t ifIndex);

class NeighbourRecord {
  public:
    NeighbourRecord() = default;
    // At the process's end: the records of namespaces that are gone meanwhile go too; the
    // others stay for the next start.
    ~NeighbourRecord();
    NeighbourRecord(const NeighbourRecord&) = delete;
    NeighbourRecord& operator=(const NeighbourRecord&) = delete;

    // Writes the entry into the calling thread's namespace's record before it is added. False
    // when no record could be written: the entry must then not be made permanent.
    bool Add(const RecordedNeighbour& entry);
    // Every entry of the interface was deleted.
    void Flushed(std::uint32_t ifIndex);
    // The records of the calling thread's namespace whose processes have ended: hands each entry
    // still held to takeBack, then removes the record.
    void TakeBackEnded(const std::function<void(const RecordedNeighbour&)>& takeBack);

  private:
    struct File {
        int fd = -1;
        std::string name;
        std::vector<RecordedNeighbour> held;
    };
    File* Open(std::uint64_t netns);
    void Close(std::uint64_t netns, File& file);

    std::mutex m_mutex;
    std::map<std::uint64_t, File> m_files;
};

// The directory of the records, opened (a descriptor) or -1; made when missing.
int OpenRecordDirectory();
// The kernel's name of an interface of the calling thread's namespace; "" when there is none.
std::string InterfaceNameOf(std::uint32_t ifIndex);
// The calling thread's network namespace, as an inode number; nothing when unknown.
std::optional<std::uint64_t> ThreadNetworkNamespace();
