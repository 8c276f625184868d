#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "http/body_fields.hpp"

namespace tovu::work {

// Readers for an item's fields in request bodies. Each rejects a bad value on `fields`, so that
// one 422 names every problem.

// "Urgente", "Alta", "Média" or "Baixa" from any case, with or without accents, in Portuguese or
// English; null or "" for none. Unknown text is rejected.
std::optional<std::string> read_priority(http::BodyFields& fields, const char* name);
// The stored priority a text stands for, or nothing when it names none.
std::optional<std::string> priority_from_text(const std::string& text);

// A moment ("yyyy-MM-dd HH:mm:ss") or a day ("yyyy-MM-dd") in any form the screens send; null
// or "" for none.
std::optional<std::string> read_moment(http::BodyFields& fields, const char* name);
std::optional<std::string> read_day(http::BodyFields& fields, const char* name);

// A list of positive ids; a non-list or a bad entry is rejected. At most `limit` entries.
std::vector<int64_t> read_ids(http::BodyFields& fields, const char* name, size_t limit = 1000);

// The item's sections: a section of `environment_id` that is not trashed.
bool section_in_environment(db::Connection& db, int64_t pipeline_id, int64_t environment_id);

// Where a new placement goes in a section: before the first, or after the last.
int64_t edge_position(db::Connection& db, int64_t pipeline_id, bool top);

// Whether `user_id` holds a role in the live environment `environment_id`.
bool holds_role(db::Connection& db, int64_t user_id, int64_t environment_id);
// Whether `user_id` is a member of the company.
bool company_member(db::Connection& db, int64_t user_id, int64_t company_id);

}  // namespace tovu::work
