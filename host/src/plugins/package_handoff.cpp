/*
 * Checks that downloaded bytes look like a Debian package, stores them under a versioned name, and
 * builds the shell command that installs them.
 */
#include "plugins/package_handoff.h"

#include <glib.h>

#include <system_error>

#include "plugins/kv_store.h"

namespace tovu::plugins {

bool is_debian_package(std::string_view bytes) {
  // An ar archive whose first member header names "debian-binary" (the name field is 16 bytes).
  constexpr std::string_view kMagic = "!<arch>\n";
  constexpr std::string_view kFirstMember = "debian-binary";
  // Only the prefix is compared, so the padding after the name in the 16-byte field is not
  // examined.
  return bytes.starts_with(kMagic) && bytes.substr(kMagic.size()).starts_with(kFirstMember);
}

std::filesystem::path save_package(const std::filesystem::path& directory, std::string_view version,
                                   std::string_view bytes) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) {
    throw std::system_error(error, "cannot create " + directory.string());
  }
  // The directory is reset to owner-only access; an error from this step is ignored.
  std::filesystem::permissions(directory, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, error);
  const auto package = directory / ("tovu_" + std::string(version) + ".deb");
  write_file_atomically(package, bytes, 0644);
  return package;
}

std::string install_command(const std::filesystem::path& package) {
  // The path is quoted for a shell, so /tmp/a b/tovu_1.deb stays one argument; the quoted copy is
  // freed with g_free.
  gchar* quoted = g_shell_quote(package.c_str());
  std::string command = std::string("sudo apt install ") + quoted;
  g_free(quoted);
  return command;
}

}  // namespace tovu::plugins
