#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovu::redis {

// Where a Redis server is and how to log in to it.
struct Endpoint {
  std::string host = "127.0.0.1";
  uint16_t port = 6379;
  std::string username;  // empty: the default user
  std::string password;  // empty: no AUTH
  int database = 0;

  // "host:port/db", for logs: never the credentials.
  std::string describe() const;
};

// Reads "redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]" (the user name and password
// percent-encoded). Throws std::invalid_argument saying what is wrong.
Endpoint parse_url(std::string_view url);

}  // namespace tovu::redis
