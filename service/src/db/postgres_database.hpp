#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/database.hpp"

struct pg_conn;
struct pg_result;

namespace tovu::db {

// A PostgreSQL connection through libpq. Statements are prepared once per connection; a lost
// connection is made again for the next statement outside a transaction, and a transaction it
// took with it fails rather than appearing to commit.
class PostgresConnection final : public Connection {
 public:
  explicit PostgresConnection(std::string url);
  ~PostgresConnection() override;

  void exec_script(std::string_view sql) override;
  int64_t execute(std::string_view sql, const std::vector<Value>& params = {}) override;
  std::vector<Row> query(std::string_view sql, const std::vector<Value>& params = {}) override;
  bool table_exists(std::string_view table) override;
  bool in_transaction() const override { return transaction_open_; }
  std::string claiming(std::string_view select) const override;
  std::string schema(std::string_view sql) const override;

 protected:
  void begin_write() override;
  void begin_read() override;

 private:
  using ResultHandle = std::unique_ptr<pg_result, void (*)(pg_result*)>;
  ResultHandle run(std::string_view sql, const std::vector<Value>& params);
  void connect();
  void ensure_connected(std::string_view sql);
  bool closed_while_idle() const;
  [[noreturn]] void fail(std::string_view what, const pg_result* result);

  std::string url_;
  pg_conn* handle_ = nullptr;
  bool transaction_open_ = false;
  bool transaction_lost_ = false;
  std::unordered_map<std::string, std::string> statements_;  // SQL and parameter kinds → name
};

class PostgresDatabase final : public Database {
 public:
  explicit PostgresDatabase(std::string url) : url_(std::move(url)) {}
  std::string engine() const override { return "PostgreSQL"; }

 protected:
  std::unique_ptr<Connection> open_connection() override {
    return std::make_unique<PostgresConnection>(url_);
  }
  void with_migration_lock(Connection& db, const std::function<void()>& step) override;

 private:
  std::string url_;
};

}  // namespace tovu::db
