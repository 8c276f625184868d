/*
 * Keeps one-time codes as SHA-256 hex hashes per user and purpose. store_code writes one,
 * check_user_code or check_code reports its state, and the caller marks it consumed with
 * mark_code_used; neither check marks a code used.
 */
#include "core/one_time_codes.hpp"

#include "auth/crypto.hpp"
#include "db/clock.hpp"

namespace tovu::core {

namespace {

bool expired(const db::Row& row) {
  return db::from_timestamp(row.text("expires_at")) <= std::chrono::system_clock::now();
}

}  // namespace

void store_code(db::Connection& db, int64_t user_id, const std::string& purpose,
                const std::string& code, std::chrono::seconds lifetime, const std::string& target) {
  const auto now = std::chrono::system_clock::now();
  // Only unused codes are deleted, so used ones stay and each user keeps at most one unused code
  // per purpose from here.
  db.execute("DELETE FROM one_time_codes WHERE user_id = ? AND purpose = ? AND used_at IS NULL",
             {user_id, purpose});
  db.execute(
      "INSERT INTO one_time_codes (user_id, purpose, code_hash, target, expires_at, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {user_id, purpose, auth::sha256_hex(code), target, db::to_timestamp(now + lifetime),
       db::to_timestamp(now)});
}

CodeCheck check_user_code(db::Connection& db, int64_t user_id, const std::string& purpose,
                          const std::string& code) {
  auto row = db.query_one(
      "SELECT id, code_hash, target, attempts, expires_at FROM one_time_codes "
      "WHERE user_id = ? AND purpose = ? AND used_at IS NULL ORDER BY id DESC LIMIT 1",
      {user_id, purpose});
  if (!row)
    return {};
  CodeCheck result{CodeStatus::invalid, user_id, row->integer("id"), row->text("target")};
  // At five recorded wrong tries the code answers exhausted, even for the right value.
  if (row->integer("attempts") >= kMaxCodeAttempts) {
    result.status = CodeStatus::exhausted;
  } else if (!auth::constant_time_equals(row->text("code_hash"), auth::sha256_hex(code))) {
    db.execute("UPDATE one_time_codes SET attempts = attempts + 1 WHERE id = ?", {result.code_id});
  } else {
    // Expiry is only judged after a match, so a wrong guess at an expired code still counts an
    // attempt.
    result.status = expired(*row) ? CodeStatus::expired : CodeStatus::ok;
  }
  return result;
}

CodeCheck check_code(db::Connection& db, const std::string& purpose, const std::string& code) {
  // No attempts are counted on this path; a wrong value simply finds no row and yields the default
  // invalid result.
  auto row = db.query_one(
      "SELECT id, user_id, target, expires_at FROM one_time_codes "
      "WHERE purpose = ? AND code_hash = ? AND used_at IS NULL",
      {purpose, auth::sha256_hex(code)});
  if (!row)
    return {};
  return {expired(*row) ? CodeStatus::expired : CodeStatus::ok, row->integer("user_id"),
          row->integer("id"), row->text("target")};
}

void mark_code_used(db::Connection& db, int64_t code_id) {
  db.execute("UPDATE one_time_codes SET used_at = ? WHERE id = ?", {db::now_timestamp(), code_id});
}

}  // namespace tovu::core
