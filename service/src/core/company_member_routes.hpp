#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "app_context.hpp"
#include "db/database.hpp"
#include "http/router.hpp"

namespace tovu::core {

// Columns member_user reads: the person (users u) and their membership of the company
// (enterprise_members m).
inline constexpr const char* kMemberUserColumns =
    "u.id AS member_id, u.name AS member_name, u.email AS member_email, "
    "u.profile_photo_path AS member_photo, m.role AS member_company_role, "
    "m.icon_color AS member_icon_color";

// A company member as lists and pickers show them: id, name, email, company `role`, photo and
// avatar.
nlohmann::json member_user(const db::Row& row);

// GET /enterprise/all-users/{company id}: the company's members, for its members only.
void register_company_member_routes(http::Router& router, AppContext& context);

}  // namespace tovu::core
