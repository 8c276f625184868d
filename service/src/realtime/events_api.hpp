#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "http/router.hpp"
#include "realtime/broker.hpp"

namespace tovu::realtime {

struct EventsApiConfig {
  std::string app_id;
  std::string app_key;
  std::string app_secret;
  std::chrono::seconds max_clock_skew{600};
  size_t max_payload = 10 * 1024;
  size_t max_channels = 100;
  size_t max_batch = 10;
};

// Why a signed request is refused, or nothing when its signature holds: auth_key is ours,
// auth_timestamp is within the allowed skew of `now`, auth_version is 1.0, body_md5 matches the
// body, and auth_signature is the HMAC-SHA256 of "METHOD\nPATH\nsorted query without the
// signature".
std::optional<std::string> check_request_signature(const EventsApiConfig& config,
                                                   std::string_view method, std::string_view path,
                                                   std::string_view query_string,
                                                   std::string_view body,
                                                   std::chrono::system_clock::time_point now);

// The string a request signature covers; the query's keys are lower-cased and sorted, values
// taken as decoded.
std::string request_string_to_sign(std::string_view method, std::string_view path,
                                   std::string_view query_string);

// POST /apps/{app_id}/events and /apps/{app_id}/batch_events, publishing through `broker`.
void register_events_api(http::Router& router, const EventsApiConfig& config, Broker& broker);

}  // namespace tovu::realtime
