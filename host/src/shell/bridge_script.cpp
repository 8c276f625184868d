/*
 * Builds the JavaScript for the page side of the bridge by substituting the launch token and
 * channel name into a fixed template, and the one-line script that hands an event to the page's
 * listeners. The template attaches the token to every posted message and exposes only a frozen
 * host object plus a delivery function the host calls.
 */
#include "shell/bridge_script.h"

#include "shell/json.h"

namespace tovu::shell {
namespace {

// Placeholders: __TOKEN__ (a JSON string) and __CHANNEL__ (a JSON string).
constexpr std::string_view kSource = R"JS((() => {
  'use strict';
  if (window.__TOVU_HOST__) return;
  const token = __TOKEN__;
  const channel = window.webkit.messageHandlers[__CHANNEL__];
  const listeners = new Map();
  const post = (message) => channel.postMessage(Object.assign({ token }, message));

  const host = {
    // Calls a host command ("set_dock_badge") or an operation ("store:get") with named
    // arguments; resolves with its JSON answer, rejects with an Error naming the problem.
    invoke(cmd, args = {}) {
      if (typeof cmd !== 'string') return Promise.reject(new TypeError('command name must be a string'));
      return post({ kind: 'invoke', cmd, args }).catch((error) => {
        throw error instanceof Error ? error : new Error(String(error));
      });
    },
    // Registers `handler({ event, payload })` for a host event; resolves with the function
    // that removes it.
    listen(event, handler) {
      if (typeof event !== 'string' || typeof handler !== 'function') {
        return Promise.reject(new TypeError('listen(event: string, handler: function)'));
      }
      if (!listeners.has(event)) listeners.set(event, new Set());
      const entry = (e) => handler(e);
      listeners.get(event).add(entry);
      return Promise.resolve(() => { listeners.get(event)?.delete(entry); });
    },
    // Tells the host that listeners are in place: events held back until now are delivered.
    ready() {
      return post({ kind: 'ready' }).then(() => undefined);
    },
  };

  const deliver = (event, payload) => {
    for (const entry of [...(listeners.get(event) ?? [])]) {
      try { entry({ event, payload }); } catch (error) { console.error('[HostBridge]', error); }
    }
  };

  Object.defineProperty(window, '__TOVU_HOST__', { value: Object.freeze(host) });
  Object.defineProperty(window, '__TOVU_HOST_DELIVER__', { value: deliver });
})();)JS";

// Only the first occurrence is replaced; each placeholder appears once in kSource, and the
// substituted values are a hex token and the channel name, so neither brings in the other
// placeholder.
void replace(std::string& text, std::string_view placeholder, const std::string& value) {
  const auto at = text.find(placeholder);
  text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string bridge_script(std::string_view token) {
  std::string source(kSource);
  // Dumping as JSON yields a quoted, escaped string literal that is also valid JavaScript.
  replace(source, "__TOKEN__", Json(token).dump());
  replace(source, "__CHANNEL__", Json(kBridgeChannel).dump());
  return source;
}

std::string event_delivery_script(std::string_view event_json, std::string_view payload_json) {
  // Both arguments are spliced in as JavaScript expressions, so they must already be JSON text;
  // the && guard makes the call do nothing in a page where the bridge script never ran.
  return "window.__TOVU_HOST_DELIVER__ && window.__TOVU_HOST_DELIVER__(" + std::string(event_json) +
         ", " + std::string(payload_json) + ");";
}

}  // namespace tovu::shell
