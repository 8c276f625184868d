#pragma once

#include <glib-object.h>

#include <memory>

namespace tovu::shell {

// Owns one reference to a GObject.
struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) {
      g_object_unref(object);
    }
  }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns (a "transfer full" return value).
template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};

// Owns a string returned by GLib with "transfer full".
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

}  // namespace tovu::shell
