/*
 * Runs SQL on one SQLite file through a cache of prepared statements kept per connection. execute
 * and query both call prepare, which returns a statement ready for use, then bind_all. They then
 * step the statement to its end and reset it, so it holds no lock between calls. query turns each
 * row into Values by the storage class of each cell and shares one list of column names across all
 * rows.
 */
#include "db/sqlite_database.hpp"

#include <sqlite3.h>
#include <stdexcept>

namespace tovu::db {

namespace {

[[noreturn]] void fail(sqlite3* handle, std::string_view what) {
  throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(handle));
}

}  // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file) {
  // NOMUTEX gives the connection no lock of its own, so one connection must not be used by two
  // threads at once.
  if (sqlite3_open_v2(file.c_str(), &handle_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite can return a handle even when opening fails. That handle carries the message and must
    // still be closed.
    std::string message = handle_ ? sqlite3_errmsg(handle_) : "out of memory";
    sqlite3_close(handle_);
    throw std::runtime_error("cannot open database " + file.string() + ": " + message);
  }
  // A locked file is retried for up to 5000 ms before a statement reports busy.
  sqlite3_busy_timeout(handle_, 5000);
  exec_script(
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;"
      "PRAGMA temp_store=MEMORY; PRAGMA mmap_size=268435456; PRAGMA cache_size=-16000;");
}

SqliteConnection::~SqliteConnection() {
  // Every cached statement is finalised first, because SQLite refuses to close a handle that still
  // has statements.
  for (auto& [sql, prepared] : statements_)
    sqlite3_finalize(prepared.statement);
  sqlite3_close(handle_);
}

void SqliteConnection::exec_script(std::string_view sql) {
  char* error = nullptr;
  // sqlite3_exec needs a terminated string, hence the copy. It runs each statement of the script
  // in turn.
  if (sqlite3_exec(handle_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("SQL failed: " + message);
  }
}

bool SqliteConnection::in_transaction() const {
  return sqlite3_get_autocommit(handle_) == 0;
}

SqliteConnection::Prepared& SqliteConnection::prepare(std::string_view sql) {
  // The transparent hash lets the string_view be looked up without building a string.
  auto found = statements_.find(sql);
  if (found != statements_.end()) {
    // A cached statement may still hold the last call's position and bound values, so both are
    // cleared before reuse.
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
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value need not outlive the
            // step.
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

int64_t SqliteConnection::execute(std::string_view sql, const std::vector<Value>& params) {
  sqlite3_stmt* statement = prepare(sql).statement;
  bind_all(handle_, statement, params);
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  // Reset comes before the check so the statement is released even when fail throws.
  sqlite3_reset(statement);
  if (rc != SQLITE_DONE)
    fail(handle_, "execute");
  // The count is the rows changed by the most recent INSERT, UPDATE or DELETE on this handle.
  return sqlite3_changes64(handle_);
}

std::vector<Row> SqliteConnection::query(std::string_view sql, const std::vector<Value>& params) {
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
      // Types are read per cell because one column can hold different storage classes in different
      // rows.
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
          // Text and blobs both arrive as a string. The text is fetched before its byte count so
          // the count matches that form.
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

bool SqliteConnection::table_exists(std::string_view table) {
  return query_one("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                   {std::string(table)})
      .has_value();
}

}  // namespace tovu::db
