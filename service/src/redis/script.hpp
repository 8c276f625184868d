#pragma once

#include <string>

namespace tovu::redis {

// A Lua script run on the server, sent by its SHA-1 and in full only when the server does not
// know it yet (after a restart).
class Script {
 public:
  explicit Script(std::string text);

  const std::string& text() const { return text_; }
  const std::string& sha1() const { return sha1_; }

 private:
  std::string text_;
  std::string sha1_;
};

}  // namespace tovu::redis
