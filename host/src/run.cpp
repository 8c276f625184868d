#include "run.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <glib.h>

#include "chat_notifications.h"
#include "config_record.h"
#include "host_commands.h"
#include "launch_options.h"
#include "page_runtime.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/xdg_url_opener.h"
#include "plugins/deep_link.h"
#include "plugins/host_plugins.h"
#include "plugins/kv_store.h"
#include "plugins/log_file.h"
#include "plugins/updater_install.h"
#include "plugins/updater_plugin.h"
#include "plugins/web_notifications.h"
#include "plugins/window_state.h"
#include "presence_responder.h"
#include "shell/application.h"
#include "stack_thread.h"
#include "titlebar_buttons.h"

namespace tovu {
namespace {

constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;
constexpr int kContextFailureStatus = 101;

// Closing any window hides it; the application keeps running until the user quits.
void on_window_event(shell::Window& window, shell::WindowEvent& event) {
  if (event.kind == shell::WindowEvent::Kind::close_requested) {
    event.prevent_close();
    window.hide();
  }
}

// Activating the running application while nothing is visible brings the main window back with
// its page state intact. With a visible window nothing changes.
void on_run_event(shell::AppHandle& app, const shell::RunEvent& event) {
  if (event.kind != shell::RunEvent::Kind::reopen || event.has_visible_windows) {
    return;
  }
  if (shell::Window* main = app.window(kMainWindowLabel)) {
    main->show();
    main->set_focus();
  }
}

constexpr std::uintmax_t kLogFileLimit = 4 * 1024 * 1024;

// Runs once the main window exists: the title-bar buttons, the chat notifications and the
// presence responder. The responder's thread is detached: it serves until the process ends, and
// a second copy of the application simply runs without one.
bool setup(shell::AppHandle& app, TitlebarButtons& titlebar, ChatNotifications& notifications) {
  if (shell::Window* main = app.window(kMainWindowLabel)) {
    titlebar.setup(*main, app);
  }
  notifications.setup(app);
  try {
    start_presence_responder();
  } catch (const std::system_error& e) {
    // Called from the toolkit's C code: nothing may unwind through it.
    std::fprintf(stderr, "tovu: fatal: failed to spawn thread: %s\n", e.what());
    std::abort();
  }
  return true;
}

}  // namespace

int run(int argc, char** argv) {
  // The window's X11 class ("Tovu") follows the program name, which the desktop entry's
  // StartupWMClass names; a launcher under another name must not change it.
  g_set_prgname("tovu");
  LaunchOptions options;
  try {
    options = parse_launch_options(std::vector<std::string>(argv, argv + argc),
                                   std::getenv("TOVU_SERVICE_URL"), std::getenv(kInstanceIdEnv));
  } catch (const LaunchOptionsError& e) {
    std::fprintf(stderr, "tovu: %s\n", e.what());
    return 2;
  }

  // Read before any install replaces the file (the link then names a deleted one). This copy has
  // started, so an executable an update kept aside is no longer needed.
  const auto executable = plugins::running_executable();
  if (!executable.empty()) {
    plugins::remove_previous_executable(executable);
  }
  std::string update_key;
  try {
    update_key = update_pubkey();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovu: %s\n", e.what());
    return 2;
  }

  auto opener = std::make_shared<platform::XdgUrlOpener>();
  const auto open_url = [opener](const std::string& url) { return opener->open(url); };

  // 1. Builder.
  shell::AppBuilder builder;
  builder.page_script(page_runtime_script(options.service_url));
  builder.on_external_link([open_url](const std::string& url) { open_url(url); });
  // 2. The host's commands, over the desktop's features and the two host modules.
  const auto log_file =
      std::make_shared<plugins::LogFile>(plugins::default_log_path(kAppId), kLogFileLimit);
  const LogSink log = [log_file](LogLevel level, std::string_view target,
                                 std::string_view message) {
    log_file->write(level, target, message);
  };
  const platform::Desktop desktop = platform::linux_desktop();
  const auto titlebar = std::make_shared<TitlebarButtons>(desktop.titlebar_controls, log);
  const auto notifications = std::make_shared<ChatNotifications>(desktop.notifier, log);
  builder.invoke_handler(
      host_commands({.desktop = desktop, .titlebar = titlebar, .notifications = notifications}));
  // 3. The plugins, in their order; their settings come with the record at step 7.
  const auto deep_links = std::make_shared<plugins::DeepLinks>(std::vector<std::string>{"tovu"});
  plugins::PluginServices services{
      .open_url = open_url,
      .store_directory = plugins::default_store_directory(kAppId),
      .log = log,
      .updater = {.endpoint = update_endpoint(options.service_url),
                  .pubkey = update_key,
                  .current_version = std::string(kAppVersion),
                  .executable = executable,
                  .install_kind = plugins::detect_install_kind(executable),
                  .package_directory = plugins::default_package_directory(kAppId),
                  // Started, not waited for: the installer may stay open for long.
                  .open_package = open_url},
      .deep_links = deep_links,
  };
  for (auto& plugin : plugins::host_plugins(std::move(services))) {
    builder.plugin(std::move(plugin));
  }
  builder.on_open([deep_links](shell::AppHandle& app, const std::vector<std::string>& uris,
                               bool at_launch) { deep_links->opened(app, uris, at_launch); });
  // 4. Window events and the main window's saved geometry; 5. setup hook.
  builder.on_window_event(&on_window_event);
  builder.window_services(plugins::window_services(
      std::make_shared<plugins::WindowStateFile>(plugins::default_window_state_path(kAppId)),
      [](const std::string& title, const std::string& body) {
        plugins::post_web_notification(title, body);
      },
      [log](const std::string& error) {
        log(LogLevel::warn, "app_lib::window_state", "window state not saved: " + error);
      }));
  builder.setup([titlebar, notifications](shell::AppHandle& app) {
    return setup(app, *titlebar, *notifications);
  });

  // 6. The configuration record, on its own thread with an 8 MiB stack.
  std::optional<ConfigRecord> record;
  try {
    run_on_thread_with_stack(kConfigThreadStack, [&record] { record = build_config_record(); });
  } catch (const ThreadSpawnError& e) {
    std::fprintf(stderr, "tovu: fatal: %s\n", e.what());
    return EXIT_FAILURE;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovu: the generated application context failed during creation: %s\n",
                 e.what());
    return kContextFailureStatus;
  }

  // 7. The application; 8. the event loop.
  try {
    auto app = builder.build(record->shell_config(), {.automation = options.automation,
                                                      .instance_id = options.instance_id});
    return app->run(options.remaining, &on_run_event);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovu: fatal: running the application failed: %s\n", e.what());
    return EXIT_FAILURE;
  }
}

}  // namespace tovu
