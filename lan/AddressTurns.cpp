#include "lan/AddressTurns.h"

AddressTurns::Turn AddressTurns::Take(std::uint32_t ifIndex, std::uint32_t address) {
    const Key key{ifIndex, address};
    std::unique_lock lock(m_mutex);
    m_given.wait(lock, [&] { return !m_held.contains(key); });
    m_held.insert(key);
    return Turn(this, key);
}

bool AddressTurns::IsHeld(std::uint32_t ifIndex, std::uint32_t address) const {
    std::lock_guard lock(m_mutex);
    return m_held.contains(Key{ifIndex, address});
}

void AddressTurns::Give(Key key) {
    {
        std::lock_guard lock(m_mutex);
        m_held.erase(key);
    }
    m_given.notify_all();
}
