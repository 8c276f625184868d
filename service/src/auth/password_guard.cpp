/*
 * Builds three rate-limiter keys from the scope, the account and the source, and reads or bumps
 * them around a password check. check must run before the password is compared: it throws 429 when
 * the source's own counts are over their limits, and otherwise turns the account's count into a
 * delay. failed bumps all three counts, and succeeded clears only the pair.
 */
#include "auth/password_guard.hpp"

#include <algorithm>

#include "http/http_error.hpp"

namespace tovu::auth {

namespace {

using namespace std::chrono_literals;

constexpr auto kWindow = std::chrono::seconds(15min);
constexpr size_t kFailuresPerAccountAndSource = 10;
constexpr size_t kFailuresPerSource = 30;
// Failures on one account, from anywhere, before its answers slow down: one second more for each
// further failure, up to kLongestHold.
constexpr size_t kAccountFailuresBeforeHold = 10;
constexpr auto kLongestHold = std::chrono::milliseconds(10s);

std::string key(std::string_view scope, std::string_view what, std::string_view account,
                std::string_view source) {
  std::string text;
  text.reserve(scope.size() + what.size() + account.size() + source.size() + 3);
  // Keys take the form scope:what:account\nsource, with an empty account for the per-source count
  // and an empty source for the per-account count.
  text.append(scope).append(":").append(what).append(":").append(account).append("\n").append(
      source);
  return text;
}

}  // namespace

std::chrono::milliseconds PasswordGuard::check(std::string_view scope, std::string_view account,
                                               std::string_view source) {
  if (limiter_.count(key(scope, "source", "", source), kWindow) >= kFailuresPerSource ||
      limiter_.count(key(scope, "pair", account, source), kWindow) >= kFailuresPerAccountAndSource)
    throw http::HttpError(429, "Muitas tentativas. Aguarde um pouco e tente novamente.");
  const size_t account_failures = limiter_.count(key(scope, "account", account, ""), kWindow);
  if (account_failures < kAccountFailuresBeforeHold)
    return std::chrono::milliseconds(0);
  // Ten failures give a hold of 1 s and twelve give 3 s. From nineteen on, the hold stays at 10 s.
  const auto hold = std::chrono::seconds(account_failures - kAccountFailuresBeforeHold + 1);
  return std::min<std::chrono::milliseconds>(hold, kLongestHold);
}

void PasswordGuard::failed(std::string_view scope, std::string_view account,
                           std::string_view source) {
  limiter_.add(key(scope, "source", "", source), kWindow);
  limiter_.add(key(scope, "pair", account, source), kWindow);
  limiter_.add(key(scope, "account", account, ""), kWindow);
}

void PasswordGuard::succeeded(std::string_view scope, std::string_view account,
                              std::string_view source) {
  // The per-source and per-account counts stay, so a success does not wipe failures spread over
  // other accounts or sources.
  limiter_.reset(key(scope, "pair", account, source));
}

}  // namespace tovu::auth
