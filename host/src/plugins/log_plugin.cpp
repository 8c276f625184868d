/*
 * Exposes the page's log command: it validates the level name and the message, then forwards
 * records to the host's log sink.
 */
#include "plugins/log_plugin.h"

#include <array>
#include <optional>
#include <utility>

namespace tovu::plugins {
namespace {

using shell::BridgeReply;
using shell::Json;

// Names must match exactly in lower case; "Info" or an empty name gives nothing.
std::optional<LogLevel> level_named(std::string_view name) {
  constexpr std::array<std::pair<std::string_view, LogLevel>, 5> kLevels{{
      {"trace", LogLevel::trace},
      {"debug", LogLevel::debug},
      {"info", LogLevel::info},
      {"warn", LogLevel::warn},
      {"error", LogLevel::error},
  }};
  for (const auto& [text, level] : kLevels) {
    if (text == name) {
      return level;
    }
  }
  return std::nullopt;
}

}  // namespace

shell::Plugin log_plugin(LogSink sink) {
  shell::Plugin plugin{.name = "log"};
  plugin.operations["log"] = [sink = std::move(sink)](const Json& args, shell::CallContext&,
                                                      shell::ReplyFn reply) {
    const auto level = args.find("level");
    const auto parsed = level != args.end() && level->is_string()
                            ? level_named(level->get_ref<const std::string&>())
                            : std::nullopt;
    // The level is checked before the message, so a call missing both reports the level.
    if (!parsed) {
      reply(BridgeReply::failure(
          "invalid args `level` for command `log:log`: expected one of trace, debug, info, warn, "
          "error"));
      return;
    }
    const auto message = args.find("message");
    if (message == args.end() || !message->is_string()) {
      reply(
          BridgeReply::failure("invalid args `message` for command `log:log`: expected a string"));
      return;
    }
    // A trace or debug record, or any record when no sink is set, is still answered with success,
    // so the page sees no error.
    if (*parsed >= LogLevel::info && sink) {
      sink(*parsed, kPageLogTarget, message->get_ref<const std::string&>());
    }
    reply(BridgeReply::success(nullptr));
  };
  return plugin;
}

}  // namespace tovu::plugins
