#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/json.h"

namespace tovu::plugins {

// A release the update endpoint offered: what the page is told and where its package is.
struct UpdateRelease {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;  // the minisign signature text, or the Base64 of it
};

// The update endpoint's template with `{{target}}`, `{{arch}}` and `{{current_version}}` filled.
std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view current_version);

// Compares dotted numeric versions ("1.0.34"; a leading "v" is allowed, missing parts count as
// 0): negative, 0 or positive as `a` is older, equal or newer. Nothing when either is not one.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

// Reads a 200 answer of the update endpoint: `version` (or `name`), optional `notes` and
// `pub_date`, and `url` + `signature` at the top level or under `platforms[platform]`. The
// release, or why the answer is malformed.
std::variant<UpdateRelease, std::string> parse_update_answer(std::string_view body,
                                                             std::string_view platform);

}  // namespace tovu::plugins
