/*
 * Serves the host's embedded pages on its custom scheme. Each request's URI is split into host and
 * raw path, and unknown hosts are refused. The path is then resolved in the asset map, and the
 * decompressed asset is returned as a 200 response with its content type and length.
 * register_app_scheme installs serve with the map as user data and marks the scheme secure and
 * CORS-enabled; page_url builds the URLs that windows open.
 */
#include "shell/scheme_handler.h"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "shell/asset_lookup.h"
#include "shell/gobject_ptr.h"

namespace tovu::shell {
namespace {

void finish_with_error(WebKitURISchemeRequest* request, int code, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The host and the still percent-encoded path of a request URI; the lookup decodes the path once.
struct RequestTarget {
  std::string host;
  std::string path;
};

RequestTarget request_target(const char* uri_text) {
  RequestTarget target;
  // With G_URI_FLAGS_ENCODED the path stays escaped, so resolve_asset receives "/logo%20mark.svg"
  // and decodes it itself; an unparsable URI leaves both fields empty, which serve refuses as an
  // unknown host.
  GUri* uri = g_uri_parse(uri_text, G_URI_FLAGS_ENCODED, nullptr);
  if (uri != nullptr) {
    target.host = g_uri_get_host(uri) != nullptr ? g_uri_get_host(uri) : "";
    target.path = g_uri_get_path(uri);
    g_uri_unref(uri);
  }
  return target;
}

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& assets = *static_cast<const AssetMap*>(user_data);
  const RequestTarget target = request_target(webkit_uri_scheme_request_get_uri(request));
  // Only the host "localhost" is served; any other host, and an unparsable URI, ends here.
  if (target.host != kAppHost) {
    finish_with_error(request, G_IO_ERROR_NOT_FOUND, "unknown host");
    return;
  }
  const std::string& raw_path = target.path;
  const ResolvedAsset asset = resolve_asset(assets, raw_path);
  // resolve_asset falls back to the entry page, so a null entry comes only when the path matches
  // nothing and the map has no "/index.html" either.
  if (asset.entry == nullptr) {
    finish_with_error(request, G_IO_ERROR_NOT_FOUND, "the embedded client has no entry page");
    return;
  }
  auto body = assets.decompress(*asset.entry);
  if (!body) {
    finish_with_error(request, G_IO_ERROR_INVALID_DATA, "corrupt embedded asset");
    return;
  }
  // The length is read before the move below empties *body.
  const auto length = static_cast<gint64>(body->size());
  // The decompressed bytes are handed to GBytes without a copy; GBytes frees them.
  auto owned = std::make_unique<std::string>(std::move(*body));
  const char* data = owned->data();
  const std::size_t size = owned->size();
  // The heap string is the GBytes user data; the free function deletes it when the last reference
  // to the bytes goes, so the buffer lives as long as the stream that reads it.
  GBytes* bytes = g_bytes_new_with_free_func(
      data, size, [](gpointer p) { std::unique_ptr<std::string>(static_cast<std::string*>(p)); },
      owned.release());
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  // The stream holds its own reference to the bytes, so this one can be dropped.
  g_bytes_unref(bytes);

  const std::string content_type(asset.content_type);
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  // fetch() only sees a content type that also comes as a header.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Content-Length", std::to_string(length).c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

std::string page_url(std::string_view page) {
  const std::string root = std::string(kAppOrigin) + "/";
  return page == "index.html" ? root : root + std::string(page);
}

void register_app_scheme(WebKitWebContext* context, const AssetMap& assets) {
  const std::string scheme(kAppScheme);
  // The const_cast is needed only because the callback's user data is non-const; serve reads it
  // back as const, and the null destroy function leaves the map unowned.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &serve,
                                         const_cast<AssetMap*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace tovu::shell
