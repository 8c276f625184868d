#pragma once

#include <functional>
#include <string_view>

namespace tovu {

enum class LogLevel { trace, debug, info, warn, error };

// Where the host's modules write their records: level, target (`app_lib::<module>`), message.
using LogSink =
    std::function<void(LogLevel level, std::string_view target, std::string_view message)>;

}  // namespace tovu
