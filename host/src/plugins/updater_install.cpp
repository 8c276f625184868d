/*
 * Replaces an executable on disk so that its path always names either the old file or the complete
 * new one. install_executable writes the package into a TempFile in the same directory, so the
 * final rename stays on one filesystem, then copies the old mode and flushes. Next it hard-links
 * the current file as the `.previous` path and renames the temporary file over the executable. If
 * anything throws before keep(), TempFile's destructor removes the temporary file. fail turns
 * errno into std::system_error, and remove_previous_executable later drops the kept link.
 */
#include "plugins/updater_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace tovu::plugins {
namespace {

// Reads errno when it throws, so it must be called right after the failing call; the rename path
// saves and restores errno for this reason.
[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Closes the descriptor and removes the temporary file unless the install took it over.
class TempFile {
 public:
  // mkostemp fills in the trailing XXXXXX of path_ in place, so path() returns the real name;
  // O_CLOEXEC keeps the descriptor from passing across an exec.
  explicit TempFile(std::string pattern) : path_(std::move(pattern)) {
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      fail("cannot create " + path_);
    }
  }
  ~TempFile() {
    close();
    if (!kept_) {
      ::unlink(path_.c_str());
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  void close() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

// Loops because write may take fewer bytes than asked; a write interrupted by a signal (EINTR) is
// retried rather than failing the install.
void write_all(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("cannot write " + path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Makes the rename durable. Best effort: the new executable is already in place, so a failure
// here must not report the install as failed.
void sync_directory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

std::filesystem::path previous_executable(const std::filesystem::path& executable) {
  return executable.string() + ".previous";
}

void install_executable(const std::filesystem::path& executable, std::string_view package) {
  struct stat current {};
  if (::stat(executable.c_str(), &current) != 0) {
    fail("cannot read " + executable.string());
  }
  const auto dir = executable.parent_path();
  // Example: for /home/u/bin/tovu the temporary file is /home/u/bin/.tovu.update-XXXXXX with the
  // X's replaced.
  TempFile next((dir / ("." + executable.filename().string() + ".update-XXXXXX")).string());
  write_all(next.fd(), package, next.path());
  // 07777 copies the permission, setuid, setgid and sticky bits and leaves out the file-type bits
  // of st_mode.
  if (::fchmod(next.fd(), current.st_mode & 07777) != 0) {
    fail("cannot set the mode of " + next.path());
  }
  if (::fsync(next.fd()) != 0) {
    fail("cannot flush " + next.path());
  }
  next.close();

  const auto previous = previous_executable(executable);
  // link refuses an existing target, so a `.previous` left by an earlier install is removed first;
  // its absence (ENOENT) is not an error.
  if (::unlink(previous.c_str()) != 0 && errno != ENOENT) {
    fail("cannot remove " + previous.string());
  }
  if (::link(executable.c_str(), previous.c_str()) != 0) {
    fail("cannot keep the current executable as " + previous.string());
  }
  // On failure the executable itself is untouched; removing the fresh link restores the state
  // before the call, and the destructor removes the temporary file.
  if (::rename(next.path().c_str(), executable.c_str()) != 0) {
    const int saved = errno;
    ::unlink(previous.c_str());
    errno = saved;
    fail("cannot put the new executable in place of " + executable.string());
  }
  // The rename consumed the temporary name, so the destructor must not unlink it.
  next.keep();
  sync_directory(dir);
}

void remove_previous_executable(const std::filesystem::path& executable) {
  ::unlink(previous_executable(executable).c_str());
}

}  // namespace tovu::plugins
