/*
 * Decides whether this copy may replace itself. It checks the executable's directory with stat and
 * effective-ID access rights, and compares resolved paths against the package manager's tree.
 */
#include "plugins/install_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace tovu::plugins {
namespace {

namespace fs = std::filesystem;

fs::path canonical_or_same(const fs::path& path) {
  std::error_code error;
  auto resolved = fs::weakly_canonical(path, error);
  // When resolution fails, the path is compared as given.
  return error ? path : resolved;
}

bool is_within(const fs::path& path, const fs::path& tree) {
  // Compares whole path components: /usr/bin/tovu is within /usr, but /usrx/bin is not, since
  // "usrx" differs from "usr".
  const auto [tree_end, _] = std::mismatch(tree.begin(), tree.end(), path.begin(), path.end());
  return tree_end == tree.end();
}

bool managed_by_package_manager(const fs::path& executable, const fs::path& managed_tree) {
  const auto path = canonical_or_same(executable);
  const auto tree = canonical_or_same(managed_tree);
  return is_within(path, tree) && !is_within(path, tree / "local");
}

bool owned_and_writable(const fs::path& directory) {
  struct stat info {};
  // The directory must be owned by the effective user and writable under the effective IDs
  // (AT_EACCESS).
  return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() &&
         ::faccessat(AT_FDCWD, directory.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

std::string_view install_kind_name(InstallKind kind) {
  return kind == InstallKind::executable ? "executable" : "deb";
}

InstallKind detect_install_kind(const fs::path& executable, const fs::path& managed_tree) {
  if (executable.empty() || !owned_and_writable(executable.parent_path()) ||
      managed_by_package_manager(executable, managed_tree)) {
    return InstallKind::package;
  }
  return InstallKind::executable;
}

}  // namespace tovu::plugins
