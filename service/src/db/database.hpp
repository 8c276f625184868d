#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tovu::db {

using Value = std::variant<std::nullptr_t, int64_t, double, std::string>;

// One result row; columns by name.
class Row {
 public:
  Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values)
      : names_(std::move(names)), values_(std::move(values)) {}

  bool is_null(std::string_view column) const;
  int64_t integer(std::string_view column) const;
  std::string text(std::string_view column) const;  // "" for NULL
  std::optional<std::string> optional_text(std::string_view column) const;
  std::optional<int64_t> optional_integer(std::string_view column) const;

 private:
  const Value& at(std::string_view column) const;
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<Value> values_;
};

class Connection;

// BEGIN IMMEDIATE on creation; rolled back unless commit() was called.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection* connection_;
  bool done_ = false;
};

// One consistent snapshot for several reads (and one lock round instead of one per query).
class ReadTransaction {
 public:
  explicit ReadTransaction(Connection& connection);
  ~ReadTransaction();
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  Connection* connection_;
};

// A SQLite connection with its prepared statements kept for reuse. Used by one thread at a time.
class Connection {
 public:
  explicit Connection(const std::filesystem::path& file);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs statements without parameters (schema changes).
  void exec_script(std::string_view sql);
  // Returns the number of changed rows. Parameters are always bound, never spliced into SQL.
  int64_t execute(std::string_view sql, const std::vector<Value>& params = {});
  std::vector<Row> query(std::string_view sql, const std::vector<Value>& params = {});
  std::optional<Row> query_one(std::string_view sql, const std::vector<Value>& params = {});
  int64_t last_insert_id() const;
  bool table_exists(std::string_view table);
  // Whether a transaction is open on this connection.
  bool in_transaction() const;
  Transaction transaction() { return Transaction(*this); }
  ReadTransaction read_transaction() { return ReadTransaction(*this); }
  // Runs `action` once the open transaction commits, and drops it if the transaction rolls back;
  // outside a transaction (autocommit) it runs at once. For work that must see only committed
  // data, such as waking a worker for a queued job.
  void after_commit(std::function<void()> action);

 private:
  friend class Transaction;
  friend class ReadTransaction;
  // Called when a transaction ends: runs or drops the actions queued by after_commit.
  void transaction_ended(bool committed);
  std::vector<std::function<void()>> after_commit_;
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

struct Migration {
  int version;
  std::string name;
  std::string sql;
};

// The database file of the data directory. Each thread gets its own connection.
class Database {
 public:
  explicit Database(std::filesystem::path file);
  ~Database();

  Connection& connection();
  // Applies the migrations not yet applied, in version order, each in its own transaction.
  void migrate(std::vector<Migration> migrations);

 private:
  std::filesystem::path file_;
  uint64_t id_;
};

}  // namespace tovu::db
