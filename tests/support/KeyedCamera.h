#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ScriptedPeer.h"

// A camera's parameter interface on 127.0.0.1 that answers each key from a table; keys outside
// the table get a closed connection, which fails the read. It records the keys (or page paths)
// it was asked, in order.
class KeyedCamera {
  public:
    explicit KeyedCamera(std::map<std::string, std::string> values)
        : m_peer([values = std::move(values)](const std::string& request) {
              const std::string key = KeyOf(request);
              const auto it = values.find(key);
              if (it == values.end()) return ScriptedPeer::Reply{};
              return ScriptedPeer::Reply{
                  {{"HTTP/1.1 200 OK\r\n\r\n" + key + "=" + it->second + "&200 OK\r\n"}}};
          }) {}

    std::uint16_t Port() const { return m_peer.Port(); }

    std::vector<std::string> Asked() {
        std::vector<std::string> keys;
        for (const auto& request : m_peer.Requests()) keys.push_back(KeyOf(request));
        return keys;
    }

    static std::string KeyOf(const std::string& request) {
        const std::string paramPrefix = "GET /api/param?";
        const std::size_t start =
            request.rfind(paramPrefix, 0) == 0 ? paramPrefix.size() : std::string("GET /").size();
        const std::size_t end = request.find(" HTTP/1.1");
        return end == std::string::npos ? std::string() : request.substr(start, end - start);
    }

  private:
    ScriptedPeer m_peer;
};
