#pragma once

#include <nlohmann/json.hpp>

namespace tovu::shell {

// Commands, arguments, answers and event payloads travel between page and host as JSON.
using Json = nlohmann::json;

}  // namespace tovu::shell
