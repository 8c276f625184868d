#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.hpp"

namespace tovu::core {

// Accepts a company invitation for the user: only while pending and unexpired, and only for the
// account of the invited address. Answers the company record, or nothing when it cannot be
// accepted. Runs inside the caller's transaction.
std::optional<nlohmann::json> accept_invitation(db::Connection& db, int64_t user_id,
                                                const std::string& user_email,
                                                const std::string& invitation_uuid);

// The invited address of a pending, unexpired invitation.
std::optional<std::string> invited_email(db::Connection& db, const std::string& invitation_uuid);

}  // namespace tovu::core
