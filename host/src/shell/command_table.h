#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/handles.h"
#include "shell/json.h"

namespace tovu::shell {

// The implicit arguments the shell gives every command: the calling window and the application.
struct CallContext {
  AppHandle& app;
  Window& window;
};

enum class ArgType { string, number, boolean, string_or_null };

struct ArgumentRule {
  std::string_view name;
  ArgType type;
};

using CommandFn = std::function<Json(const Json& args, CallContext& context)>;

// One host command: its name, the arguments it requires and what it does. Arguments are checked
// against `args` before `run` is called, so `run` may rely on their presence and types.
struct CommandEntry {
  std::string name;
  std::vector<ArgumentRule> args;
  CommandFn run;
};

// The error text for arguments that do not fit `entry`, naming the argument and the command;
// nothing when they fit. Keys that the command does not declare are ignored. Only
// `string_or_null` arguments may be absent.
std::optional<std::string> check_arguments(const CommandEntry& entry, const Json& args);

// The host's own commands by name. They need no permission entry.
class CommandTable {
 public:
  void add(CommandEntry entry);
  const CommandEntry* find(std::string_view name) const;
  std::size_t size() const { return commands_.size(); }

 private:
  std::map<std::string, CommandEntry, std::less<>> commands_;
};

}  // namespace tovu::shell
