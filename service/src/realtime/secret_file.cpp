#include "realtime/secret_file.hpp"

#include <fcntl.h>
#include <openssl/rand.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tovu::realtime {

namespace {

constexpr size_t kSecretBytes = 32;

bool is_hex_secret(const std::string& text) {
  return text.size() >= 2 * kSecretBytes && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string read_secret(const std::filesystem::path& file) {
  // A secret readable by others is narrowed to its owner before use.
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::perm_options::replace);
  std::ifstream in(file);
  std::string secret;
  std::getline(in, secret);
  if (!in && !in.eof())
    throw std::runtime_error("cannot read " + file.string());
  if (!is_hex_secret(secret))
    throw std::runtime_error(file.string() + " does not hold a realtime secret");
  return secret;
}

std::string random_hex_secret() {
  std::array<unsigned char, kSecretBytes> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw std::runtime_error("no random bytes for the realtime secret");
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

}  // namespace

std::string load_or_create_secret(const std::filesystem::path& file) {
  if (std::filesystem::exists(file))
    return read_secret(file);
  // Written whole under a private name, then linked into place: instances starting together on a
  // shared data directory all end up with the one secret that got there first, and none of them
  // ever reads a half-written file.
  const std::string secret = random_hex_secret();
  const auto draft =
      file.string() + ".draft-" + std::to_string(::getpid()) + "-" + secret.substr(0, 8);
  const int fd = ::open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::runtime_error("cannot create " + draft + ": " + std::strerror(errno));
  const std::string line = secret + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                       ::fsync(fd) == 0;
  ::close(fd);
  const int linked = written ? ::link(draft.c_str(), file.c_str()) : -1;
  const int link_error = errno;
  std::filesystem::remove(draft);
  if (!written)
    throw std::runtime_error("cannot write " + draft);
  if (linked != 0) {
    if (link_error == EEXIST)
      return read_secret(file);
    throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(link_error));
  }
  return secret;
}

}  // namespace tovu::realtime
