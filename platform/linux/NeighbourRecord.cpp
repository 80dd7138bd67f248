#include "platform/linux/NeighbourRecord.h"

#include <dirent.h>
#include <fcntl.h>
#include <net/if.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kDirectoryName = "nalder-tarvex";
// A record holds a line per entry of a search at the most, and is cleared with each flush; a
// file beyond this is no record of ours.
constexpr std::size_t kLongestRecord = 1 << 20;
constexpr std::size_t kLongestName = 15;  // IFNAMSIZ - 1

// A directory of the user's own: a real directory (no symbolic link), owned by the user, that
// nobody else may write to or read.
bool IsOwnPrivateDirectory(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// The user's runtime directory: /run for root, $XDG_RUNTIME_DIR or /run/user/UID for anyone
// else, when it is the user's own and nobody else's to write to.
int OpenRuntimeDirectory() {
    std::vector<std::string> candidates;
    if (::geteuid() == 0) {
        candidates.emplace_back("/run");
    } else {
        if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/')
            candidates.emplace_back(xdg);
        candidates.push_back("/run/user/" + std::to_string(::geteuid()));
    }
    for (const std::string& path : candidates) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Root's /run is root's; a user's runtime directory is the user's alone.
        const bool own = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                         (st.st_mode & 022) == 0;
        if (own) return fd;
        ::close(fd);
    }
    return -1;
}

bool ParseNumber(std::string_view text, std::uint64_t& value, int base) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at <= line.size()) {
        const std::size_t space = line.find(' ', at);
        const std::size_t end = space == std::string_view::npos ? line.size() : space;
        fields.push_back(line.substr(at, end - at));
        if (space == std::string_view::npos) break;
        at = space + 1;
    }
    return fields;
}

std::optional<RecordedNeighbour> ParseAdded(const std::vector<std::string_view>& fields) {
    if (fields.size() != 5) return std::nullopt;
    RecordedNeighbour entry;
    std::uint64_t index = 0;
    std::uint64_t address = 0;
    std::uint64_t mac = 0;
    if (!ParseNumber(fields[1], index, 10) || index == 0 || index > 0xFFFFFFFFu)
        return std::nullopt;
    if (fields[2].empty() || fields[2].size() > kLongestName) return std::nullopt;
    if (fields[3].size() != 8 || !ParseNumber(fields[3], address, 16)) return std::nullopt;
    if (fields[4].size() != 12 || !ParseNumber(fields[4], mac, 16)) return std::nullopt;
    entry.ifIndex = static_cast<std::uint32_t>(index);
    entry.ifName = std::string(fields[2]);
    // The address's bytes as they lie in memory, first byte first.
    const auto host = static_cast<std::uint32_t>(address);
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(host >> 24), static_cast<std::uint8_t>(host >> 16),
        static_cast<std::uint8_t>(host >> 8), static_cast<std::uint8_t>(host)};
    std::memcpy(&entry.address, bytes, sizeof bytes);
    for (int i = 0; i < 6; ++i) entry.mac[i] = static_cast<std::uint8_t>(mac >> (40 - 8 * i));
    return entry;
}

std::string Hex(std::uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string ReadRecord(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kLongestRecord) return {};
    }
    return text;
}

std::string RandomSuffix() {
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random)
        random = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull;
    return Hex(random, 16);
}

// The network namespaces that still exist, as far as root can see: those of every thread of
// every process, and those bound to a name (ip netns add).
std::vector<std::uint64_t> LiveNamespaces() {
    std::vector<std::uint64_t> live;
    const auto add = [&live](const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) live.push_back(static_cast<std::uint64_t>(st.st_ino));
    };
    const auto each = [](const char* path, const auto& onName) {
        DIR* dir = ::opendir(path);
        if (dir == nullptr) return;
        while (const dirent* d = ::readdir(dir)) {
            if (d->d_name[0] != '.') onName(std::string(d->d_name));
        }
        ::closedir(dir);
    };
    each("/proc", [&](const std::string& pid) {
        if (pid.find_first_not_of("0123456789") != std::string::npos) return;
        const std::string tasks = "/proc/" + pid + "/task";
        each(tasks.c_str(), [&](const std::string& tid) { add(tasks + "/" + tid + "/ns/net"); });
    });
    each("/run/netns", [&](const std::string& name) { add("/run/netns/" + name); });
    std::sort(live.begin(), live.end());
    return live;
}

