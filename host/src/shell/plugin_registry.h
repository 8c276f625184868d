#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_table.h"
#include "shell/json.h"

namespace tovu::shell {

// The answer to one bridge call: a JSON value, or an error text the page's promise rejects with.
struct BridgeReply {
  bool ok = true;
  Json value;
  std::string error;

  static BridgeReply success(Json value) { return {true, std::move(value), {}}; }
  static BridgeReply failure(std::string error) { return {false, nullptr, std::move(error)}; }
};

// Called exactly once per call, possibly later (operations may finish asynchronously).
using ReplyFn = std::function<void(BridgeReply)>;

using OperationFn = std::function<void(const Json& args, CallContext& context, ReplyFn reply)>;

// A set of operations the page reaches as "<name>:<operation>", with its settings.
struct Plugin {
  std::string name;
  Json config = Json::object();
  std::map<std::string, OperationFn, std::less<>> operations = {};
};

// Plugins in their registration order.
class PluginRegistry {
 public:
  void add(Plugin plugin);
  const Plugin* find(std::string_view name) const;
  // The operation named "plugin:operation", or null.
  const OperationFn* find_operation(std::string_view qualified_name) const;
  const std::vector<Plugin>& plugins() const { return plugins_; }

 private:
  std::vector<Plugin> plugins_;
};

}  // namespace tovu::shell
