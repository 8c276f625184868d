#pragma once

#include <vector>

#include "db/database.hpp"

namespace tovu::core {

// Accounts, sessions, one-time codes, staff, companies and their members, preferences.
std::vector<db::Migration> core_migrations();

}  // namespace tovu::core
