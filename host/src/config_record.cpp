/*
 * Assembles and checks the host's fixed configuration: identity, main window, plugin settings, the
 * main window's granted operations and the embedded assets. build_config_record() fills a
 * ConfigRecord from the helpers below. It throws std::runtime_error when the update key does not
 * decode to a minisign Ed25519 key or the assets lack /index.html. Environment variables can
 * replace the update key and endpoint, and a test variable forces the failure path before anything
 * is built. shell_config() copies the record into the form the shell takes.
 */
#include "config_record.h"

#include "granted_operations.h"
#include "plugins/host_plugins.h"
#include "plugins/minisign_verifier.h"

#include <glib.h>

#include <cstdlib>
#include <stdexcept>

namespace tovu {
namespace {

#ifndef TOVU_UPDATE_PUBKEY
#error "TOVU_UPDATE_PUBKEY must be defined by the build (host/update-public-key)"
#endif
#ifndef TOVU_UPDATE_HOST
#error "TOVU_UPDATE_HOST must be defined by the build"
#endif

constexpr std::string_view kVersion = kAppVersion;

constexpr const char* kUpdateEndpointEnv = "TOVU_UPDATE_ENDPOINT";
constexpr const char* kUpdatePubkeyEnv = "TOVU_UPDATE_PUBKEY";

// Test hook: lets the start-up test force the failure path of the record's construction.
constexpr const char* kForceFailureEnv = "TOVU_TEST_FAIL_CONFIG_RECORD";

Identity identity() {
  return {
      .product_name = "Tovu",
      .version = kVersion,
      .identifier = kAppId,
      .executable_name = "tovu",
      .display_name = "Tovu",
      .microphone_usage = "Tovu needs access to your microphone to record audio messages in chat.",
      .url_type = {"Tovu Desktop App", "tovu"},
      .icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                "icons/icon.ico"},
  };
}

shell::WindowSettings main_window() {
  shell::WindowSettings w;
  w.label = kMainWindowLabel;
  w.page = "index.html";
  w.title = "TOVU";
  w.width = 1080;
  w.height = 720;
  w.title_hidden = true;
  w.background = {90, 24, 128, 255};  // #5A1880 until the client sets its own colour
  w.file_drop_handling = false;
  return w;
}

// The update key is the Base64 of the minisign public-key file: "untrusted comment: ...", then the
// Base64 of "Ed" + key id + key. The comment's length varies with the key id, so the content is
// checked, not the size.
void check_update_pubkey(const std::string& pubkey) {
  gsize length = 0;
  // g_base64_decode takes no error argument, so malformed Base64 shows up only as decoded text
  // that fails the checks below.
  guchar* raw = g_base64_decode(pubkey.c_str(), &length);
  const std::string text(reinterpret_cast<const char*>(raw), length);
  g_free(raw);
  if (!text.starts_with("untrusted comment:")) {
    throw std::runtime_error("the update public key is not the Base64 of a minisign public key");
  }
  // The whole decoded text, comment line included, goes to the parser, which must accept it as an
  // Ed25519 key.
  if (!plugins::parse_minisign_public_key(text)) {
    throw std::runtime_error("the update public key is not an Ed25519 minisign key");
  }
}

void check_assets(const shell::AssetMap& assets) {
  // find answers a pointer, null when the path is absent.
  if (assets.find("/index.html") == nullptr) {
    throw std::runtime_error("the embedded client has no /index.html");
  }
}

}  // namespace

std::string update_endpoint(std::string_view service_url) {
  // A set, non-empty variable replaces the whole template; an empty one counts as unset.
  if (const char* endpoint = std::getenv(kUpdateEndpointEnv); endpoint != nullptr && *endpoint) {
    return endpoint;
  }
  // The {{target}}, {{arch}} and {{current_version}} placeholders stay literal in the returned
  // string.
  return std::string(service_url) + "/api/desktop/updates/{{target}}-{{arch}}/{{current_version}}";
}

std::string update_pubkey() {
  std::string pubkey = TOVU_UPDATE_PUBKEY;
  if (const char* configured = std::getenv(kUpdatePubkeyEnv);
      configured != nullptr && *configured) {
    pubkey = configured;
    // Trailing whitespace, such as a newline left by reading the key from a file, is trimmed from
    // a configured key only, not from the built-in one.
    while (!pubkey.empty() && g_ascii_isspace(pubkey.back())) {
      pubkey.pop_back();
    }
  }
  // Both the built-in and the configured key are checked, so a bad built-in key also throws.
  check_update_pubkey(pubkey);
  return pubkey;
}

shell::ShellConfig ConfigRecord::shell_config() const {
  shell::ShellConfig config;
  config.app_id = std::string(identity.identifier);
  config.product_name = std::string(identity.product_name);
  config.version = std::string(identity.version);
  config.windows = windows;
  config.assets = assets;
  config.capability = capability;
  config.plugin_config = plugins::plugin_config(plugins);
  return config;
}

ConfigRecord build_config_record() {
  // Checked before any other work, so the forced failure throws before the key or the assets are
  // read.
  if (const char* forced = std::getenv(kForceFailureEnv); forced != nullptr && *forced != '\0') {
    throw std::runtime_error(std::string("forced by ") + kForceFailureEnv);
  }
  // Designated initializers must follow ConfigRecord's member order; the updater endpoint here is
  // built from the compiled-in host, not from update_endpoint().
  ConfigRecord record{
      .identity = identity(),
      .build = {"../dist", "http://localhost:5174/"},
      .windows = {main_window()},
      .plugins =
          {
              .updater =
                  {
                      .endpoints = {std::string("https://") + TOVU_UPDATE_HOST +
                                    "/api/desktop/updates/{{target}}-{{arch}}/"
                                    "{{current_version}}"},
                      .pubkey = update_pubkey(),
                      .windows_install_mode = "passive",
                  },
              .deep_link = {{"tovu"}},
              .log = {.level = "info", .target = "log_dir", .console = false},
              .window_state = {.all_state_flags = true, .excluded_windows = {}},
          },
      .capability =
          {
              .identifier = "main-capability",
              .windows = {std::string(kMainWindowLabel)},
              .local_only = true,
              .operations = granted_operations(),
          },
      .assets = &shell::embedded_asset_map(),
  };
  // The key is checked again in the form the record stores.
  check_update_pubkey(record.plugins.updater.pubkey);
  check_assets(*record.assets);
  return record;
}

}  // namespace tovu
