/*
 * Authenticates page messages by the per-launch token and runs them: accept turns a raw message
 * into a request or a refusal text, and invoke routes a request either to a host command with
 * checked arguments or, for names containing ':', through the capability check to a plugin
 * operation. Outcomes, including a synchronously thrown exception, reach the caller as a reply.
 */
#include "shell/bridge_dispatcher.h"

#include <sodium.h>

#include <array>
#include <exception>
#include <stdexcept>

namespace tovu::shell {
namespace {

constexpr std::size_t kTokenBytes = 32;
constexpr const char* kRefused = "refused: the host bridge answers only the host's own pages";

// Lengths are compared first because sodium_memcmp needs equal sizes; its byte comparison takes
// the same time wherever the strings differ.
bool same_token(const std::string& expected, const std::string& given) {
  return expected.size() == given.size() &&
         sodium_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

}  // namespace

std::string make_bridge_token() {
  if (sodium_init() < 0) {
    throw std::runtime_error("libsodium failed to initialise");
  }
  std::array<unsigned char, kTokenBytes> raw{};
  randombytes_buf(raw.data(), raw.size());
  std::array<char, kTokenBytes * 2 + 1> hex{};
  // 32 random bytes become 64 hex characters plus the terminator, hence the 65-byte buffer; the
  // raw bytes are wiped once encoded.
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  sodium_memzero(raw.data(), raw.size());
  return hex.data();
}

BridgeDispatcher::BridgeDispatcher(std::string token, const CommandTable& commands,
                                   const PluginRegistry& plugins, const Capability& capability)
    : token_(std::move(token)), commands_(commands), plugins_(plugins), capability_(capability) {}

std::variant<BridgeRequest, std::string> BridgeDispatcher::accept(const Json& message) const {
  if (!message.is_object()) {
    return std::string(kRefused);
  }
  const auto token = message.find("token");
  if (token == message.end() || !token->is_string() ||
      !same_token(token_, token->get_ref<const std::string&>())) {
    return std::string(kRefused);
  }
  const auto kind = message.find("kind");
  // "ready" needs nothing beyond a valid token; a missing kind or any kind other than "ready" and
  // "invoke" is malformed.
  if (kind != message.end() && *kind == "ready") {
    return BridgeRequest{BridgeRequest::Kind::ready, {}, nullptr};
  }
  if (kind == message.end() || *kind != "invoke") {
    return std::string("malformed bridge message: unknown kind");
  }
  const auto command = message.find("cmd");
  if (command == message.end() || !command->is_string()) {
    return std::string("malformed bridge message: the command name must be a string");
  }
  const auto args = message.find("args");
  // Missing or null args become an empty object; any other value passes through unchanged and
  // invoke rejects it later if it is not an object.
  return BridgeRequest{BridgeRequest::Kind::invoke, command->get<std::string>(),
                       args == message.end() || args->is_null() ? Json::object() : *args};
}

void BridgeDispatcher::invoke(const BridgeRequest& request, CallContext& context,
                              bool local_content, const ReplyFn& reply) const {
  const std::string& name = request.command;
  try {
    if (const CommandEntry* command = commands_.find(name)) {
      if (auto error = check_arguments(*command, request.args)) {
        reply(BridgeReply::failure(std::move(*error)));
        return;
      }
      reply(BridgeReply::success(command->run(request.args, context)));
      return;
    }
    // Names without ':' can only be host commands, since CommandTable::add refuses colons, so one
    // missing from the table is unknown without asking plugins.
    if (name.find(':') == std::string::npos) {
      reply(BridgeReply::failure("unknown command `" + name + "`"));
      return;
    }
    // Permission is checked before the operation lookup, so a window without the grant gets
    // "permission denied" even for a name no plugin provides.
    if (!capability_.grants(context.window.label(), local_content, name)) {
      reply(BridgeReply::failure("permission denied: `" + name + "` is not allowed for window `" +
                                 std::string(context.window.label()) + "`"));
      return;
    }
    const OperationFn* operation = plugins_.find_operation(name);
    if (operation == nullptr) {
      reply(BridgeReply::failure("unknown command `" + name + "`"));
      return;
    }
    if (!request.args.is_object()) {
      reply(BridgeReply::failure("invalid args for command `" + name +
                                 "`: expected an object of named arguments"));
      return;
    }
    (*operation)(request.args, context, reply);
  } catch (const std::exception& e) {
    // Only exceptions thrown before invoke returns are caught; an operation answering later
    // through reply runs outside this try.
    reply(BridgeReply::failure("command `" + name + "` failed: " + e.what()));
  }
}

}  // namespace tovu::shell
