#include "shell/application.h"

#include <glib-unix.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <stdexcept>

#include "shell/core_operations.h"
#include "shell/scheme_handler.h"

namespace tovu::shell {
namespace {

std::string user_dir(const char* base, const std::string& app_id) {
  const GCharPtr path(g_build_filename(base, app_id.c_str(), "webkit", nullptr));
  return path.get();
}

// WebKit's DMA-BUF renderer needs a GPU render node; without one (virtual machines, Xvfb) it
// shows nothing at all. Fall back to WebKit's shared-memory renderer there, unless the user chose.
void choose_renderer() {
  if (g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER") != nullptr) {
    return;
  }
  bool render_node = false;
  if (GDir* dir = g_dir_open("/dev/dri", 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir)) {
      const GCharPtr path(g_build_filename("/dev/dri", name, nullptr));
      if (g_str_has_prefix(name, "renderD") && g_access(path.get(), R_OK | W_OK) == 0) {
        render_node = true;
      }
    }
    g_dir_close(dir);
  }
  if (!render_node) {
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", TRUE);
  }
}

}  // namespace

AppBuilder& AppBuilder::invoke_handler(CommandTable commands) {
  commands_ = std::move(commands);
  return *this;
}

AppBuilder& AppBuilder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::on_external_link(std::function<void(const std::string&)> open) {
  open_external_ = std::move(open);
  return *this;
}

AppBuilder& AppBuilder::on_window_event(WindowEventHandler handler) {
  window_event_handler_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::window_services(WindowServices services) {
  window_services_ = std::move(services);
  return *this;
}

AppBuilder& AppBuilder::on_open(OpenHandler handler) {
  open_handler_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::page_script(std::string source) {
  page_scripts_.push_back(std::move(source));
  return *this;
}

std::unique_ptr<App> AppBuilder::build(ShellConfig config, RuntimeOptions options) {
  if (config.windows.empty()) {
    throw std::runtime_error("the configuration has no window");
  }
  if (config.assets == nullptr) {
    throw std::runtime_error("the configuration has no asset map");
  }
  if (!g_application_id_is_valid(config.app_id.c_str())) {
    throw std::runtime_error("invalid application identifier: " + config.app_id);
  }
  if (!options.instance_id.empty() && !g_application_id_is_valid(options.instance_id.c_str())) {
    throw std::runtime_error("invalid instance identifier: " + options.instance_id);
  }
  return std::make_unique<App>(std::move(*this), std::move(config), std::move(options));
}

App::App(AppBuilder builder, ShellConfig config, RuntimeOptions options)
    : builder_(std::move(builder)), config_(std::move(config)), options_(std::move(options)) {
  // The shell's own operation areas first, then the host's plugins in their order.
  for (auto& area : core_operations(config_)) {
    plugins_.add(std::move(area));
  }
  for (auto& plugin : builder_.plugins_) {
    if (const auto config = config_.plugin_config.find(plugin.name);
        config != config_.plugin_config.end()) {
      plugin.config = config->second;
    }
    plugins_.add(std::move(plugin));
  }
  builder_.plugins_.clear();
  dispatcher_ = std::make_unique<BridgeDispatcher>(make_bridge_token(), builder_.commands_,
                                                   plugins_, config_.capability);
  // A second launch hands its URIs to the running instance over D-Bus and exits. Under automation
  // every launch is its own instance, so a WebDriver session never lands in someone else's
  // window, unless a test gave the instance a name of its own to exercise the hand-over.
  const bool unique = !options_.automation || !options_.instance_id.empty();
  const std::string& bus_id = options_.instance_id.empty() ? config_.app_id : options_.instance_id;
  auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN |
                                              (unique ? 0 : G_APPLICATION_NON_UNIQUE));
  application_ = adopt(gtk_application_new(bus_id.c_str(), flags));
  g_signal_connect(application_.get(), "startup", G_CALLBACK(&App::on_startup), this);
  g_signal_connect(application_.get(), "activate", G_CALLBACK(&App::on_activate), this);
  g_signal_connect(application_.get(), "open", G_CALLBACK(&App::on_open), this);
}

App::~App() {
  for (const guint source : signal_sources_) {
    g_source_remove(source);
  }
  page_bridge_.reset();
  main_window_.reset();
  if (context_) {
    g_signal_handlers_disconnect_by_data(context_.get(), this);
  }
  g_signal_handlers_disconnect_by_data(application_.get(), this);
}

int App::run(const std::vector<std::string>& args, RunEventHandler on_run_event) {
  run_event_handler_ = std::move(on_run_event);
  choose_renderer();
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  return g_application_run(G_APPLICATION(application_.get()), static_cast<int>(args.size()),
                           argv.data());
}

Window* App::window(std::string_view label) {
  if (main_window_ && main_window_->label() == label) {
    return main_window_.get();
  }
  return nullptr;
}

void App::emit(std::string_view event, const Json& payload) {
  if (main_window_) {
    main_window_->emit(event, payload);
  }
}

void App::post(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned.release(),
      [](gpointer data) {
        std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data));
      });
}

