/*
 * Turns database rows into the JSON records the client reads for users, companies and roles,
 * builds letter-and-colour avatars, and checks phone numbers. user_record reads one user together
 * with its current and last enterprise in a single joined query, and can hand back the preferences
 * from that same row; preferences_of reads them on their own. Avatars and company colours share
 * one eight-entry palette indexed by `id % 8`, so a record without a chosen colour still gets a
 * stable colour from its id.
 */
#include "core/user_record.hpp"

#include <algorithm>
#include <regex>

#include "http/bounded_json.hpp"

namespace tovu::core {

namespace {

// Indexed by `id % 8` below, so it must keep exactly eight entries.
const char* kPalette[] = {"#5A1880", "#2563EB", "#059669", "#D97706",
                          "#DC2626", "#7C3AED", "#0891B2", "#DB2777"};

// Never passes a colour, so every avatar built in this file takes its colour from the palette.
nlohmann::json avatar_of(const std::string& name, int64_t id) {
  return avatar_record(name, id);
}

// Keeps SQL NULL as JSON null instead of the empty string that Row::text answers for NULL.
nlohmann::json nullable(const db::Row& row, std::string_view column) {
  auto value = row.optional_text(column);
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

nlohmann::json avatar_record(const std::string& name, int64_t id,
                             const std::optional<std::string>& color) {
  // The first character, whole: a name may start with a letter of several UTF-8 bytes.
  size_t length = name.empty() ? 0 : 1;
  // Skips UTF-8 continuation bytes (10xxxxxx): for "Émile" the É takes two bytes, so length ends
  // at 2.
  while (length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
    ++length;
  std::string letter = name.empty() ? "?" : name.substr(0, length);
  // Only a one-byte letter is upper-cased: "ana" gives "A", a multi-byte first letter is kept as
  // written, and an empty name gives "?".
  if (letter.size() == 1)
    letter[0] = static_cast<char>(::toupper(static_cast<unsigned char>(letter[0])));
  const bool chosen = color && !color->empty();
  // An empty chosen colour counts as none; id 10 with no colour picks kPalette[2].
  return {{"letter", letter}, {"color", chosen ? *color : std::string(kPalette[id % 8])}};
}

std::optional<nlohmann::json> user_record(db::Connection& db, int64_t user_id,
                                          nlohmann::json* preferences) {
  // The LEFT JOINs keep the user when there is no current enterprise or no saved state; those
  // uuids then come back NULL.
  auto row = db.query_one(
      "SELECT u.*, e.uuid AS current_enterprise_uuid, le.uuid AS last_enterprise_uuid "
      "FROM users u LEFT JOIN enterprises e ON e.id = u.current_enterprise_id "
      "LEFT JOIN user_enterprise_state s ON s.user_id = u.id "
      "LEFT JOIN enterprises le ON le.id = s.last_enterprise_id WHERE u.id = ?",
      {user_id});
  if (!row)
    return std::nullopt;
  const auto photo = nullable(*row, "profile_photo_path");
  const std::string name = row->text("name");
  // Filled from the row already read, so a caller needing both avoids a second query.
  if (preferences != nullptr) {
    *preferences = {{"language", row->text("language")},
                    {"desktop_theme", row->text("desktop_theme")}};
  }
  // profile_picture and profile_photo_path carry the same value, and current_enterprise is checked
  // for NULL first because Row::integer answers 0 for NULL.
  return nlohmann::json{
      {"id", row->integer("id")},
      {"uuid", row->text("uuid")},
      {"name", name},
      {"email", row->text("email")},
      {"email_verified_at", nullable(*row, "email_verified_at")},
      {"phone", nullable(*row, "phone")},
      {"status", row->text("status")},
      {"away_type", nullable(*row, "away_type")},
      {"profile_picture", photo},
      {"profile_photo_path", photo},
      {"color_icon_enterprise", avatar_of(name, row->integer("id"))},
      {"current_enterprise", row->is_null("current_enterprise_id")
                                 ? nlohmann::json(nullptr)
                                 : nlohmann::json(row->integer("current_enterprise_id"))},
      {"current_enterprise_uuid", nullable(*row, "current_enterprise_uuid")},
      {"last_enterprise_uuid", nullable(*row, "last_enterprise_uuid")},
      {"first_name", nullable(*row, "first_name")},
      {"last_name", nullable(*row, "last_name")},
      {"about", nullable(*row, "about")},
      {"url", nullable(*row, "url")},
      {"company", nullable(*row, "company")},
      {"timezone", nullable(*row, "timezone")},
      {"created_at", row->text("created_at")},
  };
}

nlohmann::json preferences_of(db::Connection& db, int64_t user_id) {
  auto row = db.query_one("SELECT language, desktop_theme FROM users WHERE id = ?", {user_id});
  // JSON null, not an empty object, for an unknown user.
  if (!row)
    return nullptr;
  return {{"language", row->text("language")}, {"desktop_theme", row->text("desktop_theme")}};
}

nlohmann::json company_record(const db::Row& row, std::optional<int64_t> default_company_id) {
  const int64_t id = row.integer("id");
  const std::string name = row.text("name");
  nlohmann::json links = nlohmann::json::array();
  // A NULL links column gives an empty array, and stored text that does not parse to an array is
  // replaced by an empty array too.
  if (auto text = row.optional_text("links")) {
    links = http::parse_bounded_json(*text).value;
    if (!links.is_array())
      links = nlohmann::json::array();
  }
  const auto photo = nullable(row, "photo");
  // color is the stored colour or else the palette's for the id, while color_icon_enterprise
  // always uses the palette; default is true only when a default id was given and equals this
  // row's id.
  return {{"id", id},
          {"uuid", row.text("uuid")},
          {"name", name},
          {"description", nullable(row, "description")},
          {"photo", photo},
          {"profile_photo_path", photo},
          {"links", links},
          {"color", row.optional_text("color").value_or(kPalette[id % 8])},
          {"color_icon_enterprise", avatar_of(name, id)},
          {"default", default_company_id && *default_company_id == id},
          {"created_at", row.text("created_at")}};
}

// No role gives JSON null; a role gives the same string under both role_name and name.
nlohmann::json role_record(const std::optional<std::string>& role) {
  if (!role)
    return nullptr;
  return {{"role_name", *role}, {"name", *role}};
}

bool is_valid_phone(const std::string& phone) {
  // Compiled once, on the first call; the pattern allows 2 to 15 digits after the plus, so
  // "+15551234567" matches while "+0123" and "+1" do not.
  static const std::regex pattern(R"(^\+[1-9][0-9]{1,14}$)");
  return std::regex_match(phone, pattern);
}

}  // namespace tovu::core
