/*
 * Keeps each window's geometry in one JSON file keyed by window label, and wires that file into
 * the shell's window hooks. read and write both start from read_file, which turns a missing,
 * unreadable or non-object file into an empty object. A damaged file therefore gives no saved
 * geometry, and the next write replaces it with a valid one. window_services shares one file
 * between restore and save, and passes save failures to a callback instead of letting them
 * propagate.
 */
#include "plugins/window_state.h"

#include <glib.h>

#include <fstream>
#include <sstream>

#include "plugins/kv_store.h"

namespace tovu::plugins {
namespace {

using shell::Json;
using shell::WindowGeometry;

Json read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return Json::object();
  }
  std::stringstream text;
  text << in.rdbuf();
  // Invalid JSON parses to a discarded value, which is not an object and so becomes the empty
  // object.
  Json parsed = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  return parsed.is_object() ? parsed : Json::object();
}

}  // namespace

std::optional<WindowGeometry> WindowStateFile::read(std::string_view label) const {
  const Json all = read_file(path_);
  const auto entry = all.find(label);
  if (entry == all.end() || !entry->is_object()) {
    return std::nullopt;
  }
  // A non-integer or a value outside ±100000 counts as missing, so a width of 10.5 or 1000000
  // makes the whole entry unusable.
  const auto integer = [&entry](const char* name) -> std::optional<int> {
    const auto value = entry->find(name);
    if (value == entry->end() || !value->is_number_integer()) {
      return std::nullopt;
    }
    const auto n = value->get<std::int64_t>();
    return n >= -100000 && n <= 100000 ? std::optional<int>(static_cast<int>(n)) : std::nullopt;
  };
  // A missing or non-boolean flag reads as false; it does not invalidate the entry.
  const auto flag = [&entry](const char* name) {
    const auto value = entry->find(name);
    return value != entry->end() && value->is_boolean() && value->get<bool>();
  };
  const auto x = integer("x");
  const auto y = integer("y");
  const auto width = integer("width");
  const auto height = integer("height");
  // x and y may be negative; width and height must be positive.
  if (!x || !y || !width || !height || *width <= 0 || *height <= 0) {
    return std::nullopt;
  }
  return WindowGeometry{
      .x = *x,
      .y = *y,
      .width = *width,
      .height = *height,
      .maximized = flag("maximized"),
      .fullscreen = flag("fullscreen"),
  };
}

void WindowStateFile::write(std::string_view label, const WindowGeometry& geometry) const {
  // Read, modify, write: the other labels' entries survive, and this label's entry is replaced
  // with all six fields.
  Json all = read_file(path_);
  all[std::string(label)] = {
      {"x", geometry.x},
      {"y", geometry.y},
      {"width", geometry.width},
      {"height", geometry.height},
      {"maximized", geometry.maximized},
      {"fullscreen", geometry.fullscreen},
  };
  write_file_atomically(path_, all.dump(2) + "\n");
}

std::filesystem::path default_window_state_path(std::string_view app_id) {
  return std::filesystem::path(g_get_user_state_dir()) / std::string(app_id) / "window-state.json";
}

shell::WindowServices window_services(
    std::shared_ptr<const WindowStateFile> file,
    std::function<void(const std::string& title, const std::string& body)> show_notification,
    std::function<void(const std::string& error)> on_error) {
  shell::WindowServices services;
  // Each hook holds its own copy of the shared pointer, so the file lives as long as the services
  // do.
  services.restore_geometry = [file](std::string_view label) { return file->read(label); };
  services.save_geometry = [file, on_error = std::move(on_error)](std::string_view label,
                                                                  const WindowGeometry& geometry) {
    try {
      file->write(label, geometry);
    } catch (const StoreError& e) {
      if (on_error) {
        on_error(e.what());
      }
    }
  };
  services.show_notification = std::move(show_notification);
  return services;
}

}  // namespace tovu::plugins
