#pragma once

#include <chrono>
#include <string>

namespace tovu::testing {

// What the service sent back on one bare TCP connection.
struct RawAnswer {
  std::string text;     // every byte received
  bool closed = false;  // the service closed the connection

  // The status of the first final (not 1xx) answer, or 0 when there is none.
  long status() const;
  // How many answers (interim ones included) the text holds.
  size_t answer_count() const;
  // The body of the first final answer: what follows its header.
  std::string body() const;
};

// A bare TCP connection to the service, for requests that no HTTP library would send and for
// holding connections open.
class RawConnection {
 public:
  explicit RawConnection(const std::string& base_url);  // "http://127.0.0.1:PORT"
  ~RawConnection();
  RawConnection(RawConnection&& other) noexcept;
  RawConnection& operator=(RawConnection&&) = delete;

  // Sends every byte it can; the service may close before taking them all.
  void send(const std::string& bytes);
  // Reads until the service closes the connection or `wait` has passed.
  RawAnswer read_until_closed(std::chrono::seconds wait = std::chrono::seconds(20));

 private:
  int fd_ = -1;
};

// Sends `request` on a new connection and reads until the service closes it.
RawAnswer raw_exchange(const std::string& base_url, const std::string& request);

}  // namespace tovu::testing
