/*
 * Implements the engine-neutral part of the database layer: typed column access on result rows,
 * write and read transaction guards, after-commit callbacks, one lazily opened connection per
 * thread per Database, and the migration runner. Engine subclasses supply opening connections,
 * begin_write and begin_read, and the migration lock. Transaction and ReadTransaction begin
 * through the connection, end with COMMIT or ROLLBACK, and report the outcome through
 * transaction_ended, which decides whether queued after_commit actions run.
 */
#include "db/database.hpp"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "db/clock.hpp"
#include "db/postgres_database.hpp"
#include "db/sqlite_database.hpp"

namespace tovu::db {

namespace {

// Gives each Database a distinct key into every thread's connection map, so two databases in one
// process never share a connection.
std::atomic<uint64_t> next_database_id{1};

// Connections per thread, per database (a test process may open several databases).
thread_local std::unordered_map<uint64_t, std::unique_ptr<Connection>> thread_connections;

// Shared by text() and optional_text_at(): NULL gives "", and numbers are printed with
// std::to_string.
std::string value_text(const Value& value) {
  if (auto text = std::get_if<std::string>(&value))
    return *text;
  if (auto number = std::get_if<int64_t>(&value))
    return std::to_string(*number);
  if (auto real = std::get_if<double>(&value))
    return std::to_string(*real);
  return {};
}

}  // namespace

// Linear scan of the column names where the first match wins; an unknown column throws
// std::out_of_range instead of answering NULL.
const Value& Row::at(std::string_view column) const {
  for (size_t i = 0; i < names_->size(); ++i) {
    if ((*names_)[i] == column)
      return values_[i];
  }
  throw std::out_of_range("no column " + std::string(column));
}

bool Row::is_null(std::string_view column) const {
  return std::holds_alternative<std::nullptr_t>(at(column));
}

// Converts whatever the engine returned: reals are truncated, text goes through std::stoll, which
// throws on non-numeric text, and NULL gives 0.
int64_t Row::integer(std::string_view column) const {
  const Value& value = at(column);
  if (auto number = std::get_if<int64_t>(&value))
    return *number;
  if (auto real = std::get_if<double>(&value))
    return static_cast<int64_t>(*real);
  if (auto text = std::get_if<std::string>(&value))
    return std::stoll(*text);
  return 0;
}

std::string Row::text(std::string_view column) const {
  return value_text(at(column));
}

// NULL becomes nullopt, unlike text(), which answers "" for NULL.
std::optional<std::string> Row::optional_text(std::string_view column) const {
  if (is_null(column))
    return std::nullopt;
  return text(column);
}

std::optional<std::string> Row::optional_text_at(size_t index) const {
  const Value& value = values_.at(index);
  if (std::holds_alternative<std::nullptr_t>(value))
    return std::nullopt;
  return value_text(value);
}

std::optional<int64_t> Row::optional_integer(std::string_view column) const {
  if (is_null(column))
    return std::nullopt;
  return integer(column);
}

Transaction::Transaction(Connection& connection) : connection_(&connection) {
  connection_->begin_write();
}

// Runs the rollback whenever commit() did not finish, including when COMMIT itself threw, because
// done_ is set only after it; queued after_commit actions are then dropped.
Transaction::~Transaction() {
  if (done_)
    return;
  try {
    connection_->execute("ROLLBACK");
  } catch (...) {
    // The transaction already ended with its connection (a lost connection, SQLITE_FULL).
  }
  connection_->transaction_ended(false);
}

void Transaction::commit() {
  connection_->execute("COMMIT");
  done_ = true;
  connection_->transaction_ended(true);
}

ReadTransaction::ReadTransaction(Connection& connection) : connection_(&connection) {
  connection_->begin_read();
}

// A read transaction always ends with COMMIT; if that throws, its queued after_commit actions are
// dropped instead of run.
ReadTransaction::~ReadTransaction() {
  bool committed = true;
  try {
    connection_->execute("COMMIT");
  } catch (...) {
    // Nothing was written; a failed end of a read leaves nothing behind.
    committed = false;
  }
  connection_->transaction_ended(committed);
}

std::optional<Row> Connection::query_one(std::string_view sql, const std::vector<Value>& params) {
  auto rows = query(sql, params);
  if (rows.empty())
    return std::nullopt;
  return std::move(rows.front());
}

// The statement must end where " RETURNING id" can be appended, so it may carry no trailing
// semicolon or RETURNING clause of its own.
int64_t Connection::insert(std::string_view sql, const std::vector<Value>& params) {
  // Both engines answer RETURNING (SQLite since 3.35).
  auto row = query_one(std::string(sql) + " RETURNING id", params);
  if (!row)
    throw std::logic_error("an INSERT answered no row");
  return row->integer("id");
}

void Connection::after_commit(std::function<void()> action) {
  if (!in_transaction())
    action();
  else
    after_commit_.push_back(std::move(action));
}

void Connection::transaction_ended(bool committed) {
  // A moved-from vector is left in an unspecified state, so it is cleared before any action runs;
  // a rollback thus leaves nothing queued for the next transaction.
  auto actions = std::move(after_commit_);
  after_commit_.clear();
  if (!committed)
    return;
  for (auto& action : actions)
    action();
}

Database::Database() : id_(next_database_id++) {}

Database::~Database() {
  thread_connections.erase(id_);
}

Connection& Database::connection() {
  // operator[] creates an empty slot on this thread's first call; the connection is opened then
  // and reused by later calls on the same thread.
  auto& slot = thread_connections[id_];
  if (!slot)
    slot = open_connection();
  return *slot;
}

void Database::migrate(std::vector<Migration> migrations) {
  // Works on a sorted copy, so the caller's order does not matter; versions {3, 1, 3} sort to {1,
  // 3, 3} and throw as a duplicate.
  std::sort(migrations.begin(), migrations.end(),
            [](const Migration& a, const Migration& b) { return a.version < b.version; });
  for (size_t i = 1; i < migrations.size(); ++i) {
    if (migrations[i].version == migrations[i - 1].version)
      throw std::logic_error("two migrations numbered " + std::to_string(migrations[i].version));
  }
  Connection& db = connection();
  // The lock spans table creation and every migration, so a second instance waits and then finds
  // each version already recorded.
  with_migration_lock(db, [&] {
    db.exec_script(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT "
        "NULL, applied_at TEXT NOT NULL)");
    for (const auto& migration : migrations) {
      // The applied-check, the schema change and its record share one transaction, so a failing
      // migration leaves neither behind, and the exception leaves the loop before later versions;
      // an applied version still opens and commits an empty transaction.
      auto tx = db.transaction();
      if (db.query_one("SELECT 1 FROM schema_migrations WHERE version = ?",
                       {int64_t{migration.version}})) {
        tx.commit();
        continue;
      }
      // schema() turns SQL written in the embedded engine's types into this connection's engine's
      // types.
      db.exec_script(db.schema(migration.sql));
      db.execute("INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, ?)",
                 {int64_t{migration.version}, migration.name, now_timestamp()});
      tx.commit();
    }
  });
}

bool is_postgresql_url(std::string_view url) {
  return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

std::unique_ptr<Database> open_database(const std::optional<std::string>& url,
                                        const std::filesystem::path& sqlite_file) {
  if (!url)
    return std::make_unique<SqliteDatabase>(sqlite_file);
  if (!is_postgresql_url(*url))
    throw std::invalid_argument("the database URL must start with postgresql://");
  return std::make_unique<PostgresDatabase>(*url);
}

}  // namespace tovu::db
