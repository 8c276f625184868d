#include "db/database.hpp"

#include <sqlite3.h>
#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace tovu::db {

namespace {

[[noreturn]] void fail(sqlite3* handle, std::string_view what) {
  throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(handle));
}

std::atomic<uint64_t> next_database_id{1};

// Connections per thread, per database (a test process may open several databases).
thread_local std::unordered_map<uint64_t, std::unique_ptr<Connection>> thread_connections;

}  // namespace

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
  const Value& value = at(column);
  if (auto text = std::get_if<std::string>(&value))
    return *text;
  if (auto number = std::get_if<int64_t>(&value))
    return std::to_string(*number);
  if (auto real = std::get_if<double>(&value))
    return std::to_string(*real);
  return {};
}

std::optional<std::string> Row::optional_text(std::string_view column) const {
  if (is_null(column))
    return std::nullopt;
  return text(column);
}

std::optional<int64_t> Row::optional_integer(std::string_view column) const {
  if (is_null(column))
    return std::nullopt;
  return integer(column);
}

Transaction::Transaction(Connection& connection) : connection_(&connection) {
  connection_->execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  if (done_)
    return;
  try {
    connection_->execute("ROLLBACK");
  } catch (...) {
    // The connection already rolled back (for example after SQLITE_FULL).
  }
  connection_->transaction_ended(false);
}

void Transaction::commit() {
  connection_->execute("COMMIT");
  done_ = true;
  connection_->transaction_ended(true);
}

ReadTransaction::ReadTransaction(Connection& connection) : connection_(&connection) {
  connection_->execute("BEGIN");
}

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

Connection::Connection(const std::filesystem::path& file) {
  if (sqlite3_open_v2(file.c_str(), &handle_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string message = handle_ ? sqlite3_errmsg(handle_) : "out of memory";
    sqlite3_close(handle_);
    throw std::runtime_error("cannot open database " + file.string() + ": " + message);
  }
  sqlite3_busy_timeout(handle_, 5000);
  exec_script(
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;"
      "PRAGMA temp_store=MEMORY; PRAGMA mmap_size=268435456; PRAGMA cache_size=-16000;");
}

Connection::~Connection() {
  for (auto& [sql, prepared] : statements_)
    sqlite3_finalize(prepared.statement);
  sqlite3_close(handle_);
}

void Connection::exec_script(std::string_view sql) {
  char* error = nullptr;
  if (sqlite3_exec(handle_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("SQL failed: " + message);
  }
}

bool Connection::in_transaction() const {
  return sqlite3_get_autocommit(handle_) == 0;
}

Connection::Prepared& Connection::prepare(std::string_view sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) {
    sqlite3_reset(found->second.statement);
    sqlite3_clear_bindings(found->second.statement);
    return found->second;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(handle_, sql.data(), static_cast<int>(sql.size()),
                         SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
    fail(handle_, "prepare");
  }
  auto names = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < sqlite3_column_count(statement); ++i)
    names->emplace_back(sqlite3_column_name(statement, i));
  return statements_.emplace(std::string(sql), Prepared{statement, std::move(names)}).first->second;
}

namespace {

void bind_all(sqlite3* handle, sqlite3_stmt* statement, const std::vector<Value>& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    int rc = SQLITE_OK;
    std::visit(
        [&](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::nullptr_t>) {
            rc = sqlite3_bind_null(statement, index);
          } else if constexpr (std::is_same_v<T, int64_t>) {
            rc = sqlite3_bind_int64(statement, index, value);
          } else if constexpr (std::is_same_v<T, double>) {
            rc = sqlite3_bind_double(statement, index, value);
          } else {
            rc = sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()),
                                   SQLITE_TRANSIENT);
          }
        },
        params[i]);
    if (rc != SQLITE_OK)
      fail(handle, "bind");
  }
}

}  // namespace

int64_t Connection::execute(std::string_view sql, const std::vector<Value>& params) {
  sqlite3_stmt* statement = prepare(sql).statement;
  bind_all(handle_, statement, params);
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  sqlite3_reset(statement);
  if (rc != SQLITE_DONE)
    fail(handle_, "execute");
  return sqlite3_changes64(handle_);
}

std::vector<Row> Connection::query(std::string_view sql, const std::vector<Value>& params) {
  Prepared& prepared = prepare(sql);
  sqlite3_stmt* statement = prepared.statement;
  bind_all(handle_, statement, params);
  const int columns = sqlite3_column_count(statement);
  const auto& names = prepared.column_names;
  std::vector<Row> rows;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    std::vector<Value> values;
    values.reserve(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
      switch (sqlite3_column_type(statement, i)) {
        case SQLITE_INTEGER:
          values.emplace_back(static_cast<int64_t>(sqlite3_column_int64(statement, i)));
          break;
        case SQLITE_FLOAT:
          values.emplace_back(sqlite3_column_double(statement, i));
          break;
        case SQLITE_NULL:
          values.emplace_back(nullptr);
          break;
        default: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
          values.emplace_back(
              std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, i))));
        }
      }
    }
    rows.emplace_back(names, std::move(values));
  }
  sqlite3_reset(statement);
  if (rc != SQLITE_DONE)
    fail(handle_, "query");
  return rows;
}

std::optional<Row> Connection::query_one(std::string_view sql, const std::vector<Value>& params) {
  auto rows = query(sql, params);
  if (rows.empty())
    return std::nullopt;
  return std::move(rows.front());
}

bool Connection::table_exists(std::string_view table) {
  return query_one("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                   {std::string(table)})
      .has_value();
}

void Connection::after_commit(std::function<void()> action) {
  if (sqlite3_get_autocommit(handle_))
    action();
  else
    after_commit_.push_back(std::move(action));
}

void Connection::transaction_ended(bool committed) {
  auto actions = std::move(after_commit_);
  after_commit_.clear();
  if (!committed)
    return;
  for (auto& action : actions)
    action();
}

int64_t Connection::last_insert_id() const {
  return sqlite3_last_insert_rowid(handle_);
}

Database::Database(std::filesystem::path file) : file_(std::move(file)), id_(next_database_id++) {}

Database::~Database() {
  thread_connections.erase(id_);
}

Connection& Database::connection() {
  auto& slot = thread_connections[id_];
  if (!slot)
    slot = std::make_unique<Connection>(file_);
  return *slot;
}

void Database::migrate(std::vector<Migration> migrations) {
  std::sort(migrations.begin(), migrations.end(),
            [](const Migration& a, const Migration& b) { return a.version < b.version; });
  for (size_t i = 1; i < migrations.size(); ++i) {
    if (migrations[i].version == migrations[i - 1].version)
      throw std::logic_error("two migrations numbered " + std::to_string(migrations[i].version));
  }
  Connection& db = connection();
  db.exec_script(
      "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT "
      "NULL, applied_at TEXT NOT NULL)");
  for (const auto& migration : migrations) {
    auto tx = db.transaction();
    if (db.query_one("SELECT 1 FROM schema_migrations WHERE version = ?",
                     {int64_t{migration.version}})) {
      tx.commit();
      continue;
    }
    db.exec_script(migration.sql);
    db.execute(
        "INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, "
        "strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))",
        {int64_t{migration.version}, migration.name});
    tx.commit();
  }
}

}  // namespace tovu::db
