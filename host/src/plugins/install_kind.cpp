#include "plugins/install_kind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <system_error>

namespace tovu::plugins {
namespace {

namespace fs = std::filesystem;

// The Debian package that ships the desktop application.
constexpr std::string_view kPackageName = "tovu";

fs::path canonical_or_same(const fs::path& path) {
  std::error_code error;
  auto resolved = fs::weakly_canonical(path, error);
  return error ? path : resolved;
}

bool listed_by_package_manager(const fs::path& executable, const fs::path& dpkg_info) {
  std::ifstream list(dpkg_info / (std::string(kPackageName) + ".list"));
  const auto wanted = canonical_or_same(executable);
  for (std::string line; std::getline(list, line);) {
    // Paths in the list may go through the /bin → /usr/bin link; compare where they lead.
    if (fs::path(line).filename() == wanted.filename() && canonical_or_same(line) == wanted) {
      return true;
    }
  }
  return false;
}

bool owned_and_writable(const fs::path& directory) {
  struct stat info {};
  return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && ::faccessat(AT_FDCWD, directory.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

std::string_view install_kind_name(InstallKind kind) {
  return kind == InstallKind::executable ? "executable" : "deb";
}

InstallKind detect_install_kind(const fs::path& executable, const fs::path& dpkg_info) {
  if (executable.empty() || !owned_and_writable(executable.parent_path()) ||
      listed_by_package_manager(executable, dpkg_info)) {
    return InstallKind::package;
  }
  return InstallKind::executable;
}

}  // namespace tovu::plugins
