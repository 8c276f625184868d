#include "db/postgres_database.hpp"

#include <libpq-fe.h>
#include <poll.h>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "db/postgres_sql.hpp"

namespace tovu::db {

namespace {

// Advisory lock keys: one for every write transaction, one for applying migrations.
constexpr int64_t kWriteLock = 0x746f7675'00000001;
constexpr int64_t kMigrationLock = 0x746f7675'00000002;

// Type oids from PostgreSQL's catalogue (pg_type.h is not part of libpq's headers).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

// A connection failure, by its SQLSTATE class: the connection or the server went away.
bool connection_lost(pg_conn* handle, const PGresult* result) {
  if (PQstatus(handle) == CONNECTION_BAD)
    return true;
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  return state &&
         (std::string_view(state).starts_with("08") || std::string_view(state).starts_with("57P"));
}

Value column_value(const PGresult* result, int row, int column) {
  if (PQgetisnull(result, row, column))
    return nullptr;
  const char* text = PQgetvalue(result, row, column);
  switch (PQftype(result, column)) {
    case kInt2:
    case kInt4:
    case kInt8:
      return static_cast<int64_t>(std::strtoll(text, nullptr, 10));
    case kFloat4:
    case kFloat8:
    case kNumeric:
      return std::strtod(text, nullptr);
    case kBool:
      return int64_t{text[0] == 't'};
    default:
      return std::string(text, static_cast<size_t>(PQgetlength(result, row, column)));
  }
}

// Each value as text with its type: integers and reals typed, text and NULL left for the server
// to infer from where they stand, as SQLite's untyped parameters are.
struct BoundValues {
  std::vector<std::string> texts;
  std::vector<const char*> pointers;
  std::vector<Oid> types;
  std::string kinds;

  explicit BoundValues(const std::vector<Value>& params) {
    texts.reserve(params.size());
    for (const Value& value : params) {
      if (std::holds_alternative<std::nullptr_t>(value)) {
        texts.emplace_back();
        types.push_back(0);
        kinds += 'n';
      } else if (auto number = std::get_if<int64_t>(&value)) {
        texts.push_back(std::to_string(*number));
        types.push_back(kInt8);
        kinds += 'i';
      } else if (auto real = std::get_if<double>(&value)) {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, *real).ptr;
        texts.emplace_back(buffer, end);
        types.push_back(kFloat8);
        kinds += 'r';
      } else {
        texts.push_back(std::get<std::string>(value));
        types.push_back(0);
        kinds += 't';
      }
    }
    for (size_t i = 0; i < params.size(); ++i) {
      pointers.push_back(std::holds_alternative<std::nullptr_t>(params[i]) ? nullptr
                                                                           : texts[i].c_str());
    }
  }
};

}  // namespace

PostgresConnection::PostgresConnection(std::string url) : url_(std::move(url)) {
  connect();
}

PostgresConnection::~PostgresConnection() {
  PQfinish(handle_);
}

void PostgresConnection::connect() {
  PQfinish(handle_);
  statements_.clear();
  handle_ = PQconnectdb(url_.c_str());
  if (PQstatus(handle_) != CONNECTION_OK) {
    // libpq's message names the server, never the password.
    const std::string message = handle_ ? PQerrorMessage(handle_) : "out of memory";
    throw Unavailable("cannot connect to PostgreSQL: " + message);
  }
  // Notices ("relation already exists, skipping") are not errors; they stay out of the log.
  PQsetNoticeProcessor(
      handle_, [](void*, const char*) {}, nullptr);
  ResultHandle settings(PQexec(handle_, "SET client_encoding = 'UTF8'; SET TIME ZONE 'UTC'"),
                        &PQclear);
  if (PQresultStatus(settings.get()) != PGRES_COMMAND_OK)
    fail("connect", settings.get());
}

void PostgresConnection::fail(std::string_view what, const PGresult* result) {
  const std::string text =
      std::string(what) + ": " + (result ? PQresultErrorMessage(result) : PQerrorMessage(handle_));
  if (connection_lost(handle_, result)) {
    if (transaction_open_)
      transaction_lost_ = true;
    throw Unavailable(text);
  }
  throw std::runtime_error(text);
}

void PostgresConnection::ensure_connected(std::string_view sql) {
  if (transaction_lost_) {
    // The transaction went with the old connection: nothing of it may look committed.
    if (sql == "ROLLBACK" || sql == "COMMIT") {
      transaction_open_ = false;
      transaction_lost_ = false;
      if (sql == "COMMIT")
        throw Unavailable("the connection to PostgreSQL was lost during the transaction");
    } else {
      throw Unavailable("the connection to PostgreSQL was lost during the transaction");
    }
  }
  if (PQstatus(handle_) != CONNECTION_OK || (!transaction_open_ && closed_while_idle()))
    connect();
}

