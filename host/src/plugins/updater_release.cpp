/*
 * Turns the update endpoint's template and its JSON answer into a release. fill_endpoint
 * substitutes the placeholders into a URL. parse_update_answer reads the answer into an
 * UpdateRelease or an error text. compare_versions orders dotted numeric versions.
 * parse_update_answer uses compare_versions to reject a version that is not dotted, and both rely
 * on version_parts, which splits a version into numbers.
 */
#include "plugins/updater_release.h"

#include <charconv>
#include <vector>

namespace tovu::plugins {
namespace {

// The next search starts after the inserted text, so a replacement that itself contains `from` is
// not expanded again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Splits "v1.0.34" into {1, 0, 34}. Each dot-separated part must be a non-empty run of decimal
// digits that fits an unsigned long, so "1..2", "1.", "1.2a", "-1" and an overflowing part all
// give nothing.
std::optional<std::vector<unsigned long>> version_parts(std::string_view version) {
  if (version.starts_with('v')) {
    version.remove_prefix(1);
  }
  std::vector<unsigned long> parts;
  while (true) {
    const auto dot = version.find('.');
    const std::string_view part = version.substr(0, dot);
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Checking `end` rejects a part that merely starts with digits, such as "2a".
    if (part.empty() || error != std::errc() || end != part.data() + part.size()) {
      return std::nullopt;
    }
    parts.push_back(value);
    // With no dot left, substr(0, npos) took the whole remainder, so that was the last part.
    if (dot == std::string_view::npos) {
      return parts;
    }
    version.remove_prefix(dot + 1);
  }
}

// A missing or null key gives nothing, a string gives its content, and any other JSON value gives
// its serialized form, so a number 5 becomes "5".
std::optional<std::string> optional_text(const shell::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    return std::nullopt;
  }
  if (it->is_string()) {
    return it->get<std::string>();
  }
  return it->dump();
}

}  // namespace

std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view current_version) {
  std::string url(endpoint);
  replace_all(url, "{{target}}", target);
  replace_all(url, "{{arch}}", arch);
  replace_all(url, "{{current_version}}", current_version);
  return url;
}

// The shorter list is padded with zeros so "1.2" equals "1.2.0". Vector comparison then goes part
// by part: "1.10" against "1.9" compares {1,10} with {1,9} and gives 1.
std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  auto left = version_parts(a);
  auto right = version_parts(b);
  if (!left || !right) {
    return std::nullopt;
  }
  const auto size = std::max(left->size(), right->size());
  left->resize(size, 0);
  right->resize(size, 0);
  return *left < *right ? -1 : (*left == *right ? 0 : 1);
}

std::variant<UpdateRelease, std::string> parse_update_answer(std::string_view body,
                                                             std::string_view platform) {
  // Exceptions are off, so a malformed body yields a discarded value instead of throwing.
  const auto json = shell::Json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return std::string("the update answer is not a JSON object");
  }
  UpdateRelease release;
  // `name` is consulted only when the `version` key is absent; a present but unusable `version` is
  // an error.
  const auto version = json.contains("version") ? json.find("version") : json.find("name");
  if (version == json.end() || !version->is_string() ||
      version->get_ref<const std::string&>().empty()) {
    return std::string("the update answer has no `version`");
  }
  release.version = version->get<std::string>();
  // Only whether the comparison succeeds matters here: it accepts exactly the versions
  // version_parts can split.
  if (!compare_versions(release.version, "0")) {
    return "the update answer's version \"" + release.version + "\" is not a dotted version";
  }
  release.notes = optional_text(json, "notes");
  release.pub_date = optional_text(json, "pub_date");

  // A top-level `url` takes precedence. `platforms` is looked at only without one, and its entry
  // for `platform` must be an object.
  const shell::Json* location = &json;
  if (!json.contains("url") && json.contains("platforms")) {
    const auto& platforms = json["platforms"];
    const auto entry = platforms.is_object() ? platforms.find(platform) : platforms.end();
    if (entry == platforms.end() || !entry->is_object()) {
      return "the update answer has no package for " + std::string(platform);
    }
    location = &*entry;
  }
  const auto url = location->find("url");
  const auto signature = location->find("signature");
  // The url is checked before the signature, so an answer missing both reports the url.
  if (url == location->end() || !url->is_string() || url->get_ref<const std::string&>().empty()) {
    return std::string("the update answer has no package `url`");
  }
  if (signature == location->end() || !signature->is_string() ||
      signature->get_ref<const std::string&>().empty()) {
    return std::string("the update answer has no `signature`");
  }
  release.url = url->get<std::string>();
  release.signature = signature->get<std::string>();
  return release;
}

}  // namespace tovu::plugins
