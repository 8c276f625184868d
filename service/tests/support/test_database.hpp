#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "db/database.hpp"

namespace tovu::testing {

// The engine this run of the suite tests: PostgreSQL when TOVU_TEST_ENGINE is "postgresql" (the
// server named by TOVU_TEST_POSTGRES_URL, which ./tovu test starts), SQLite otherwise.
bool testing_postgresql();

// A fresh, empty database for one test: a new database on the test server for PostgreSQL
// (dropped when the object goes), the data directory's file for SQLite.
class TestDatabase {
 public:
  explicit TestDatabase(std::filesystem::path data_dir);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  // The service's --database-url, or nothing for SQLite.
  const std::optional<std::string>& url() const { return url_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  // The service's own database layer on this database.
  std::unique_ptr<db::Database> open() const;

 private:
  std::filesystem::path data_dir_;
  std::optional<std::string> url_;
  std::string name_;
};

// The database a data directory's service uses, as registered by the TestDatabase made for it.
std::optional<std::string> database_url_of(const std::filesystem::path& data_dir);

}  // namespace tovu::testing
