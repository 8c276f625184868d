#pragma once

#include <vector>

#include "db/database.hpp"

namespace tovu::jobs {

// The tables of the shared job runner (versions 950-999).
std::vector<db::Migration> job_migrations();

}  // namespace tovu::jobs
