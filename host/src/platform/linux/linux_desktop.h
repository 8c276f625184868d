#pragma once

#include "platform/desktop.h"

namespace tovu::platform {

// The Linux desktop behind every feature.
Desktop linux_desktop();

}  // namespace tovu::platform
