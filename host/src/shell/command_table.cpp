/*
 * Validates host-command arguments against each command's declared rules and keeps the
 * name-to-command table the dispatcher consults; fits, expected and kind_of supply the type test
 * and the wording of the error texts.
 */
#include "shell/command_table.h"

#include <stdexcept>

namespace tovu::shell {
namespace {

bool fits(ArgType type, const Json& value) {
  switch (type) {
    case ArgType::string:
      return value.is_string();
    case ArgType::number:
      return value.is_number();
    case ArgType::boolean:
      return value.is_boolean();
    case ArgType::string_or_null:
      return value.is_string() || value.is_null();
  }
  // Reached only when type holds none of the four listed values.
  return false;
}

std::string_view expected(ArgType type) {
  switch (type) {
    case ArgType::string:
      return "a string";
    case ArgType::number:
      return "a number";
    case ArgType::boolean:
      return "a boolean";
    case ArgType::string_or_null:
      return "a string or null";
  }
  return "a value";
}

std::string_view kind_of(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    // Any other value type of the JSON library is reported as unsupported.
    default:
      return "an unsupported value";
  }
}

}  // namespace

std::optional<std::string> check_arguments(const CommandEntry& entry, const Json& args) {
  if (!args.is_object()) {
    return "invalid args for command `" + entry.name + "`: expected an object of named arguments";
  }
  // Rules are checked in declaration order and the first problem is returned; keys in args without
  // a rule are ignored. For a rule {"label", string} and args {"label": 3}, the text ends
  // "expected a string, got a number".
  for (const ArgumentRule& arg : entry.args) {
    const auto it = args.find(arg.name);
    if (it == args.end()) {
      // string_or_null doubles as the optional type: absent is accepted like null, while every
      // other type is required.
      if (arg.type == ArgType::string_or_null) {
        continue;
      }
      return "invalid args `" + std::string(arg.name) + "` for command `" + entry.name +
             "`: missing required argument, expected " + std::string(expected(arg.type));
    }
    if (!fits(arg.type, *it)) {
      return "invalid args `" + std::string(arg.name) + "` for command `" + entry.name +
             "`: expected " + std::string(expected(arg.type)) + ", got " +
             std::string(kind_of(*it));
    }
  }
  return std::nullopt;
}

void CommandTable::add(CommandEntry entry) {
  // Colons are reserved for plugin operations, which the dispatcher recognises by the ':' in the
  // name.
  if (entry.name.empty() || entry.name.find(':') != std::string::npos) {
    throw std::invalid_argument("a host command name is a plain word: " + entry.name);
  }
  // The name is copied first because entry is moved into the map; a duplicate leaves the first
  // registration in place and throws.
  const std::string name = entry.name;
  if (!commands_.emplace(name, std::move(entry)).second) {
    throw std::invalid_argument("host command registered twice: " + name);
  }
}

const CommandEntry* CommandTable::find(std::string_view name) const {
  const auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

}  // namespace tovu::shell