void App::quit() {
  g_application_quit(G_APPLICATION(application_.get()));
}

void App::on_startup(GApplication* application, gpointer self) {
  auto* app = static_cast<App*>(self);
  app->create_web_context();
  // Quit from the keyboard; the host adds no menu of its own.
  GSimpleAction* quit = g_simple_action_new("quit", nullptr);
  g_signal_connect(quit, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer a) {
                     static_cast<App*>(a)->quit();
                   }),
                   app);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(quit));
  g_object_unref(quit);
  const std::array<const char*, 2> accels{"<Primary>q", nullptr};
  gtk_application_set_accels_for_action(GTK_APPLICATION(application), "app.quit", accels.data());
  // A session that ends (or a terminal's Ctrl+C) quits the same way, so that what is kept at
  // shutdown (the window's geometry, the log) is written.
  for (const int signal : {SIGTERM, SIGINT}) {
    app->signal_sources_.push_back(g_unix_signal_add(
        signal,
        +[](gpointer a) -> gboolean {
          static_cast<App*>(a)->quit();
          return G_SOURCE_CONTINUE;
        },
        app));
  }
}

void App::create_web_context() {
  // An app-owned context with its own storage so that local storage and IndexedDB persist
  // across runs in the application's XDG directories.
  auto data_manager = adopt(webkit_website_data_manager_new(
      "base-data-directory", user_dir(g_get_user_data_dir(), config_.app_id).c_str(),
      "base-cache-directory", user_dir(g_get_user_cache_dir(), config_.app_id).c_str(), nullptr));
  context_ = adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  register_app_scheme(context_.get(), *config_.assets);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(&App::on_automation_started),
                     this);
  }
}

bool App::ensure_main_window() {
  if (main_window_) {
    return false;
  }
  MainWindowCallbacks callbacks;
  callbacks.on_close_request = [this](MainWindow& window) {
    bool cancelled = false;
    handle_close_request(window, cancelled);
    return cancelled;
  };
  callbacks.on_view_close = [this](MainWindow& window) {
    // An automation session ending closes its view: the driven process ends with it.
    if (options_.automation) {
      quit();
      return;
    }
    bool cancelled = false;
    handle_close_request(window, cancelled);
  };
  callbacks.open_external = builder_.open_external_;
  callbacks.services = builder_.window_services_;
  main_window_ =
      std::make_unique<MainWindow>(application_.get(), context_.get(), config_.windows.front(),
                                   options_.automation, std::move(callbacks));
  for (const auto& source : builder_.page_scripts_) {
    main_window_->add_own_page_script(source);
  }
  page_bridge_ = std::make_unique<PageBridge>(*main_window_, *this, *dispatcher_);
  const WindowSettings& settings = main_window_->settings();
  main_window_->load(page_url(settings.page));
  if (settings.visible) {
    main_window_->show();
  }
  if (settings.focused) {
    main_window_->set_focus();
  }
  if (builder_.setup_hook_ && !builder_.setup_hook_(*this)) {
    g_printerr("tovu: the setup hook failed\n");
    quit();
  }
  return true;
}

void App::handle_close_request(MainWindow& window, bool& cancelled) {
  WindowEvent event;
  if (builder_.window_event_handler_) {
    builder_.window_event_handler_(window, event);
  }
  cancelled = event.close_prevented;
}

void App::on_activate(GApplication* /*application*/, gpointer self) {
  auto* app = static_cast<App*>(self);
  if (app->ensure_main_window()) {
    return;
  }
  if (app->run_event_handler_) {
    const RunEvent event{RunEvent::Kind::reopen, app->main_window_->is_visible()};
    app->run_event_handler_(*app, event);
  }
}

void App::on_open(GApplication* /*application*/, GFile** files, gint n_files, const gchar* /*hint*/,
                  gpointer self) {
  auto* app = static_cast<App*>(self);
  // A cold start with URIs comes here instead of `activate`: the window is created now. A running
  // instance gets here with the URIs of a second launch and leaves its window as it is.
  const bool at_launch = app->ensure_main_window();
  std::vector<std::string> uris;
  for (gint i = 0; i < n_files; ++i) {
    const GCharPtr uri(g_file_get_uri(files[i]));
    uris.emplace_back(uri.get());
  }
  if (app->builder_.open_handler_) {
    app->builder_.open_handler_(*app, uris, at_launch);
  }
}

void App::on_automation_started(WebKitWebContext* /*context*/, WebKitAutomationSession* session,
                                gpointer self) {
  auto* app = static_cast<App*>(self);
  // The session's browserName is the application name set here.
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->config_.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&App::on_automation_create_web_view),
                   app);
}

WebKitWebView* App::on_automation_create_web_view(WebKitAutomationSession* /*session*/,
                                                  gpointer self) {
  auto* app = static_cast<App*>(self);
  app->ensure_main_window();
  return app->main_window_->web_view();
}

}  // namespace tovu::shell