// The namespace a record's name begins with ("4026532174.4417.67f9..."), or nothing.
std::optional<std::uint64_t> NamespaceOfRecord(const std::string& name) {
    const std::string_view text =
        name.rfind(".new.", 0) == 0 ? std::string_view(name).substr(5) : std::string_view(name);
    std::uint64_t netns = 0;
    if (!ParseNumber(text.substr(0, text.find('.')), netns, 10)) return std::nullopt;
    return netns;
}

}  // namespace

std::string AddedLine(const RecordedNeighbour& entry) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &entry.address, sizeof bytes);
    const std::uint32_t host = static_cast<std::uint32_t>(bytes[0]) << 24 |
                               static_cast<std::uint32_t>(bytes[1]) << 16 |
                               static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    std::uint64_t mac = 0;
    for (const std::uint8_t byte : entry.mac) mac = mac << 8 | byte;
    return "A " + std::to_string(entry.ifIndex) + " " + entry.ifName + " " + Hex(host, 8) + " " +
           Hex(mac, 12) + "\n";
}

std::string FlushedLine(std::uint32_t ifIndex) {
    return "F " + std::to_string(ifIndex) + "\n";
}

std::vector<RecordedNeighbour> EntriesStillHeld(std::string_view record) {
    std::vector<RecordedNeighbour> held;
    std::size_t at = 0;
    while (at < record.size()) {
        const std::size_t end = record.find('\n', at);
        // A line cut short by the kill is no line.
        if (end == std::string_view::npos) break;
        const std::vector<std::string_view> fields = Fields(record.substr(at, end - at));
        at = end + 1;
        if (fields[0] == "A") {
            if (const auto entry = ParseAdded(fields)) {
                std::erase_if(held, [&](const RecordedNeighbour& e) {
                    return e.ifIndex == entry->ifIndex && e.address == entry->address;
                });
                held.push_back(*entry);
            }
        } else if (fields[0] == "F" && fields.size() == 2) {
            std::uint64_t index = 0;
            if (ParseNumber(fields[1], index, 10))
                std::erase_if(held, [&](const RecordedNeighbour& e) { return e.ifIndex == index; });
        }
    }
    return held;
}

