#pragma once

#include <memory>

#include "plugins/kv_store.h"
#include "shell/plugin_registry.h"

namespace tovu::plugins {

// `store:*`: the page's named JSON stores in `stores`' directory. Every operation takes `path`
// (a plain file name) and loads that store first when needed; `store:load` also takes
// `autoSave` (default true). A refused name or an unreadable file rejects the call.
shell::Plugin store_plugin(std::shared_ptr<KvStores> stores);

}  // namespace tovu::plugins
