/*
 * Splits HOST:PORT at the last colon, strips IPv6 brackets, allows only hex digits, dots and
 * colons in the host, and requires the whole port text to be a number from 1 to 65535.
 */
#include "endpoint.hpp"

#include <charconv>
#include <stdexcept>

namespace tovu::loadgen {

Endpoint parse_endpoint(std::string_view text) {
  // The last colon is the split point, so an unbracketed IPv6 literal such as ::1:8080 splits into
  // ::1 and 8080.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0)
    throw std::invalid_argument("want HOST:PORT, got " + std::string(text));
  std::string_view host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  // Loopback benchmarks need no name resolution: an address literal only.
  if (host.empty() || host.find_first_not_of("0123456789abcdefABCDEF.:") != std::string_view::npos)
    throw std::invalid_argument("want an IP address, got " + std::string(host));
  Endpoint endpoint{std::string(host), 0};
  const std::string_view port = text.substr(colon + 1);
  auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), endpoint.port);
  // from_chars fails on values past uint16_t such as 70000, and the end check rejects trailing
  // text such as 80x.
  if (error != std::errc() || end != port.data() + port.size() || endpoint.port == 0)
    throw std::invalid_argument("invalid port in " + std::string(text));
  return endpoint;
}

}  // namespace tovu::loadgen
