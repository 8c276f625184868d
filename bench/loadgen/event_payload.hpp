#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovu::loadgen {

// A benchmark event's `data`: {"s":SEQ,"t":PUBLISHED_NS}, carried as a JSON string the way the
// Pusher HTTP API carries event data.
struct EventStamp {
  uint64_t seq = 0;
  int64_t published_ns = 0;
};

// The `data` member of an event in a publish request, quoted and escaped:
// "{\"s\":1,\"t\":2}".
std::string quoted_payload(const EventStamp& stamp);

// The stamp of a delivered Pusher message, or nothing when it carries no benchmark event.
// Reads the escaped payload without parsing the whole message.
std::optional<EventStamp> read_stamp(std::string_view message);

}  // namespace tovu::loadgen
