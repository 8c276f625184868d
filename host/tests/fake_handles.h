/*
 * Test doubles for the shell's window and application handles that record requests instead of
 * acting on a desktop. FakeWindow holds visible, focused and minimized flags that the code under
 * test can read and change. It appends the name of each show, hide, set_focus or unminimize call
 * to `calls`, and each emitted event with its payload to `events`. FakeApp holds one FakeWindow by
 * reference: it finds it by label, forwards application-wide emits to it, runs posted tasks at
 * once and only flags a quit, so the window must outlive the app.
 */
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/handles.h"

namespace tovu::testing {

// Records what the host's code asks of a window.
class FakeWindow final : public shell::Window {
 public:
  // The default label "main" is the only label FakeApp::window answers for.
  explicit FakeWindow(std::string label = "main") : label_(std::move(label)) {}

  std::string_view label() const override { return label_; }
  bool is_visible() const override { return visible; }
  bool is_focused() const override { return focused; }
  bool is_minimized() const override { return minimized; }
  bool is_maximized() const override { return false; }
  std::string title() const override { return "TOVU"; }
  std::pair<int, int> size() const override { return {1080, 720}; }
  void show() override {
    visible = true;
    calls.push_back("show");
  }
  void hide() override {
    visible = false;
    calls.push_back("hide");
  }
  void set_focus() override {
    focused = true;
    calls.push_back("set_focus");
  }
  void unminimize() override {
    minimized = false;
    calls.push_back("unminimize");
  }
  void emit(std::string_view event, const shell::Json& payload) override {
    events.emplace_back(std::string(event), payload);
  }

  bool visible = true;
  bool focused = true;
  bool minimized = false;
  std::vector<std::string> calls;
  // Each entry is the event name and payload in emission order; events emitted through FakeApp
  // land here too.
  std::vector<std::pair<std::string, shell::Json>> events;

 private:
  std::string label_;
};

class FakeApp final : public shell::AppHandle {
 public:
  explicit FakeApp(FakeWindow& main) : main_(main) {}

  shell::Window* window(std::string_view label) override {
    // Any other label gives nullptr, as for a window that does not exist.
    return label == main_.label() ? &main_ : nullptr;
  }
  void emit(std::string_view event, const shell::Json& payload) override {
    main_.emit(event, payload);
  }
  // The task runs on the caller's thread before post returns, so its effects are visible as soon
  // as the posting call ends.
  void post(std::function<void()> task) override { task(); }
  void quit() override { quit_requested = true; }

  bool quit_requested = false;

 private:
  FakeWindow& main_;
};

}  // namespace tovu::testing
