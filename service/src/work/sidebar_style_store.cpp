/*
 * Reads and writes one stored layout map per company and user, kept as serialized JSON text in
 * sidebar_styles.
 */
#include "work/sidebar_style_store.hpp"

#include "db/clock.hpp"
#include "http/bounded_json.hpp"

namespace tovu::work {

nlohmann::json load_sidebar_style(db::Connection& db, int64_t company_id, int64_t user_id) {
  auto row =
      db.query_one("SELECT style FROM sidebar_styles WHERE enterprise_id = ? AND user_id = ?",
                   {company_id, user_id});
  if (!row)
    return nlohmann::json::object();
  auto parsed = http::parse_bounded_json(row->text("style"));
  // A stored value that does not parse to an object is treated like a missing row, so the caller
  // gets {}.
  return parsed.value.is_object() ? parsed.value : nlohmann::json::object();
}

void save_sidebar_style(db::Connection& db, int64_t company_id, int64_t user_id,
                        const nlohmann::json& style) {
  // Inserts the row for the company and user pair, or replaces its style, and stamps updated_at
  // either way.
  db.execute(
      "INSERT INTO sidebar_styles (enterprise_id, user_id, style, updated_at) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (enterprise_id, user_id) DO UPDATE SET style = excluded.style, updated_at = "
      "excluded.updated_at",
      {company_id, user_id, style.dump(), db::now_timestamp()});
}

}  // namespace tovu::work
