/*
 * Writes a sequence number and publish time into an escaped event payload, and reads them back
 * from any message text. It finds each escaped key and parses the digits right after it, so a
 * delivered message is never parsed as JSON.
 */
#include "event_payload.hpp"

#include <charconv>

namespace tovu::loadgen {

namespace {

template <typename Number>
std::optional<Number> number_after(std::string_view text, std::string_view key) {
  const size_t at = text.find(key);
  if (at == std::string_view::npos)
    return std::nullopt;
  const char* begin = text.data() + at + key.size();
  Number value{};
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  // Nothing when the key is absent or no digits follow it, for example when the text ends right
  // after the key.
  if (error != std::errc() || end == begin)
    return std::nullopt;
  return value;
}

}  // namespace

std::string quoted_payload(const EventStamp& stamp) {
  return R"("{\"s\":)" + std::to_string(stamp.seq) + R"(,\"t\":)" +
         std::to_string(stamp.published_ns) + R"(}")";
}

std::optional<EventStamp> read_stamp(std::string_view message) {
  // The keys include the backslash-escaped quotes, matching the data member that quoted_payload
  // writes as a JSON string inside the message.
  auto seq = number_after<uint64_t>(message, R"(\"s\":)");
  if (!seq)
    return std::nullopt;
  auto published = number_after<int64_t>(message, R"(\"t\":)");
  if (!published)
    return std::nullopt;
  return EventStamp{*seq, *published};
}

}  // namespace tovu::loadgen
