#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/database.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace tovu::db {

// A SQLite connection (WAL, foreign keys, busy timeout). Writers are serialised by the file's
// lock: a write transaction begins IMMEDIATE.
class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(const std::filesystem::path& file);
  ~SqliteConnection() override;

  void exec_script(std::string_view sql) override;
  int64_t execute(std::string_view sql, const std::vector<Value>& params = {}) override;
  std::vector<Row> query(std::string_view sql, const std::vector<Value>& params = {}) override;
  bool table_exists(std::string_view table) override;
  bool in_transaction() const override;
  // The write transaction already holds the whole file.
  std::string claiming(std::string_view select) const override { return std::string(select); }
  std::string schema(std::string_view sql) const override { return std::string(sql); }

 protected:
  void begin_write() override { execute("BEGIN IMMEDIATE"); }
  void begin_read() override { execute("BEGIN"); }

 private:
  struct Prepared {
    sqlite3_stmt* statement;
    std::shared_ptr<const std::vector<std::string>> column_names;  // shared by every row
  };
  Prepared& prepare(std::string_view sql);
  sqlite3* handle_ = nullptr;
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, Prepared, TextHash, std::equal_to<>> statements_;
};

// The database file of the data directory.
class SqliteDatabase final : public Database {
 public:
  explicit SqliteDatabase(std::filesystem::path file) : file_(std::move(file)) {}
  std::string engine() const override { return "SQLite"; }

 protected:
  std::unique_ptr<Connection> open_connection() override {
    return std::make_unique<SqliteConnection>(file_);
  }
  // Each migration's IMMEDIATE transaction already keeps other processes out.
  void with_migration_lock(Connection&, const std::function<void()>& step) override { step(); }

 private:
  std::filesystem::path file_;
};

}  // namespace tovu::db
