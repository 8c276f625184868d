#pragma once

#include <filesystem>
#include <string_view>

namespace tovu::plugins {

// How a copy of the application takes an update.
enum class InstallKind {
  executable,  // the user's own copy: the updater replaces the executable in place
  package,     // a system package: the new Debian package goes to the desktop's installer
};

// The name the update endpoint is told (header X-Tovu-Install-Kind): "executable" or "deb".
std::string_view install_kind_name(InstallKind kind);

// The updater replaces only a copy the user owns: its directory belongs to the running user and is
// writable for them, and it lies outside the package manager's tree (`/usr` less `/usr/local`), so
// that even root never writes over a packaged /usr/bin/tovu.
InstallKind detect_install_kind(const std::filesystem::path& executable,
                                const std::filesystem::path& managed_tree = "/usr");

}  // namespace tovu::plugins
