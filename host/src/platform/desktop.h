/*
 * Bundles one shared implementation of each native feature interface, so callers reach the badge,
 * idle clock, URL launcher, title bar look and controls, and notifier through one value.
 */
#pragma once

#include <memory>

#include "platform/chat_notifier.h"
#include "platform/idle_clock.h"
#include "platform/launcher_badge.h"
#include "platform/native_url_launcher.h"
#include "platform/titlebar_controls.h"
#include "platform/titlebar_look.h"

namespace tovu::platform {

// Every native feature of the host, one interface each.
struct Desktop {
  std::shared_ptr<LauncherBadge> badge;
  std::shared_ptr<IdleClock> idle;
  std::shared_ptr<NativeUrlLauncher> native_urls;
  std::shared_ptr<TitlebarLook> titlebar_look;
  std::shared_ptr<TitlebarControls> titlebar_controls;
  std::shared_ptr<ChatNotifier> notifier;
};

}  // namespace tovu::platform
