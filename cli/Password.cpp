#include "cli/Password.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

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

PasswordResult ReadPasswordLine(int fd, const std::function<bool()>& waitForByte) {
    PasswordResult result;
    std::string line;
    bool any = false;
    for (;;) {
        if (waitForByte && !waitForByte()) return result;  // Failed
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return result;  // Failed
        if (n == 0) {
            if (!any) {
                result.status = PasswordStatus::NoInput;
                return result;
            }
            break;
        }
        any = true;
        if (c == '\n') break;
        // One byte more than the limit is allowed for a CR that turns out to be a line end.
        if (line.size() > kMaxPasswordBytes) {
            result.status = PasswordStatus::TooLong;
            return result;
        }
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return PasswordFromLine(std::move(line));
}

PasswordResult PasswordFromLine(std::string line) {
    PasswordResult result;
    if (line.size() > kMaxPasswordBytes) {
        result.status = PasswordStatus::TooLong;
        return result;
    }
    // The credentials are text up to their first NUL: "pw\0x" would log in as "pw".
    if (line.find('\0') != std::string::npos) {
        result.status = PasswordStatus::NulByte;
        return result;
    }
    result.status = PasswordStatus::Ok;
    result.password = std::move(line);
    return result;
}
