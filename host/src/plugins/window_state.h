#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "shell/main_window.h"

namespace tovu::plugins {

// The window-state file: one JSON object keyed by window label, each entry
// {"x", "y", "width", "height", "maximized", "fullscreen"}. Written atomically.
class WindowStateFile {
 public:
  explicit WindowStateFile(std::filesystem::path path) : path_(std::move(path)) {}

  // The saved geometry of `label`; nothing when there is none or the file is unusable (the
  // window then opens as configured).
  std::optional<shell::WindowGeometry> read(std::string_view label) const;
  // Saves `label`'s geometry, keeping the other windows' entries. Throws StoreError.
  void write(std::string_view label, const shell::WindowGeometry& geometry) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// `$XDG_STATE_HOME/<app id>/window-state.json`.
std::filesystem::path default_window_state_path(std::string_view app_id);

// The main window's hooks over `file`, plus `show_notification` for the page's own
// notifications. A failed save is told to `on_error` (the window goes on regardless).
shell::WindowServices window_services(
    std::shared_ptr<const WindowStateFile> file,
    std::function<void(const std::string& title, const std::string& body)> show_notification,
    std::function<void(const std::string& error)> on_error);

}  // namespace tovu::plugins
