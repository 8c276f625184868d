#pragma once

#include <string>
#include <vector>

namespace tovu::redis {

// One answer of the server, owned (copied out of hiredis's reply object).
struct Reply {
  enum class Type { nil, integer, text, status, error, array };

  Type type = Type::nil;
  long long integer = 0;
  std::string text;  // strings, statuses and error messages
  std::vector<Reply> elements;

  bool is_error() const { return type == Type::error; }
};

}  // namespace tovu::redis
