#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "auth/rate_limiter.hpp"

namespace tovu::auth {

// Guards password checks against guessing without letting a stranger lock the owner out.
// Failures are counted per (account, source) and per source, and past their limits that source
// is refused (429). Failures are also counted per account from every source; that count never
// refuses, it only holds each answer about the account for longer, which slows guessing spread
// over many sources while the owner, from a source of their own, still gets in.
class PasswordGuard {
 public:
  explicit PasswordGuard(RateLimiter& limiter) : limiter_(limiter) {}

  // `scope` keeps separate counts for separate doors ("sign-in", "staff"). Throws HttpError 429
  // when the source is over a limit; otherwise answers how long to hold the answer.
  std::chrono::milliseconds check(std::string_view scope, std::string_view account,
                                  std::string_view source);
  void failed(std::string_view scope, std::string_view account, std::string_view source);
  // The right password clears this source's failures for the account.
  void succeeded(std::string_view scope, std::string_view account, std::string_view source);

 private:
  RateLimiter& limiter_;
};

}  // namespace tovu::auth
