/*
 * Reads and checks an item's fields from a JSON request body, and answers a few database lookups
 * that the item routes share. The text readers go through optional_text_value, which tells an
 * absent or null key apart from a value that is not a string. A wrong type or text that cannot be
 * parsed is recorded with fields.reject, and the reader then answers nothing, so the caller can
 * gather every problem before it calls check. Priorities are matched after folded lower-cases the
 * text, folds the listed accents and trims spaces and tabs.
 */
#include "work/card_fields.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "work/environment_access.hpp"
#include "work/work_dates.hpp"

namespace tovu::work {

namespace {

// Lower-case ASCII with the Portuguese accents folded, for matching words.
std::string folded(const std::string& text) {
  // Each accented letter is matched as its whole byte sequence and maps to one plain letter.
  // Capital accented letters map straight to lower case here, because tolower below changes only
  // single bytes.
  static constexpr std::array<std::pair<const char*, char>, 24> kAccents = {{
      {"á", 'a'}, {"à", 'a'}, {"â", 'a'}, {"ã", 'a'}, {"é", 'e'}, {"ê", 'e'},
      {"í", 'i'}, {"ó", 'o'}, {"ô", 'o'}, {"õ", 'o'}, {"ú", 'u'}, {"ç", 'c'},
      {"Á", 'a'}, {"À", 'a'}, {"Â", 'a'}, {"Ã", 'a'}, {"É", 'e'}, {"Ê", 'e'},
      {"Í", 'i'}, {"Ó", 'o'}, {"Ô", 'o'}, {"Õ", 'o'}, {"Ú", 'u'}, {"Ç", 'c'},
  }};
  std::string out;
  // At each position the accent table is tried first; otherwise one byte is lower-cased and
  // copied. Example: "Média" becomes "media".
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [accent, plain] : kAccents) {
      const std::string_view mark(accent);
      if (text.compare(i, mark.size(), mark) == 0) {
        out += plain;
        i += mark.size();
        replaced = true;
        break;
      }
    }
    if (!replaced)
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
  }
  // Spaces and tabs are trimmed at both ends after folding; empty text, or text of only blanks,
  // answers an empty string.
  const auto first = out.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  return out.substr(first, out.find_last_not_of(" \t") - first + 1);
}

// Sets present to whether the body holds the key at all. Absent or null answers nothing, any value
// that is not a string is rejected, and a string is answered untrimmed.
std::optional<std::string> optional_text_value(http::BodyFields& fields, const char* name,
                                               bool& present) {
  const auto& body = fields.raw();
  present = body.is_object() && body.contains(name);
  if (!present || body[name].is_null())
    return std::nullopt;
  if (!body[name].is_string()) {
    fields.reject(name, std::string("O campo ") + name + " deve ser um texto.");
    return std::nullopt;
  }
  return body[name].get<std::string>();
}

template <typename Parse>
std::optional<std::string> read_date(http::BodyFields& fields, const char* name, Parse parse) {
  bool present = false;
  auto text = optional_text_value(fields, name, present);
  // Blank text counts as no date, like null, so a date can be cleared; only text that is not blank
  // reaches the parser.
  if (!text || text->find_first_not_of(" \t") == std::string::npos)
    return std::nullopt;
  auto parsed = parse(*text);
  // A failed parse is recorded on fields and still answered as empty, so the caller goes on
  // reading the other fields.
  if (!parsed)
    fields.reject(name, std::string("O campo ") + name + " não é uma data válida.");
  return parsed;
}

}  // namespace

std::optional<std::string> priority_from_text(const std::string& text) {
  // The keys are already folded, so "Média", "MEDIA" and " media " all match "media"; the second
  // value is the stored spelling.
  static constexpr std::array<std::pair<const char*, const char*>, 8> kNames = {{
      {"urgente", "Urgente"},
      {"urgent", "Urgente"},
      {"alta", "Alta"},
      {"high", "Alta"},
      {"media", "Média"},
      {"medium", "Média"},
      {"baixa", "Baixa"},
      {"low", "Baixa"},
  }};
  const std::string key = folded(text);
  for (const auto& [word, stored] : kNames) {
    if (key == word)
      return std::string(stored);
  }
  return std::nullopt;
}

