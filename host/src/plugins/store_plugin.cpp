/*
 * Builds the `store` plugin, each operation a closure holding a share of one KvStores. Every
 * operation except `load` is made by on_store: it reads `path`, asks `stores->load` for that
 * store, hands the store and the call's arguments to a small lambda, and answers with the Json the
 * lambda returns. A bad argument throws ArgumentError; it and any other std::exception from
 * loading or running become the call's failure reply, so no exception leaves an operation. `load`
 * is written out on its own because it also reads `autoSave`.
 */
#include "plugins/store_plugin.h"

#include <string>
#include <utility>

namespace tovu::plugins {
namespace {

using shell::BridgeReply;
using shell::CallContext;
using shell::Json;
using shell::ReplyFn;

// A missing or mistyped argument, told the way the bridge tells the host commands' ones.
class ArgumentError : public std::runtime_error {
 public:
  // Example: ArgumentError("key", "get", "a string") reads "invalid args `key` for command
  // `store:get`: expected a string".
  ArgumentError(std::string_view name, std::string_view operation, std::string_view expected)
      : std::runtime_error("invalid args `" + std::string(name) + "` for command `store:" +
                           std::string(operation) + "`: expected " + std::string(expected)) {}
};

// Returns a reference into `args`, so it stays valid only as long as that Json does; a missing key
// and a non-string value fail alike.
const std::string& string_arg(const Json& args, std::string_view name, std::string_view op) {
  const auto found = args.find(name);
  if (found == args.end() || !found->is_string()) {
    throw ArgumentError(name, op, "a string");
  }
  return found->get_ref<const std::string&>();
}

using StoreOperation = std::function<Json(KvStore& store, const Json& args, std::string_view op)>;

// Wraps one operation: finds (or loads) the store named by `path`, runs, answers; every
// failure becomes the call's rejection.
shell::OperationFn on_store(std::shared_ptr<KvStores> stores, std::string op, StoreOperation run) {
  // `op` is captured by value so each operation's error messages name its own verb.
  return [stores = std::move(stores), op = std::move(op), run = std::move(run)](
             const Json& args, CallContext&, ReplyFn reply) {
    try {
      // The store is loaded before the lambda checks its own arguments, so a call with a valid
      // `path` but no `key` still loads that store before it is rejected.
      KvStore& store = stores->load(string_arg(args, "path", op));
      reply(BridgeReply::success(run(store, args, op)));
    } catch (const std::exception& e) {
      reply(BridgeReply::failure(e.what()));
    }
  };
}

}  // namespace

shell::Plugin store_plugin(std::shared_ptr<KvStores> stores) {
  shell::Plugin plugin{.name = "store"};
  plugin.operations["load"] = [stores](const Json& args, CallContext&, ReplyFn reply) {
    try {
      std::optional<bool> auto_save;
      // An absent or null `autoSave` falls back to true below; only a present non-boolean value is
      // rejected.
      if (const auto found = args.find("autoSave"); found != args.end() && !found->is_null()) {
        if (!found->is_boolean()) {
          throw ArgumentError("autoSave", "load", "a boolean");
        }
        auto_save = found->get<bool>();
      }
      stores->load(string_arg(args, "path", "load"), auto_save.value_or(true));
      reply(BridgeReply::success(nullptr));
    } catch (const std::exception& e) {
      reply(BridgeReply::failure(e.what()));
    }
  };
  // Captures `plugin` and `stores` by reference and is used only inside this function; on_store
  // copies the shared_ptr, so every operation keeps its own share of the stores.
  const auto add = [&plugin, &stores](std::string op, StoreOperation run) {
    plugin.operations[op] = on_store(stores, op, std::move(run));
  };
  add("get", [](KvStore& s, const Json& a, std::string_view op) {
    return s.get(string_arg(a, "key", op));
  });
  add("set", [](KvStore& s, const Json& a, std::string_view op) {
    const std::string& key = string_arg(a, "key", op);
    const auto value = a.find("value");
    // A missing `value` stores null: {"key":"a"} sets `a` to null rather than failing.
    s.set(key, value == a.end() ? Json(nullptr) : *value);
    return Json(nullptr);
  });
  add("has", [](KvStore& s, const Json& a, std::string_view op) {
    return Json(s.has(string_arg(a, "key", op)));
  });
  add("delete", [](KvStore& s, const Json& a, std::string_view op) {
    return Json(s.erase(string_arg(a, "key", op)));
  });
  // The verbs that take no key ignore their arguments after `path`; their results go back to the
  // page as they come from KvStore.
  add("keys", [](KvStore& s, const Json&, std::string_view) { return s.keys(); });
  add("values", [](KvStore& s, const Json&, std::string_view) { return s.values(); });
  add("entries", [](KvStore& s, const Json&, std::string_view) { return s.entries(); });
  add("length", [](KvStore& s, const Json&, std::string_view) { return Json(s.length()); });
  add("clear", [](KvStore& s, const Json&, std::string_view) {
    s.clear();
    return Json(nullptr);
  });
  add("reset", [](KvStore& s, const Json&, std::string_view) {
    s.reset();
    return Json(nullptr);
  });
  add("reload", [](KvStore& s, const Json&, std::string_view) {
    s.reload();
    return Json(nullptr);
  });
  add("save", [](KvStore& s, const Json&, std::string_view) {
    s.save();
    return Json(nullptr);
  });
  return plugin;
}

}  // namespace tovu::plugins
