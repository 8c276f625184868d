#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "db/database.hpp"

namespace tovu::work {

// The caller's stored layout map for a company; {} when none was stored.
nlohmann::json load_sidebar_style(db::Connection& db, int64_t company_id, int64_t user_id);
// Stores a map that passed sidebar_style_fault.
void save_sidebar_style(db::Connection& db, int64_t company_id, int64_t user_id,
                        const nlohmann::json& style);

}  // namespace tovu::work
