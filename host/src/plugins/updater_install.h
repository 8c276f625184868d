#pragma once

#include <filesystem>
#include <string_view>

namespace tovu::plugins {

// The path beside `executable` where the replaced executable stays until the new one has started.
std::filesystem::path previous_executable(const std::filesystem::path& executable);

// Replaces `executable` with `package` atomically: the new file is written beside it (same
// directory, same mode), flushed to disk, the current one is kept as `<executable>.previous`
// (a hard link), then the new one is renamed over it and the directory is flushed. On failure
// nothing has changed and std::system_error says why.
void install_executable(const std::filesystem::path& executable, std::string_view package);

// Called by a starting executable: the previous one, kept by an install, is no longer needed.
void remove_previous_executable(const std::filesystem::path& executable);

}  // namespace tovu::plugins
