/*
 * Wires the title bar controls to the page. setup installs them with a callback that turns each
 * button press into a titlebar-action event, and set_nav_enabled posts the enabled state to the
 * main loop. emit sends through the app handle stored by the first setup.
 */
#include "titlebar_buttons.h"

#include <exception>
#include <string>
#include <utility>

namespace tovu {
namespace {

constexpr std::string_view kTarget = "app_lib::titlebar_buttons";

}  // namespace

TitlebarButtons::TitlebarButtons(std::shared_ptr<platform::TitlebarControls> controls, LogSink log)
    : controls_(std::move(controls)), log_(std::move(log)) {}

void TitlebarButtons::setup(shell::Window& window, shell::AppHandle& app) {
  shell::AppHandle* empty = nullptr;
  // Compare-exchange from null keeps the first handle only; later calls leave it unchanged.
  app_.compare_exchange_strong(empty, &app);
  // A failed install leaves installed_ false, so a later setup call tries again.
  if (installed_.load() || !controls_) {
    return;
  }
  const bool installed = controls_->install(window, [this](platform::TitlebarAction action) {
    switch (action) {
      case platform::TitlebarAction::toggle_sidebar:
        on_sidebar();
        break;
      case platform::TitlebarAction::back:
        on_back();
        break;
      case platform::TitlebarAction::forward:
        on_forward();
        break;
    }
  });
  installed_.store(installed);
}

void TitlebarButtons::set_nav_enabled(shell::AppHandle& app, bool back, bool forward) {
  if (!installed_.load()) {
    return;
  }
  try {
    // Copying the shared pointer into the task keeps the controls alive until the posted task
    // runs.
    app.post([controls = controls_, back, forward] { controls->set_enabled(back, forward); });
  } catch (const std::exception&) {
    // A task that cannot be posted is dropped: the next call sets the state again.
  }
}

void TitlebarButtons::emit(std::string_view action) {
  shell::AppHandle* app = app_.load();
  // Before any setup there is no handle, and presses are dropped.
  if (app == nullptr) {
    return;
  }
  try {
    app->emit(kTitlebarActionEvent, shell::Json(std::string(action)));
  } catch (const std::exception& e) {
    // A failed emit is logged only when a sink was given; otherwise it is ignored.
    if (log_) {
      log_(LogLevel::warn, kTarget, std::string("[Titlebar] emit falhou: ") + e.what());
    }
  }
}

}  // namespace tovu