int OpenRecordDirectory() {
    const int base = OpenRuntimeDirectory();
    if (base < 0) return -1;
    if (::mkdirat(base, kDirectoryName, 0700) != 0 && errno != EEXIST) {
        ::close(base);
        return -1;
    }
    const int fd = ::openat(base, kDirectoryName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(base);
    if (fd < 0) return -1;
    if (!IsOwnPrivateDirectory(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string InterfaceNameOf(std::uint32_t ifIndex) {
    char name[IF_NAMESIZE] = {};
    if (ifIndex == 0 || ::if_indextoname(ifIndex, name) == nullptr) return {};
    return std::string(name, strnlen(name, sizeof name));
}

std::optional<std::uint64_t> ThreadNetworkNamespace() {
    struct stat st {};
    if (::stat("/proc/thread-self/ns/net", &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_ino);
}

NeighbourRecord::~NeighbourRecord() {
    const std::lock_guard lock(m_mutex);
    if (m_files.empty()) return;
    const std::vector<std::uint64_t> live =
        ::geteuid() == 0 ? LiveNamespaces() : std::vector<std::uint64_t>{};
    const int dir = OpenRecordDirectory();
    for (auto& [netns, file] : m_files) {
        if (dir >= 0 && ::geteuid() == 0 && !std::binary_search(live.begin(), live.end(), netns))
            ::unlinkat(dir, file.name.c_str(), 0);
        ::close(file.fd);
    }
    if (dir >= 0) ::close(dir);
    m_files.clear();
}

NeighbourRecord::File* NeighbourRecord::Open(std::uint64_t netns) {
    if (auto found = m_files.find(netns); found != m_files.end()) return &found->second;
    const int dir = OpenRecordDirectory();
    if (dir < 0) return nullptr;
    const std::string name =
        std::to_string(netns) + "." + std::to_string(::getpid()) + "." + RandomSuffix();
    const std::string fresh = ".new." + name;
    int fd = ::openat(dir, fresh.c_str(),
                      O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Locked before it gets its name: a start that finds the record can take its lock only
    // once this process has ended. A start that took the unnamed file away meanwhile leaves
    // nothing to rename, and no record is written.
    if (fd >= 0 &&
        (::flock(fd, LOCK_EX) != 0 || ::renameat(dir, fresh.c_str(), dir, name.c_str()) != 0)) {
        ::unlinkat(dir, fresh.c_str(), 0);
        ::close(fd);
        fd = -1;
    }
    ::close(dir);
    if (fd < 0) return nullptr;
    File& file = m_files[netns];
    file.fd = fd;
    file.name = name;
    return &file;
}

void NeighbourRecord::Close(std::uint64_t netns, File& file) {
    // Nothing held any more: the record goes, so that no file stays behind a clean end.
    if (const int dir = OpenRecordDirectory(); dir >= 0) {
        ::unlinkat(dir, file.name.c_str(), 0);
        ::close(dir);
    }
    ::close(file.fd);
    m_files.erase(netns);
}

bool NeighbourRecord::Add(const RecordedNeighbour& entry) {
    const std::optional<std::uint64_t> netns = ThreadNetworkNamespace();
    if (!netns || entry.ifName.empty() || entry.ifName.size() > kLongestName ||
        entry.ifName.find_first_of(" \n") != std::string::npos)
        return false;
    const std::lock_guard lock(m_mutex);
    File* file = Open(*netns);
    if (file == nullptr) return false;
    if (!WriteAll(file->fd, AddedLine(entry))) return false;
    std::erase_if(file->held, [&](const RecordedNeighbour& e) {
        return e.ifIndex == entry.ifIndex && e.address == entry.address;
    });
    file->held.push_back(entry);
    return true;
}

void NeighbourRecord::Flushed(std::uint32_t ifIndex) {
    const std::optional<std::uint64_t> netns = ThreadNetworkNamespace();
    if (!netns) return;
    const std::lock_guard lock(m_mutex);
    const auto found = m_files.find(*netns);
    if (found == m_files.end()) return;
    File& file = found->second;
    std::erase_if(file.held, [&](const RecordedNeighbour& e) { return e.ifIndex == ifIndex; });
    if (file.held.empty()) {
        Close(*netns, file);
        return;
    }
    WriteAll(file.fd, FlushedLine(ifIndex));
}

void NeighbourRecord::TakeBackEnded(const std::function<void(const RecordedNeighbour&)>& takeBack) {
    const std::optional<std::uint64_t> netns = ThreadNetworkNamespace();
    if (!netns) return;
    const int dir = OpenRecordDirectory();
    if (dir < 0) return;
    const int listing = ::dup(dir);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (entries == nullptr) {
        if (listing >= 0) ::close(listing);
        ::close(dir);
        return;
    }
    std::vector<std::string> names;
    std::vector<std::string> elsewhere;
    while (const dirent* d = ::readdir(entries)) {
        const std::string name = d->d_name;
        const std::optional<std::uint64_t> of = NamespaceOfRecord(name);
        if (!of) continue;
        (*of == *netns ? names : elsewhere).push_back(name);
    }
    ::closedir(entries);
    // The records of a namespace that is gone (a test network, a container) hold nothing any
    // more: its neighbour table went with it. Only root sees every namespace there is.
    if (!elsewhere.empty() && ::geteuid() == 0) {
        const std::vector<std::uint64_t> live = LiveNamespaces();
        for (const std::string& name : elsewhere) {
            if (std::binary_search(live.begin(), live.end(), *NamespaceOfRecord(name))) continue;
            const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dir, name.c_str(), 0);
            ::close(fd);
        }
    }
    const std::lock_guard lock(m_mutex);
    for (const std::string& name : names) {
        const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // A live process holds its record's lock; only a record of nobody is taken back.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        for (const RecordedNeighbour& entry : EntriesStillHeld(ReadRecord(fd))) takeBack(entry);
        ::unlinkat(dir, name.c_str(), 0);
        ::close(fd);
    }
    ::close(dir);
}
