#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.hpp"

namespace tovu::core {

// The user record as the client reads it, or nothing for an unknown user. With `preferences`,
// also fills in the user's `language` and `desktop_theme` from the same read.
std::optional<nlohmann::json> user_record(db::Connection& db, int64_t user_id,
                                          nlohmann::json* preferences = nullptr);
nlohmann::json preferences_of(db::Connection& db, int64_t user_id);
// The company record as the client reads it.
nlohmann::json company_record(const db::Row& row, std::optional<int64_t> default_company_id = {});
inline constexpr const char* kCompanyColumns =
    "e.id, e.uuid, e.name, e.description, e.photo, e.links, e.color, e.created_at";

// The letter-and-colour avatar shown for a person in a company: `color` when the member chose
// one, else a colour of the palette picked by the id.
nlohmann::json avatar_record(const std::string& name, int64_t id,
                             const std::optional<std::string>& color = std::nullopt);

// "owner", "manager", "member" as the record the client reads under `role`.
nlohmann::json role_record(const std::optional<std::string>& role);

// A plus sign, a digit 1 to 9, then 1 to 14 digits.
bool is_valid_phone(const std::string& phone);

}  // namespace tovu::core
