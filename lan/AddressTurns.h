#pragma once

#include <compare>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

// One camera at a time per interface and IPv4 address. Cameras that share an address (several
// fresh from their box on one factory address) are told apart only by the static neighbour entry
// written for each, and each entry replaces the one before it: whoever writes a camera's entry and
// then talks to the camera holds the camera's turn from the entry to its last request. Another
// camera of the same interface and address waits for that turn to end; every other camera goes
// on meanwhile. Any thread; a turn may be let go on another thread than the one that took it.
class AddressTurns {
  public:
    struct Key {
        std::uint32_t ifIndex = 0;
        std::uint32_t address = 0;  // host order
        auto operator<=>(const Key&) const = default;
    };

    // A turn held; let go when destroyed. An empty turn holds nothing.
    class Turn {
      public:
        Turn() = default;
        ~Turn() { Release(); }
        Turn(Turn&& other) noexcept : m_owner(other.m_owner), m_key(other.m_key) {
            other.m_owner = nullptr;
        }
        Turn& operator=(Turn&& other) noexcept {
            if (this != &other) {
                Release();
                m_owner = other.m_owner;
                m_key = other.m_key;
                other.m_owner = nullptr;
            }
            return *this;
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

        bool Held() const { return m_owner != nullptr; }
        // Lets the turn go before the end of its scope.
        void Release() {
            if (m_owner != nullptr) m_owner->Give(m_key);
            m_owner = nullptr;
        }

      private:
        friend class AddressTurns;
        Turn(AddressTurns* owner, Key key) : m_owner(owner), m_key(key) {}
        AddressTurns* m_owner = nullptr;
        Key m_key{};
    };

    AddressTurns() = default;
    AddressTurns(const AddressTurns&) = delete;
    AddressTurns& operator=(const AddressTurns&) = delete;

    // The turn of the camera at `address` (host order) on interface `ifIndex`; waits while
    // another holds it.
    Turn Take(std::uint32_t ifIndex, std::uint32_t address);
    // Whether someone holds the turn now.
    bool IsHeld(std::uint32_t ifIndex, std::uint32_t address) const;

  private:
    void Give(Key key);

    mutable std::mutex m_mutex;
    std::condition_variable m_given;
    std::set<Key> m_held;
};
