#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovu::loadgen {

// A loopback server the load generator talks to, as HOST:PORT.
struct Endpoint {
  std::string host;
  uint16_t port = 0;

  std::string text() const { return host + ":" + std::to_string(port); }
};

// Parses HOST:PORT (an IPv4 or IPv6 literal; names are not resolved); throws
// std::invalid_argument otherwise.
Endpoint parse_endpoint(std::string_view text);

}  // namespace tovu::loadgen
