/*
 * Joins one window's web view to the host's bridge. The constructor registers a script message
 * channel with replies, adds the page-side script, watches load changes and hands the window an
 * emitter. Each incoming message is parsed as JSON and checked by the dispatcher, then refused,
 * treated as the page's ready signal, or invoked with a reply that may come later. Events pass
 * through the event queue, which the ready signal and each committed load drive, and are evaluated
 * in the view only while it shows an own page.
 */
#include "shell/page_bridge.h"

#include <memory>
#include <string>

#include "shell/bridge_script.h"
#include "shell/gobject_ptr.h"
#include "shell/navigation_policy.h"

namespace tovu::shell {
namespace {

// Keeps what a later answer needs: the reply handle and the JavaScript context to build the
// answer's value in. Answers at most once.
class PendingReply {
 public:
  // Takes its own references to the reply and the context, so an answer given after the signal
  // handler has returned still has both.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(static_cast<JSCContext*>(g_object_ref(context))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // A refusal becomes the page's rejected promise; a success is serialised and rebuilt as a
  // JavaScript value in the page's context, so success(nullptr) reaches the page as null.
  void answer(const BridgeReply& result) {
    if (answered_) {
      return;
    }
    answered_ = true;
    if (!result.ok) {
      webkit_script_message_reply_return_error_message(reply_, result.error.c_str());
      return;
    }
    const std::string json = result.value.dump();
    auto value = adopt(jsc_value_new_from_json(context_, json.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool answered_ = false;
};

}  // namespace

PageBridge::PageBridge(MainWindow& window, AppHandle& app, const BridgeDispatcher& dispatcher)
    : window_(window), app_(app), dispatcher_(dispatcher) {
  WebKitUserContentManager* manager = window_.content_manager();
  const std::string signal = "script-message-with-reply-received::" + std::string(kBridgeChannel);
  // The signal detail names the channel, so only messages sent on kBridgeChannel reach on_message.
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(&PageBridge::on_message), this);
  const std::string channel(kBridgeChannel);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, channel.c_str(),
                                                                         nullptr);
  // The dispatcher's token is built into the page-side script.
  window_.add_own_page_script(bridge_script(dispatcher_.token()));
  g_signal_connect(window_.web_view(), "load-changed", G_CALLBACK(&PageBridge::on_load_changed),
                   this);
  window_.set_emitter(
      [this](std::string_view event, const Json& payload) { emit(event, payload); });
}

PageBridge::~PageBridge() {
  // The emitter is cleared first because its lambda captures this; both signal handlers also carry
  // this as user data and are disconnected next.
  window_.set_emitter(nullptr);
  g_signal_handlers_disconnect_by_data(window_.content_manager(), this);
  g_signal_handlers_disconnect_by_data(window_.web_view(), this);
}

void PageBridge::emit(std::string_view event, const Json& payload) {
  queue_.emit({std::string(event), payload}, [this](const PageEvent& e) { deliver(e); });
}

bool PageBridge::showing_own_page() const {
  const char* uri = webkit_web_view_get_uri(window_.web_view());
  return uri != nullptr && is_own_page(uri);
}

void PageBridge::deliver(const PageEvent& event) {
  if (!showing_own_page()) {
    return;
  }
  // The event name is dumped as a JSON string, so it arrives quoted and escaped just like the
  // payload.
  const std::string script = event_delivery_script(Json(event.name).dump(), event.payload.dump());
  // No cancellable and no callback: the script's result and any error it raises are not observed.
  webkit_web_view_evaluate_javascript(window_.web_view(), script.c_str(), -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

gboolean PageBridge::on_message(WebKitUserContentManager* /*manager*/, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer self) {
  auto* bridge = static_cast<PageBridge*>(self);
  // Shared so that the reply outlives this handler when invoke answers later through the captured
  // lambda.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  const GCharPtr text(jsc_value_to_json(value, 0));
  // Absent or unparsable JSON becomes a discarded value, which is handed to accept like any other
  // message.
  const Json message = text ? Json::parse(text.get(), nullptr, /*allow_exceptions=*/false)
                            : Json(Json::value_t::discarded);
  auto accepted = bridge->dispatcher_.accept(message);
  if (auto* refusal = std::get_if<std::string>(&accepted)) {
    pending->answer(BridgeReply::failure(*refusal));
    return TRUE;
  }
  const auto& request = std::get<BridgeRequest>(accepted);
  // The ready request is answered here: the queue is told the page can receive events and is given
  // deliver to release them.
  if (request.kind == BridgeRequest::Kind::ready) {
    bridge->queue_.page_ready([bridge](const PageEvent& e) { bridge->deliver(e); });
    pending->answer(BridgeReply::success(nullptr));
    return TRUE;
  }
  CallContext context{bridge->app_, bridge->window_};
  // Whether the view currently shows an own page is read at call time and passed along with the
  // request.
  bridge->dispatcher_.invoke(request, context, bridge->showing_own_page(),
                             [pending](BridgeReply result) { pending->answer(result); });
  // TRUE in every branch tells WebKit the reply is handled here, now or later.
  return TRUE;
}

void PageBridge::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) {
  // A committed load means a new document replaced the page, so the queue is told the page is gone
  // until the new page sends its own ready message.
  if (event == WEBKIT_LOAD_COMMITTED) {
    static_cast<PageBridge*>(self)->queue_.page_gone();
  }
}

}  // namespace tovu::shell
