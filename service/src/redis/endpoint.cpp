#include "redis/endpoint.hpp"

#include <charconv>
#include <stdexcept>

#include "http/message.hpp"

namespace tovu::redis {

namespace {

// The whole text must be a number. "12x" fails the end check, "" fails the empty check, and a port
// of 70000 fails from_chars's range check for uint16_t.
template <typename Number>
Number number_in_url(std::string_view text, std::string_view what) {
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw std::invalid_argument("the Redis URL's " + std::string(what) + " is not a number");
  return value;
}

}  // namespace

std::string Endpoint::describe() const {
  // A host containing a colon is an IPv6 address and is bracketed, so the port stays readable: ::1
  // gives [::1]:6379/0.
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/" +
         std::to_string(database);
}

Endpoint parse_url(std::string_view url) {
  constexpr std::string_view kScheme = "redis://";
  if (!url.starts_with(kScheme))
    throw std::invalid_argument("the Redis URL starts with redis://");
  std::string_view rest = url.substr(kScheme.size());
  Endpoint endpoint;

  const size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    const std::string_view path = rest.substr(slash + 1);
    if (!path.empty())
      endpoint.database = number_in_url<int>(path, "database");
  }
  // rfind takes the last @, so the host is whatever follows it.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view credentials = authority.substr(0, at);
    authority = authority.substr(at + 1);
    const size_t colon = credentials.find(':');
    // Credentials without a colon are refused. ":pw@" gives an empty user name, which means the
    // default user.
    if (colon == std::string_view::npos)
      throw std::invalid_argument("the Redis URL gives a password as :PASSWORD@");
    endpoint.username = http::percent_decode(credentials.substr(0, colon));
    endpoint.password = http::percent_decode(credentials.substr(colon + 1));
  }
  std::string_view port;
  // "[::1]:6380" gives host ::1 and port 6380; the brackets are dropped from the host.
  if (authority.starts_with("[")) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos)
      throw std::invalid_argument("the Redis URL's IPv6 address lacks its ]");
    endpoint.host = std::string(authority.substr(1, close - 1));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(":"))
      throw std::invalid_argument("the Redis URL has text after its IPv6 address");
    if (!after.empty())
      port = after.substr(1);
  } else {
    const size_t colon = authority.find(':');
    endpoint.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos)
      port = authority.substr(colon + 1);
  }
  if (endpoint.host.empty())
    throw std::invalid_argument("the Redis URL names no host");
  if (!port.empty())
    endpoint.port = number_in_url<uint16_t>(port, "port");
  // Only a written ":0" reaches this check, since an absent or empty port keeps 6379.
  if (endpoint.port == 0)
    throw std::invalid_argument("the Redis URL's port is 0");
  return endpoint;
}

}  // namespace tovu::redis
