#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovu::db {

using Value = std::variant<std::nullptr_t, int64_t, double, std::string>;

// The database cannot be reached (a lost or refused connection). Requests answer 503; the
// connection is made again for the next statement.
class Unavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
  // A column by position, for queries whose column names do not matter.
  std::optional<std::string> optional_text_at(size_t index) const;

 private:
  const Value& at(std::string_view column) const;
  std::shared_ptr<const std::vector<std::string>> names_;
  std::vector<Value> values_;
};

class Connection;

// A write transaction, rolled back unless commit() was called. Write transactions are serialised
// on both engines, so a read followed by a write inside one sees no other writer in between.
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

// One consistent snapshot for several reads.
class ReadTransaction {
 public:
  explicit ReadTransaction(Connection& connection);
  ~ReadTransaction();
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  Connection* connection_;
};

// A connection to one of the two engines, with its prepared statements kept for reuse. Used by
// one thread at a time. Handlers write one SQL text with `?` parameters for both engines; where
// the engines differ, a named helper below gives the engine's form.
class Connection {
 public:
  virtual ~Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs statements without parameters.
  virtual void exec_script(std::string_view sql) = 0;
  // Returns the number of changed rows. Parameters are always bound, never spliced into SQL.
  virtual int64_t execute(std::string_view sql, const std::vector<Value>& params = {}) = 0;
  virtual std::vector<Row> query(std::string_view sql, const std::vector<Value>& params = {}) = 0;
  std::optional<Row> query_one(std::string_view sql, const std::vector<Value>& params = {});
  // Runs an INSERT into a table with an `id` identity column and answers the new row's id.
  int64_t insert(std::string_view sql, const std::vector<Value>& params);
  virtual bool table_exists(std::string_view table) = 0;
  // Whether a transaction is open on this connection.
  virtual bool in_transaction() const = 0;
  Transaction transaction() { return Transaction(*this); }
  ReadTransaction read_transaction() { return ReadTransaction(*this); }
  // Runs `action` once the open transaction commits, and drops it if the transaction rolls back;
  // outside a transaction (autocommit) it runs at once. For work that must see only committed
  // data, such as waking a worker for a queued job.
  void after_commit(std::function<void()> action);

  // A SELECT whose rows this transaction takes for itself, passing over rows another open
  // transaction holds: how several workers or instances pick queued work without picking the
  // same row. Use it inside a write transaction.
  virtual std::string claiming(std::string_view select) const = 0;
  // Migration SQL written in the embedded engine's types, in this engine's types.
  virtual std::string schema(std::string_view sql) const = 0;

 protected:
  Connection() = default;
  virtual void begin_write() = 0;
  virtual void begin_read() = 0;

 private:
  friend class Transaction;
  friend class ReadTransaction;
  // Called when a transaction ends: runs or drops the actions queued by after_commit.
  void transaction_ended(bool committed);
  std::vector<std::function<void()>> after_commit_;
};

struct Migration {
  int version;
  std::string name;
  std::string sql;
};

// The service's database; each thread gets its own connection, so the connections of an instance
// are bounded by its threads that touch the database.
class Database {
 public:
  virtual ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Connection& connection();
  // Applies the migrations not yet applied, in version order, each in its own transaction. Several
  // instances starting together apply each migration once.
  void migrate(std::vector<Migration> migrations);
  // "SQLite" or "PostgreSQL", for the start-up log.
  virtual std::string engine() const = 0;

 protected:
  Database();
  virtual std::unique_ptr<Connection> open_connection() = 0;
  // Runs the whole migration step with other instances kept out.
  virtual void with_migration_lock(Connection& db, const std::function<void()>& step) = 0;

 private:
  uint64_t id_;
};

// PostgreSQL for a "postgresql://" or "postgres://" URL (libpq's connection URI); without a URL,
// SQLite in `sqlite_file`.
std::unique_ptr<Database> open_database(const std::optional<std::string>& url,
                                        const std::filesystem::path& sqlite_file);

// Whether a URL names PostgreSQL (the only other engine).
bool is_postgresql_url(std::string_view url);

}  // namespace tovu::db
