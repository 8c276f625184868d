/*
 * Implements the updater plugin around one shared Updater whose state carries a check forward to a
 * download and then an install. check fetches the filled-in endpoint, parses the answer for this
 * machine's platform key, and keeps the release in offered_ only when it is newer than the current
 * version. download streams offered_->url in chunks, emitting Started, Progress and Finished
 * events, and keeps the bytes in verified_package_ only after the minisign signature (and, for
 * package installs, the Debian check) passes. install then replaces the executable or saves the
 * package for the desktop, and clears both. Every async libsoup callback adopts a heap job holding
 * a shared_ptr to the Updater, so the Updater lives as long as any pending request.
 */
#include "plugins/updater_plugin.h"

#include <libsoup/soup.h>
#include <sys/utsname.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <variant>

#include "plugins/minisign_verifier.h"
#include "plugins/package_handoff.h"
#include "plugins/updater_install.h"
#include "plugins/updater_release.h"
#include "shell/gobject_ptr.h"

namespace tovu::plugins {
namespace {

using shell::adopt;
using shell::AppHandle;
using shell::BridgeReply;
using shell::CallContext;
using shell::GObjectPtr;
using shell::Json;
using shell::ReplyFn;

// Fills {{target}} in the endpoint and begins the platform key.
constexpr std::string_view kTarget = "linux";
constexpr gsize kChunkSize = 256 * 1024;
// 512 MiB, checked against the running total as each chunk arrives.
constexpr std::size_t kPackageLimit = 512u * 1024 * 1024;
constexpr guint kNetworkTimeoutSeconds = 60;

std::string machine_arch() {
  utsname name{};
  // uname gives the kernel's machine name, e.g. "x86_64"; on failure the platform key becomes
  // "linux-unknown".
  return uname(&name) == 0 ? name.machine : "unknown";
}

// Takes ownership of `error` and frees it; a null error yields "unknown error".
std::string error_text(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

// Header names are HTTP tokens; values carry no line breaks (no header injection).
bool valid_header(const std::string& name, const std::string& value) {
  // An HTTP token allows letters, digits and exactly these characters.
  static constexpr std::string_view kTokenExtras = "!#$%&'*+-.^_`|~";
  if (name.empty()) {
    return false;
  }
  for (const unsigned char c : name) {
    if (!g_ascii_isalnum(c) && kTokenExtras.find(static_cast<char>(c)) == std::string_view::npos) {
      return false;
    }
  }
  // The explicit length 3 puts the NUL into the set; a plain literal would end before it.
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

using DoneFn = std::function<void(std::optional<std::string> error)>;

// The key of this install's package under the answer's `platforms`: "linux-x86_64" for an
// executable, "linux-x86_64-deb" for a Debian package.
std::string platform_key(InstallKind kind) {
  // Example: an x86_64 machine with InstallKind::package gives "linux-x86_64-deb".
  std::string key = std::string(kTarget) + "-" + machine_arch();
  return kind == InstallKind::package ? key + "-deb" : key;
}

std::string_view answered_kind(InstallKind kind) {
  return kind == InstallKind::executable ? "executable" : "package";
}

class Updater : public std::enable_shared_from_this<Updater> {
 public:
  // The initializers read config_, not the moved-from `config`; this works because config_ is
  // declared first. An unusable pubkey leaves key_ empty, and that is reported only when a
  // download is asked for.
  explicit Updater(UpdaterConfig config)
      : config_(std::move(config)),
        key_(parse_minisign_public_key(config_.pubkey)),
        platform_(platform_key(config_.install_kind)),
        endpoint_(
            fill_endpoint(config_.endpoint, kTarget, machine_arch(), config_.current_version)),
        session_(adopt(soup_session_new_with_options("timeout", kNetworkTimeoutSeconds,
                                                     "user-agent", "tovu-updater", nullptr))) {}

  void check(const Json& args, ReplyFn reply);
  void download(AppHandle& app, DoneFn done);
  BridgeReply install();

 private:
  BridgeReply hand_package_to_desktop(const std::string& package);

  struct Download;
  static void on_checked(GObject* source, GAsyncResult* result, gpointer data);
  static void on_sent(GObject* source, GAsyncResult* result, gpointer data);
  static void on_read(GObject* source, GAsyncResult* result, gpointer data);
  void read_next(std::unique_ptr<Download> job);
  void finish(std::unique_ptr<Download> job, std::optional<std::string> error);

  UpdaterConfig config_;
  std::optional<MinisignPublicKey> key_;
  std::string platform_;
  std::string endpoint_;
  GObjectPtr<SoupSession> session_;
  // The newer release the last check answered; download fetches from it.
  std::optional<UpdateRelease> offered_;
  std::optional<std::string> verified_package_;  // only ever holds a package that verified
  // Refuses a second download while one runs; finish clears it.
  bool downloading_ = false;
};

struct CheckJob {
  std::shared_ptr<Updater> updater;
  GObjectPtr<SoupMessage> message;
  ReplyFn reply;
};

struct Updater::Download {
  std::shared_ptr<Updater> updater;
  // Held by reference: the AppHandle must outlive the download.
  AppHandle& app;
  DoneFn done;
  UpdateRelease release;
  GObjectPtr<SoupMessage> message;
  GObjectPtr<GInputStream> stream;
  std::string package;
};

void Updater::check(const Json& args, ReplyFn reply) {
  // soup_message_new returns null for a string it cannot parse as a URI.
  GObjectPtr<SoupMessage> message(soup_message_new("GET", endpoint_.c_str()));
  if (!message) {
    reply(
        BridgeReply::failure("update check failed: the endpoint is not a valid URL: " + endpoint_));
    return;
  }
  if (const auto headers = args.find("headers"); headers != args.end() && !headers->is_null()) {
    if (!headers->is_object()) {
      reply(BridgeReply::failure(
          "invalid args `headers` for command `updater:check`: expected an object"));
      return;
    }
    for (const auto& [name, value] : headers->items()) {
      if (!value.is_string() || !valid_header(name, value.get<std::string>())) {
        reply(BridgeReply::failure("invalid args `headers` for command `updater:check`: header `" +
                                   name + "` needs a token name and a one-line text value"));
        return;
      }
      // Replace, not append: a page header with the same name as kInstallKindHeader is overwritten
      // by the host's value set just after.
      soup_message_headers_replace(soup_message_get_request_headers(message.get()), name.c_str(),
                                   value.get_ref<const std::string&>().c_str());
    }
  }
  // Set by the host, not the page: it decides which package the endpoint offers.
  soup_message_headers_replace(soup_message_get_request_headers(message.get()),
                               std::string(kInstallKindHeader).c_str(),
                               std::string(install_kind_name(config_.install_kind)).c_str());
  // job.release() hands ownership to on_checked, which adopts it again; the shared_ptr keeps the
  // Updater alive meanwhile.
  auto job = std::make_unique<CheckJob>(
      CheckJob{shared_from_this(), std::move(message), std::move(reply)});
  SoupMessage* raw = job->message.get();
  soup_session_send_and_read_async(session_.get(), raw, G_PRIORITY_DEFAULT, nullptr,
                                   &Updater::on_checked, job.release());
}

void Updater::on_checked(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CheckJob> job(static_cast<CheckJob*>(data));
  Updater& self = *job->updater;
  GError* error = nullptr;
  GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
  // Frees the body on every return below; a null body is never passed to g_bytes_unref.
  const auto bytes = std::unique_ptr<GBytes, decltype(&g_bytes_unref)>(body, &g_bytes_unref);
  if (body == nullptr) {
    job->reply(BridgeReply::failure("update check failed: " + error_text(error)));
    return;
  }
  const guint status = soup_message_get_status(job->message.get());
  // 204 means no update: offered_ is cleared, so a later download is refused.
  if (status == SOUP_STATUS_NO_CONTENT) {
    self.offered_.reset();
    job->reply(BridgeReply::success(nullptr));
    return;
  }
  if (status < 200 || status > 299) {
    job->reply(BridgeReply::failure("update check failed: the endpoint answered HTTP " +
                                    std::to_string(status)));
    return;
  }
  gsize size = 0;
  const auto* data_bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
  auto parsed = parse_update_answer(std::string_view(data_bytes, size), self.platform_);
  if (auto* why = std::get_if<std::string>(&parsed)) {
    job->reply(BridgeReply::failure("update check failed: " + *why));
    return;
  }
  auto release = std::get<UpdateRelease>(std::move(parsed));
  // An unparsable version (no order) counts as no update, as does an equal or older one, e.g.
  // release 1.2.0 against current 1.3.0.
  const auto order = compare_versions(release.version, self.config_.current_version);
  if (!order || *order <= 0) {
    self.offered_.reset();
    job->reply(BridgeReply::success(nullptr));
    return;
  }
  const auto optional_json = [](const std::optional<std::string>& v) {
    return v ? Json(*v) : Json(nullptr);
  };
  Json answer{{"version", release.version},
              {"currentVersion", self.config_.current_version},
              {"notes", optional_json(release.notes)},
              {"pub_date", optional_json(release.pub_date)},
              {"installKind", answered_kind(self.config_.install_kind)}};
  // A release with the same URL and signature keeps an already verified package, so install can go
  // ahead without downloading again; any change drops it.
  if (!self.offered_ || self.offered_->url != release.url ||
      self.offered_->signature != release.signature) {
    self.verified_package_.reset();
  }
  self.offered_ = std::move(release);
  job->reply(BridgeReply::success(std::move(answer)));
}

void Updater::download(AppHandle& app, DoneFn done) {
  if (!offered_) {
    done("update download failed: no update was offered (call updater:check first)");
    return;
  }
  if (downloading_) {
    done("update download failed: a download is already running");
    return;
  }
  if (!key_) {
    done("signature cannot be checked: the configured public key is not a minisign key");
    return;
  }
  GObjectPtr<SoupMessage> message(soup_message_new("GET", offered_->url.c_str()));
  if (!message) {
    done("update download failed: the package URL is not valid: " + offered_->url);
    return;
  }
  // Set only after every early return, so those returns need not clear it.
  downloading_ = true;
  // Cleared before the download starts, so a failed download leaves nothing to install.
  verified_package_.reset();
  auto job = std::make_unique<Download>(
      Download{shared_from_this(), app, std::move(done), *offered_, std::move(message), {}, {}});
  SoupMessage* raw = job->message.get();
  soup_session_send_async(session_.get(), raw, G_PRIORITY_DEFAULT, nullptr, &Updater::on_sent,
                          job.release());
}

void Updater::on_sent(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Download> job(static_cast<Download*>(data));
  Updater& self = *job->updater;
  GError* error = nullptr;
  job->stream = adopt(soup_session_send_finish(SOUP_SESSION(source), result, &error));
  if (!job->stream) {
    self.finish(std::move(job), "update download failed: " + error_text(error));
    return;
  }
  const guint status = soup_message_get_status(job->message.get());
  if (status < 200 || status > 299) {
    self.finish(std::move(job),
                "update download failed: the server answered HTTP " + std::to_string(status));
    return;
  }
  SoupMessageHeaders* headers = soup_message_get_response_headers(job->message.get());
  Json length = nullptr;
  // A chunked or otherwise unsized response reports contentLength as null.
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
    length = soup_message_headers_get_content_length(headers);
  }
  job->app.emit(kUpdaterDownloadEvent,
                {{"event", "Started"}, {"data", {{"contentLength", length}}}});
  self.read_next(std::move(job));
}

void Updater::read_next(std::unique_ptr<Download> job) {
  GInputStream* stream = job->stream.get();
  g_input_stream_read_bytes_async(stream, kChunkSize, G_PRIORITY_DEFAULT, nullptr,
                                  &Updater::on_read, job.release());
}

void Updater::on_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Download> job(static_cast<Download*>(data));
  Updater& self = *job->updater;
  GError* error = nullptr;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (chunk == nullptr) {
    self.finish(std::move(job), "update download failed: " + error_text(error));
    return;
  }
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  // Tested before appending: with 512 MiB already held, one more byte is refused and nothing is
  // appended.
  const bool too_large = job->package.size() + size > kPackageLimit;
  if (!too_large) {
    job->package.append(bytes, size);
  }
  // The chunk is released on both the too-large path and the normal path.
  g_bytes_unref(chunk);
  if (too_large) {
    self.finish(std::move(job), "update download failed: the package is larger than the limit");
    return;
  }
  // A zero-length read marks the end of the stream.
  if (size == 0) {
    job->app.emit(kUpdaterDownloadEvent, {{"event", "Finished"}});
    // Only a package whose signature verifies is ever kept for installing.
    auto why = verify_minisign(job->package, job->release.signature, *self.key_);
    // verify_minisign gives an error text, or nothing when the signature holds; the Debian check
    // runs only once the signature has passed.
    if (!why && self.config_.install_kind == InstallKind::package &&
        !is_debian_package(job->package)) {
      why = "update download failed: the offered package is not a Debian package";
    }
    if (!why) {
      self.verified_package_ = std::move(job->package);
    }
    self.finish(std::move(job), std::move(why));
    return;
  }
  job->app.emit(kUpdaterDownloadEvent, {{"event", "Progress"}, {"data", {{"chunkLength", size}}}});
  self.read_next(std::move(job));
}

// The flag is cleared before `done` runs, because download_and_install calls install from `done`
// right away.
void Updater::finish(std::unique_ptr<Download> job, std::optional<std::string> error) {
  downloading_ = false;
  job->done(std::move(error));
}

BridgeReply Updater::install() {
  if (!verified_package_) {
    return BridgeReply::failure(
        "update install failed: no verified package (call updater:download first)");
  }
  auto result = BridgeReply::success(nullptr);
  try {
    if (config_.install_kind == InstallKind::package) {
      result = hand_package_to_desktop(*verified_package_);
    } else {
      install_executable(config_.executable, *verified_package_);
    }
  } catch (const std::runtime_error& e) {
    return BridgeReply::failure(std::string("update install failed: ") + e.what());
  }
  verified_package_.reset();
  offered_.reset();
  return result;
}

BridgeReply Updater::hand_package_to_desktop(const std::string& package) {
  const auto path = save_package(config_.package_directory, offered_->version, package);
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (uri == nullptr) {
    return BridgeReply::failure("update install failed: " + error_text(error));
  }
  // False when no open_package callback is configured; the reply still carries the command to
  // install by hand.
  const bool opened = config_.open_package && config_.open_package(uri);
  g_free(uri);
  return BridgeReply::success(
      Json{{"package", path.string()}, {"opened", opened}, {"command", install_command(path)}});
}

void answer(const ReplyFn& reply, const std::optional<std::string>& error) {
  reply(error ? BridgeReply::failure(*error) : BridgeReply::success(nullptr));
}

}  // namespace

std::filesystem::path default_package_directory(std::string_view app_id) {
  // g_get_user_cache_dir resolves $XDG_CACHE_HOME, typically ~/.cache.
  return std::filesystem::path(g_get_user_cache_dir()) / std::string(app_id) / "updates";
}

std::filesystem::path running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  // An empty path when the link cannot be read.
  return error ? std::filesystem::path() : path;
}

shell::Plugin updater_plugin(UpdaterConfig config) {
  // The Updater must be owned by a shared_ptr, because check and download call shared_from_this.
  auto updater = std::make_shared<Updater>(std::move(config));
  shell::Plugin plugin{.name = "updater"};
  plugin.operations["check"] = [updater](const Json& args, CallContext&, ReplyFn reply) {
    updater->check(args, std::move(reply));
  };
  plugin.operations["download"] = [updater](const Json&, CallContext& context, ReplyFn reply) {
    updater->download(context.app,
                      [reply](std::optional<std::string> error) { answer(reply, error); });
  };
  plugin.operations["install"] = [updater](const Json&, CallContext&, ReplyFn reply) {
    reply(updater->install());
  };
  plugin.operations["download_and_install"] = [updater](const Json&, CallContext& context,
                                                        ReplyFn reply) {
    // install runs on the same Updater, and only once the download has succeeded; any download
    // error is answered as it is.
    updater->download(context.app, [updater, reply](std::optional<std::string> error) {
      reply(error ? BridgeReply::failure(*error) : updater->install());
    });
  };
  return plugin;
}

}  // namespace tovu::plugins
