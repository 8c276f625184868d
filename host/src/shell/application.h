#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/asset_map.h"
#include "shell/bridge_dispatcher.h"
#include "shell/command_table.h"
#include "shell/gobject_ptr.h"
#include "shell/handles.h"
#include "shell/main_window.h"
#include "shell/page_bridge.h"
#include "shell/permission_table.h"
#include "shell/plugin_registry.h"
#include "shell/window_settings.h"

namespace tovu::shell {

struct WindowEvent {
  enum class Kind { close_requested };
  Kind kind = Kind::close_requested;
  bool close_prevented = false;
  void prevent_close() { close_prevented = true; }
};
using WindowEventHandler = std::function<void(Window&, WindowEvent&)>;

// Reopen: the user activated the already running application (a second launch, the launcher).
struct RunEvent {
  enum class Kind { reopen };
  Kind kind = Kind::reopen;
  bool has_visible_windows = false;
};
using RunEventHandler = std::function<void(AppHandle&, const RunEvent&)>;

// The desktop asked the application to open `uris` (command-line arguments of this launch or of a
// second launch handed over to this one); `at_launch` when they started the application.
using OpenHandler =
    std::function<void(AppHandle&, const std::vector<std::string>& uris, bool at_launch)>;

// Runs once, on the main thread, right after the main window was created. False is fatal.
using SetupHook = std::function<bool(AppHandle&)>;

// The part of the configuration record the shell consumes.
struct ShellConfig {
  std::string app_id;        // reverse-domain identifier: D-Bus name and data directory name
  std::string product_name;  // told to automation sessions as the browser name
  std::string version;
  std::vector<WindowSettings> windows;  // the first entry is the main window
  const AssetMap* assets = nullptr;
  Capability capability;  // what the windows' pages may call beyond the host's own commands
  std::map<std::string, Json, std::less<>> plugin_config;  // settings by plugin name
};

struct RuntimeOptions {
  // WebDriver may drive the window. An automated application is non-unique (a WebDriver session
  // never lands in another running window) unless `instance_id` is given.
  bool automation = false;
  // The instance's D-Bus name instead of the application identifier (tests only: an automated
  // host then stays single-instance, on a name no other run uses). Empty: the identifier.
  std::string instance_id;
};

class App;

// Collects the host's handlers; build() turns them and the configuration into an application.
class AppBuilder {
 public:
  // The host's own commands, served by name; any other plain name is an unknown command.
  AppBuilder& invoke_handler(CommandTable commands);
  // Plugins, in registration order.
  AppBuilder& plugin(Plugin plugin);
  // Opens a link the user followed out of the host's pages.
  AppBuilder& on_external_link(std::function<void(const std::string&)> open);
  AppBuilder& on_window_event(WindowEventHandler handler);
  // The main window's saved geometry and the page's own notifications.
  AppBuilder& window_services(WindowServices services);
  AppBuilder& on_open(OpenHandler handler);
  AppBuilder& setup(SetupHook hook);
  // Source of a script run at document start in the top frame of the host's own pages only.
  AppBuilder& page_script(std::string source);
  // Throws std::runtime_error when the configuration cannot make an application.
  std::unique_ptr<App> build(ShellConfig config, RuntimeOptions options);

 private:
  friend class App;
  CommandTable commands_;
  std::vector<Plugin> plugins_;
  std::function<void(const std::string&)> open_external_;
  WindowEventHandler window_event_handler_;
  WindowServices window_services_;
  OpenHandler open_handler_;
  SetupHook setup_hook_;
  std::vector<std::string> page_scripts_;
};

class App final : public AppHandle {
 public:
  App(AppBuilder builder, ShellConfig config, RuntimeOptions options);
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the event loop until the application quits; returns the process exit status.
  // `args` are the program name followed by the arguments GApplication should see (URIs).
  int run(const std::vector<std::string>& args, RunEventHandler on_run_event);

  Window* window(std::string_view label) override;
  void emit(std::string_view event, const Json& payload) override;
  void post(std::function<void()> task) override;
  void quit() override;

 private:
  static void on_startup(GApplication* application, gpointer self);
  static void on_activate(GApplication* application, gpointer self);
  static void on_open(GApplication* application, GFile** files, gint n_files, const gchar* hint,
                      gpointer self);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession* session,
                                                      gpointer self);

  void create_web_context();
  // Creates the main window on first use and runs the setup hook; true when it was created now.
  bool ensure_main_window();
  void handle_close_request(MainWindow& window, bool& cancelled);

  AppBuilder builder_;
  ShellConfig config_;
  RuntimeOptions options_;
  RunEventHandler run_event_handler_;
  GObjectPtr<GtkApplication> application_;
  GObjectPtr<WebKitWebContext> context_;
  PluginRegistry plugins_;
  std::unique_ptr<BridgeDispatcher> dispatcher_;
  std::unique_ptr<MainWindow> main_window_;
  std::unique_ptr<PageBridge> page_bridge_;
  std::vector<guint> signal_sources_;  // SIGTERM and SIGINT, removed with the application
};

}  // namespace tovu::shell
