#pragma once

#include <string>
#include <variant>

#include "shell/command_table.h"
#include "shell/json.h"
#include "shell/permission_table.h"
#include "shell/plugin_registry.h"

namespace tovu::shell {

// One authenticated message from a page.
struct BridgeRequest {
  enum class Kind { invoke, ready };
  Kind kind = Kind::invoke;
  std::string command;  // invoke only
  Json args;            // invoke only
};

// A random secret for this launch, given only to the host's own pages.
std::string make_bridge_token();

// Routes page messages: checks the per-launch token (the web engine does not say which frame
// sent a message, so a frame of another origin is told apart by not knowing it), then sends
// host commands to the command table with their arguments checked and plugin operations through
// the capability to the plugin registry.
class BridgeDispatcher {
 public:
  BridgeDispatcher(std::string token, const CommandTable& commands, const PluginRegistry& plugins,
                   const Capability& capability);

  const std::string& token() const { return token_; }

  // The request, or the error text the caller is refused with.
  std::variant<BridgeRequest, std::string> accept(const Json& message) const;

  // Runs an invoke request and answers through `reply` (once, maybe later).
  void invoke(const BridgeRequest& request, CallContext& context, bool local_content,
              const ReplyFn& reply) const;

 private:
  std::string token_;
  const CommandTable& commands_;
  const PluginRegistry& plugins_;
  const Capability& capability_;
};

}  // namespace tovu::shell