bool PostgresConnection::closed_while_idle() const {
  // An idle connection is sent nothing (no LISTEN here): anything to read is the server saying
  // goodbye, as on a restart, and the request at hand should not be the one to find out.
  pollfd watch{PQsocket(handle_), POLLIN, 0};
  return ::poll(&watch, 1, 0) != 0;
}

PostgresConnection::ResultHandle PostgresConnection::run(std::string_view sql,
                                                         const std::vector<Value>& params) {
  ensure_connected(sql);
  if (sql == "COMMIT" || sql == "ROLLBACK") {
    if (!transaction_open_)
      return {nullptr, &PQclear};  // the lost transaction has been reported already
  }
  BoundValues bound(params);
  std::string key(sql);
  key += '\x1f';
  key += bound.kinds;
  auto found = statements_.find(key);
  if (found == statements_.end()) {
    const std::string name = "s" + std::to_string(statements_.size() + 1);
    const std::string text = numbered_placeholders(sql);
    ResultHandle prepared(PQprepare(handle_, name.c_str(), text.c_str(),
                                    static_cast<int>(bound.types.size()), bound.types.data()),
                          &PQclear);
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
      fail("prepare", prepared.get());
    found = statements_.emplace(std::move(key), name).first;
  }
  ResultHandle result(
      PQexecPrepared(handle_, found->second.c_str(), static_cast<int>(bound.pointers.size()),
                     bound.pointers.data(), nullptr, nullptr, 0),
      &PQclear);
  const auto status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    fail("SQL failed", result.get());
  if (sql == "COMMIT" || sql == "ROLLBACK") {
    transaction_open_ = false;
    // A transaction in which a statement failed ends in a rollback even when asked to commit.
    if (sql == "COMMIT" && std::string_view(PQcmdStatus(result.get())) == "ROLLBACK")
      throw std::runtime_error("the transaction was rolled back after a failed statement");
  }
  return result;
}

void PostgresConnection::exec_script(std::string_view sql) {
  ensure_connected(sql);
  ResultHandle result(PQexec(handle_, std::string(sql).c_str()), &PQclear);
  const auto status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    fail("SQL failed", result.get());
}

int64_t PostgresConnection::execute(std::string_view sql, const std::vector<Value>& params) {
  const ResultHandle result = run(sql, params);
  if (!result)
    return 0;
  return std::strtoll(PQcmdTuples(result.get()), nullptr, 10);
}

std::vector<Row> PostgresConnection::query(std::string_view sql, const std::vector<Value>& params) {
  const ResultHandle result = run(sql, params);
  std::vector<Row> rows;
  if (!result)
    return rows;
  const PGresult* answer = result.get();
  const int columns = PQnfields(answer);
  auto names = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < columns; ++i)
    names->emplace_back(PQfname(answer, i));
  const int count = PQntuples(answer);
  rows.reserve(static_cast<size_t>(count));
  for (int r = 0; r < count; ++r) {
    std::vector<Value> values;
    values.reserve(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
      values.push_back(column_value(answer, r, c));
    rows.emplace_back(names, std::move(values));
  }
  return rows;
}

bool PostgresConnection::table_exists(std::string_view table) {
  return query_one(
             "SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
             "AND table_name = ?",
             {std::string(table)})
      .has_value();
}

std::string PostgresConnection::claiming(std::string_view select) const {
  return std::string(select) + " FOR UPDATE SKIP LOCKED";
}

std::string PostgresConnection::schema(std::string_view sql) const {
  return postgres_schema(sql);
}

void PostgresConnection::begin_write() {
  execute("BEGIN");
  transaction_open_ = true;
  // Write transactions take turns, as on SQLite, so code written once behaves the same on both:
  // a read and the write that depends on it see no other writer in between.
  try {
    query("SELECT pg_advisory_xact_lock(?)", {kWriteLock});
  } catch (...) {
    try {
      execute("ROLLBACK");
    } catch (...) {
      // Already gone with its connection.
    }
    throw;
  }
}

void PostgresConnection::begin_read() {
  execute("BEGIN ISOLATION LEVEL REPEATABLE READ");
  transaction_open_ = true;
}

void PostgresDatabase::with_migration_lock(Connection& db, const std::function<void()>& step) {
  db.query("SELECT pg_advisory_lock(?)", {kMigrationLock});
  try {
    step();
  } catch (...) {
    try {
      db.query("SELECT pg_advisory_unlock(?)", {kMigrationLock});
    } catch (...) {
      // The lock goes with the session if the connection went.
    }
    throw;
  }
  db.query("SELECT pg_advisory_unlock(?)", {kMigrationLock});
}

}  // namespace tovu::db
