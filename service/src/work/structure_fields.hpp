#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/body_fields.hpp"
#include "http/message.hpp"

namespace tovu::work {

// Readers for the fields of an environment's structure (sections and labels). Each rejects a bad
// value on `fields`, so that one 422 names every problem.

// A record id from the path; anything else is `not_found` (404), as a missing record would be.
int64_t path_id(const http::Request& request, std::string_view name, const char* not_found);

// Whether the body carries the key at all (null included): updates change only what is sent.
bool present(const http::BodyFields& fields, const char* name);

// A display name, trimmed; blank, too long or holding control characters is rejected.
std::string read_name(http::BodyFields& fields, const char* name, const std::string& if_missing);

// "#rgb" or "#rrggbb", or "" for none (absent, null or empty).
std::string read_color(http::BodyFields& fields, const char* name);

// An emoji, or an image address (any value with a "/"): web or service-relative only, so that a
// stored value never becomes a script address in an <img>.
std::string read_photo(http::BodyFields& fields, const char* name);

// A 0/1 switch, also sent as true/false; nothing when absent.
std::optional<int64_t> read_flag(http::BodyFields& fields, const char* name);

// The body's `environment_id` and `enterprise_id`, when sent, must name the record's own
// environment and company: a section or label is only ever reached through its parent.
void check_parent(http::BodyFields& fields, int64_t environment_id, int64_t company_id);

}  // namespace tovu::work
