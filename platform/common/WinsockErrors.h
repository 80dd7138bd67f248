#pragma once

#include <span>

// The C library's error numbers in Winsock's numbering, so that messages read the same on every
// system. Each system's table names its own C library's numbers.
struct ErrnoMapping {
    int err;
    int winsock;
};

// A number the table does not hold keeps its value, above Winsock's base.
inline int WinsockErrorFromTable(std::span<const ErrnoMapping> table, int err) {
    if (err == 0) return 0;
    for (const ErrnoMapping& m : table) {
        if (m.err == err) return m.winsock;
    }
    return 10000 + err;
}
