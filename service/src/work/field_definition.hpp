#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.hpp"

namespace tovu::work {

// A custom field's definition as handlers check against it.
struct FieldDefinition {
  int64_t id = 0;
  int64_t environment_id = 0;
  int64_t company_id = 0;
  std::string name;
  std::string type;
  std::optional<int64_t> relation_environment_id;
};

std::optional<FieldDefinition> find_field(db::Connection& db, int64_t field_id);

// The definition as the client reads it, with its `option_selects`.
nlohmann::json field_json(db::Connection& db, int64_t field_id);

// An environment's definitions in their order (sort, then id).
nlohmann::json environment_fields_json(db::Connection& db, int64_t environment_id);

}  // namespace tovu::work
