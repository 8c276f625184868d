#pragma once

#include <filesystem>
#include <string>

namespace tovu::realtime {

// The application secret kept in `file`: read when it exists, else made from 32 random bytes
// (64 hex digits) and written with owner-only permissions. Throws std::runtime_error when the
// file cannot be read or written or holds something else.
std::string load_or_create_secret(const std::filesystem::path& file);

}  // namespace tovu::realtime
