#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tovu::plugins {

// True when `bytes` are a Debian binary package (an ar archive opening with "debian-binary").
bool is_debian_package(std::string_view bytes);

// Writes a verified package into `directory` (created owner-only) as `tovu_<version>.deb`, whole
// or not at all, readable by the package installer. Throws std::runtime_error on failure.
std::filesystem::path save_package(const std::filesystem::path& directory, std::string_view version,
                                   std::string_view bytes);

// The command that installs `package` for someone whose desktop has no package installer.
std::string install_command(const std::filesystem::path& package);

}  // namespace tovu::plugins