std::optional<std::string> read_priority(http::BodyFields& fields, const char* name) {
  bool present = false;
  auto text = optional_text_value(fields, name, present);
  // Null, absent, blank and the word no_priority all mean no priority, and none of them is an
  // error.
  if (!text || folded(*text).empty() || folded(*text) == "no_priority")
    return std::nullopt;
  auto priority = priority_from_text(*text);
  if (!priority)
    fields.reject(name, "Prioridade desconhecida.");
  return priority;
}

std::optional<std::string> read_moment(http::BodyFields& fields, const char* name) {
  return read_date(fields, name, [](const std::string& text) { return parse_moment(text); });
}

std::optional<std::string> read_day(http::BodyFields& fields, const char* name) {
  return read_date(fields, name, [](const std::string& text) { return parse_day(text); });
}

// An absent or null key gives an empty list without error. A value that is not an array, or a list
// longer than limit, is rejected whole.
std::vector<int64_t> read_ids(http::BodyFields& fields, const char* name, size_t limit) {
  std::vector<int64_t> ids;
  const auto& body = fields.raw();
  if (!body.is_object() || !body.contains(name) || body[name].is_null())
    return ids;
  const auto& list = body[name];
  if (!list.is_array() || list.size() > limit) {
    fields.reject(name, std::string("O campo ") + name + " deve ser uma lista de até " +
                            std::to_string(limit) + " ids.");
    return ids;
  }
  for (const auto& entry : list) {
    // A single entry that is not a positive integer rejects the field and throws away the ids
    // gathered so far.
    if (!entry.is_number_integer() || entry.get<int64_t>() <= 0) {
      fields.reject(name, std::string("O campo ") + name + " deve conter apenas ids.");
      return {};
    }
    const int64_t id = entry.get<int64_t>();
    // Duplicates are dropped and first order is kept, so [3, 3, 5] gives [3, 5]; limit counts the
    // entries before this step.
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
      ids.push_back(id);
  }
  return ids;
}

bool section_in_environment(db::Connection& db, int64_t pipeline_id, int64_t environment_id) {
  return db
      .query_one(
          "SELECT 1 FROM pipelines WHERE id = ? AND environment_id = ? AND deleted_at IS NULL",
          {pipeline_id, environment_id})
      .has_value();
}

// An empty section gives kGap. Otherwise top gives first minus kGap and bottom gives last plus
// kGap: sort values from 1024 to 4096 give 0 for top and 5120 for bottom. Repeated top inserts go
// below zero.
int64_t edge_position(db::Connection& db, int64_t pipeline_id, bool top) {
  // Gaps leave room for later moves without renumbering the section.
  constexpr int64_t kGap = 1024;
  auto row = db.query_one(
      "SELECT MIN(sort_card) AS first, MAX(sort_card) AS last FROM card_pivots WHERE "
      "pipeline_id = ?",
      {pipeline_id});
  // MIN and MAX are null when the section has no placements, and the row itself may be missing.
  if (!row || row->is_null("first"))
    return kGap;
  return top ? row->integer("first") - kGap : row->integer("last") + kGap;
}

// Holding any role counts; which role it is does not matter here.
bool holds_role(db::Connection& db, int64_t user_id, int64_t environment_id) {
  return effective_role(db, user_id, environment_id).has_value();
}

bool company_member(db::Connection& db, int64_t user_id, int64_t company_id) {
  return db
      .query_one("SELECT 1 FROM enterprise_members WHERE enterprise_id = ? AND user_id = ?",
                 {company_id, user_id})
      .has_value();
}

}  // namespace tovu::work
