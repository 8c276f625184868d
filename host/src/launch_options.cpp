/*
 * Turns the process's arguments and two environment values into LaunchOptions: an optional D-Bus
 * instance id, the service URL, the automation flag and the arguments not consumed. The service
 * URL must be an absolute http or https URL with a host and no query or fragment. Trailing slashes
 * are trimmed, and bad input throws LaunchOptionsError.
 */
#include "launch_options.h"

#include <gio/gio.h>

namespace tovu {
namespace {

constexpr std::string_view kServiceUrlFlag = "--service-url";
constexpr std::string_view kAutomationFlag = "--automation";

std::string checked_service_url(std::string url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  // g_uri_parse accepts only absolute URIs, so a successful parse has a scheme. The host must also
  // be present and non-empty.
  const bool valid = uri != nullptr && g_uri_get_host(uri) != nullptr &&
                     *g_uri_get_host(uri) != '\0' &&
                     (std::string_view(g_uri_get_scheme(uri)) == "http" ||
                      std::string_view(g_uri_get_scheme(uri)) == "https") &&
                     g_uri_get_query(uri) == nullptr && g_uri_get_fragment(uri) == nullptr;
  if (uri != nullptr) {
    g_uri_unref(uri);
  }
  if (!valid) {
    throw LaunchOptionsError("the service URL must be an absolute http or https URL, got \"" + url +
                             "\"");
  }
  // The client appends "/api"; a trailing slash would double it.
  while (!url.empty() && url.back() == '/') {
    // Every trailing slash goes: a URL ending in "//" loses both.
    url.pop_back();
  }
  return url;
}

}  // namespace

LaunchOptions parse_launch_options(const std::vector<std::string>& args,
                                   const char* env_service_url, const char* env_instance_id) {
  LaunchOptions options;
  // An empty instance-id variable counts as unset.
  if (env_instance_id != nullptr && *env_instance_id != '\0') {
    if (!g_application_id_is_valid(env_instance_id)) {
      throw LaunchOptionsError(std::string(kInstanceIdEnv) +
                               " must be a D-Bus application id, got \"" + env_instance_id + "\"");
    }
    options.instance_id = env_instance_id;
  }
  // Precedence runs from the built-in default to the environment to the command line, where the
  // last flag given wins.
  std::string service_url = env_service_url != nullptr && *env_service_url != '\0'
                                ? env_service_url
                                : std::string(kDefaultServiceUrl);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The first argument, the program name, is always kept in remaining.
    if (i == 0) {
      options.remaining.push_back(args[i]);
    } else if (arg == kAutomationFlag) {
      options.automation = true;
    } else if (arg == kServiceUrlFlag) {
      // The separate form takes the next argument as the URL, even when it starts with "--".
      if (i + 1 >= args.size()) {
        throw LaunchOptionsError("--service-url needs a URL");
      }
      service_url = args[++i];
    } else if (arg.starts_with(std::string(kServiceUrlFlag) + "=")) {
      service_url = std::string(arg.substr(kServiceUrlFlag.size() + 1));
    } else {
      options.remaining.push_back(args[i]);
    }
  }
  // Only the final URL is checked, once, after every argument is read; "--service-url=" with
  // nothing after it gives an empty URL that fails here.
  options.service_url = checked_service_url(std::move(service_url));
  return options;
}

}  // namespace tovu
