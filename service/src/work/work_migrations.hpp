#pragma once

#include <vector>

#include "db/database.hpp"

namespace tovu::work {

// The work area's tables: numbered from 100.
std::vector<db::Migration> work_migrations();

}  // namespace tovu::work
