/*
 * Serves desktop releases over HTTP and adds them from the command line. release_command validates
 * a version and target, reads each package with its detached signature, stores the bytes under a
 * randomised name, then upserts the release and its assets in one transaction. The routes read
 * those rows back. published() sorts published releases newest first with compare_versions, and
 * latest and update_check walk that order. package serves a stored file only when release_assets
 * names it. Asset URLs join the public URL to the packages route path.
 */
#include "core/releases.hpp"

#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include "auth/crypto.hpp"
#include "db/clock.hpp"
#include "http/http_error.hpp"
#include "http/static_files.hpp"

namespace tovu::core {

using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

namespace {

// One listed system, a dash, then one listed architecture, e.g. linux-x86_64. It also bounds the
// target part of the file names release_command builds.
const std::regex kTarget("^(darwin|linux|windows)-(aarch64|x86_64|i686|armv7)$");
const std::regex kVersion("^[0-9]+(\\.[0-9]+){0,3}$");

// A release's Debian package is stored as an asset of its own, under the target plus this suffix.
constexpr std::string_view kDebSuffix = "-deb";

// The asset an install asks for: installs from the Debian package say so in X-Tovu-Install-Kind
// and get the package; every other install gets the executable.
std::string asset_target(const Request& request, const std::string& platform) {
  // Only the exact value "deb" selects the package asset: platform linux-x86_64 with the header
  // gives linux-x86_64-deb. A missing or different header leaves the platform unchanged.
  const auto kind = request.header("X-Tovu-Install-Kind");
  return kind && *kind == "deb" ? platform + std::string(kDebSuffix) : platform;
}

bool is_debian_package(const std::string& bytes) {
  // Tests for the ar archive magic followed by debian-binary, the first member of a Debian
  // package.
  return bytes.starts_with("!<arch>\ndebian-binary");
}

std::string package_url(const AppContext& context, const std::string& file_name) {
  std::string base = context.public_url;
  // Trailing slashes are stripped so the join has exactly one slash. A base ending in "//" still
  // yields base/api/desktop/packages/NAME.
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  return base + "/api/desktop/packages/" + file_name;
}

// Assets come ordered by target. Missing notes and published_at become empty strings, and
// is_critical becomes a boolean.
json release_json(const AppContext& context, db::Connection& db, const db::Row& row) {
  json assets = json::array();
  for (const auto& asset :
       db.query("SELECT target, file_name FROM release_assets WHERE release_id = ? ORDER BY target",
                {row.integer("id")})) {
    assets.push_back(
        {{"target", asset.text("target")}, {"url", package_url(context, asset.text("file_name"))}});
  }
  return {{"id", row.integer("id")},
          {"version", row.text("version")},
          {"notes", row.optional_text("notes").value_or("")},
          {"status", row.text("status")},
          {"is_critical", row.integer("is_critical") != 0},
          {"published_at", row.optional_text("published_at").value_or("")},
          {"created_at", row.text("created_at")},
          {"assets", assets}};
}

// Sorted here rather than in SQL because versions compare numerically per component. "1.10" ranks
// newer than "1.9", whereas text order would put "1.9" first. The result is newest first, and
// equal versions keep no defined order.
std::vector<db::Row> published(db::Connection& db) {
  auto rows = db.query(
      "SELECT id, version, notes, status, is_critical, published_at, created_at FROM releases "
      "WHERE status = 'published'");
  std::sort(rows.begin(), rows.end(), [](const db::Row& a, const db::Row& b) {
    return compare_versions(a.text("version"), b.text("version")) > 0;
  });
  return rows;
}

// The newest published release, with the newest per target beside it.
Response latest(AppContext& context, Request&) {
  auto& db = context.db();
  const auto rows = published(db);
  if (rows.empty())
    throw HttpError(404, "Nenhuma versão publicada.");
  // The body is the newest release. per_target maps each target to the first release in
  // newest-first order that has an asset for it, so a target missing from the newest release still
  // points at the latest release that had one.
  json body = release_json(context, db, rows.front());
  json per_target = json::object();
  for (const auto& row : rows) {
    json release = release_json(context, db, row);
    for (const auto& asset : release["assets"]) {
      const std::string target = asset["target"];
      if (!per_target.contains(target))
        per_target[target] = release;
    }
  }
  body["targets"] = per_target;
  return Response::json(body);
}

Response update_check(AppContext& context, Request& request) {
  const std::string platform = request.param("platform");
  const std::string current = request.param("current_version");
  // An unknown platform or a malformed version answers 404 before any query.
  if (!std::regex_match(platform, kTarget) || !std::regex_match(current, kVersion))
    throw HttpError(404, "Plataforma ou versão desconhecida.");
  const std::string target = asset_target(request, platform);
  auto& db = context.db();
  // Walks newest first and stops at the first release not newer than the current one. With current
  // 1.2 and published 1.4 (no asset for this target), 1.3 (asset) and 1.1, release 1.4 is skipped
  // and 1.3 is answered. When no newer release has an asset, the answer is 204.
  for (const auto& row : published(db)) {
    if (compare_versions(row.text("version"), current) <= 0)
      break;
    auto asset = db.query_one(
        "SELECT file_name, signature FROM release_assets WHERE release_id = ? AND target = ?",
        {row.integer("id"), target});
    if (!asset)
      continue;
    return Response::json({{"version", row.text("version")},
                           {"notes", row.optional_text("notes").value_or("")},
                           {"pub_date", row.optional_text("published_at").value_or("")},
                           {"platforms",
                            {{target,
                              {{"url", package_url(context, asset->text("file_name"))},
                               {"signature", asset->text("signature")}}}}}});
  }
  return Response::no_content();
}

Response package(AppContext& context, Request& request, const files::FileStore& packages) {
  const std::string& name = request.param("file_name");
  // Names are the service's own; anything else is not a package of ours.
  auto asset =
      context.db().query_one("SELECT size FROM release_assets WHERE file_name = ?", {name});
  if (!asset)
    throw HttpError(404, "Pacote não encontrado.");
  auto contents = packages.get(name);
  if (!contents)
    throw HttpError(404, "Pacote não encontrado.");
  Response response;
  response.body = std::move(*contents);
  response.headers.set("Content-Type", "application/octet-stream");
  response.headers.set("Content-Disposition", "attachment; filename=\"" + name + "\"");
  response.headers.set("X-Content-Type-Options", "nosniff");
  return response;
}

// Returns nullopt when the file cannot be opened, otherwise its whole contents. Binary mode keeps
// the bytes unchanged where text mode would translate line endings.
std::optional<std::string> read_whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream contents;
  contents << in.rdbuf();
  return std::move(contents).str();
}

}  // namespace

// Splits both strings on '.', and a missing component counts as 0, so "1.2" equals "1.2.0". strtol
// reads leading digits and yields 0 for a non-numeric part. "1.10" against "1.9": 1 equals 1, then
// 10 > 9, so 1. The result is always -1, 0 or 1.
int compare_versions(const std::string& a, const std::string& b) {
  std::istringstream left(a), right(b);
  std::string x, y;
  while (true) {
    const bool has_x = static_cast<bool>(std::getline(left, x, '.'));
    const bool has_y = static_cast<bool>(std::getline(right, y, '.'));
    if (!has_x && !has_y)
      return 0;
    const long nx = has_x ? std::strtol(x.c_str(), nullptr, 10) : 0;
    const long ny = has_y ? std::strtol(y.c_str(), nullptr, 10) : 0;
    if (nx != ny)
      return nx < ny ? -1 : 1;
  }
}

void register_release_routes(http::Router& router, AppContext& context, files::FileStore packages) {
  router.get("/api/releases/latest", bind_context(context, latest));
  router.get("/api/desktop/updates/{platform}/{current_version}",
             bind_context(context, update_check));
  // packages is copied into the lambda, so the route keeps its own FileStore after this call
  // returns. context is captured by reference and must outlive the router.
  router.get("/api/desktop/packages/{file_name}", [&context, packages](Request& request) {
    return package(context, request, packages);
  });
}

namespace {

// One signed file of a release, read from the command line.
struct ReleaseAsset {
  // The platform, or the platform plus "-deb" for the Debian package.
  std::string target;
  std::string bytes;
  // The signature file's text with trailing CR and LF removed.
  std::string signature;
  // Appended to the stored file name: empty for the executable, ".deb" for the Debian package.
  std::string extension;
};

std::optional<ReleaseAsset> read_asset(std::string target, const std::string& package,
                                       const std::string& signature_file) {
  auto bytes = read_whole(package);
  auto signature = read_whole(signature_file);
  // An empty signature file counts as unreadable.
  if (!bytes || !signature || signature->empty()) {
    std::cerr << "tovu-service: cannot read " << package << " or its signature " << signature_file
              << "\n";
    return std::nullopt;
  }
  while (!signature->empty() && (signature->back() == '\n' || signature->back() == '\r'))
    signature->pop_back();
  return ReleaseAsset{std::move(target), std::move(*bytes), std::move(*signature), ""};
}

}  // namespace

// Exit status 2 for usage or input errors, 1 when the store fails, 0 on success. Options after the
// first five arguments may come in any order. A --notes or --deb without enough operands falls
// through to the unknown-option error.
int release_command(db::Database& database, const files::FileStore& packages,
                    const std::vector<std::string>& args) {
  // args: add VERSION TARGET PACKAGE SIGNATURE_FILE [--deb DEB DEB_SIGNATURE_FILE]
  //       [--notes TEXT] [--critical] [--draft]
  if (args.size() < 5 || args[0] != "add") {
    std::cerr << "usage: tovu-service release add VERSION TARGET PACKAGE SIGNATURE_FILE "
                 "[--deb DEB DEB_SIGNATURE_FILE] [--notes TEXT] [--critical] [--draft]\n";
    return 2;
  }
  const std::string& version = args[1];
  const std::string& target = args[2];
  if (!std::regex_match(version, kVersion) || !std::regex_match(target, kTarget)) {
    std::cerr << "tovu-service: the version must be dotted numbers and the target like "
                 "linux-x86_64\n";
    return 2;
  }
  std::vector<ReleaseAsset> assets;
  if (auto asset = read_asset(target, args[3], args[4]))
    assets.push_back(std::move(*asset));
  else
    return 2;
  std::string notes;
  bool critical = false, draft = false;
  for (size_t i = 5; i < args.size(); ++i) {
    if (args[i] == "--notes" && i + 1 < args.size()) {
      notes = args[++i];
    } else if (args[i] == "--critical") {
      critical = true;
    } else if (args[i] == "--draft") {
      draft = true;
    } else if (args[i] == "--deb" && i + 2 < args.size()) {
      auto deb = read_asset(target + std::string(kDebSuffix), args[i + 1], args[i + 2]);
      if (!deb)
        return 2;
      if (!is_debian_package(deb->bytes)) {
        std::cerr << "tovu-service: " << args[i + 1] << " is not a Debian package\n";
        return 2;
      }
      deb->extension = ".deb";
      assets.push_back(std::move(*deb));
      i += 2;
    } else {
      std::cerr << "tovu-service: unknown release option " << args[i] << "\n";
      return 2;
    }
  }

  std::vector<std::string> file_names;
  for (const auto& asset : assets) {
    // Each stored file gets an 8-character random token, e.g. tovu-1.2.0-linux-x86_64-TOKEN.deb.
    // Re-adding the same version and target therefore writes a new file instead of overwriting the
    // one being served.
    file_names.push_back("tovu-" + version + "-" + asset.target + "-" + auth::random_token(8) +
                         asset.extension);
    try {
      packages.put(file_names.back(), asset.bytes);
    } catch (const std::exception& error) {
      std::cerr << "tovu-service: cannot store the package: " << error.what() << "\n";
      return 1;
    }
  }
  auto& db = database.connection();
  auto tx = db.transaction();
  const auto now = db::now_timestamp();
  // Upsert by version. Re-adding replaces notes, status and the critical flag. COALESCE keeps an
  // earlier published_at, so republishing does not move the date, and a draft has no published_at
  // until it is first published.
  db.execute(
      "INSERT INTO releases (version, notes, status, is_critical, published_at, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (version) DO UPDATE SET notes = excluded.notes, "
      "status = excluded.status, is_critical = excluded.is_critical, published_at = "
      "COALESCE(releases.published_at, excluded.published_at)",
      {version, notes, draft ? "draft" : "published", int64_t{critical ? 1 : 0},
       draft ? db::Value(nullptr) : db::Value(now), now});
  // Read back by version because the upsert may have updated an existing row instead of inserting.
  const int64_t id =
      db.query_one("SELECT id FROM releases WHERE version = ?", {version})->integer("id");
  // Upserted per release and target, replacing file name, signature and size. file_names[i] pairs
  // with assets[i] by index.
  for (size_t i = 0; i < assets.size(); ++i) {
    db.execute(
        "INSERT INTO release_assets (release_id, target, file_name, signature, size) VALUES (?, "
        "?, ?, ?, ?) ON CONFLICT (release_id, target) DO UPDATE SET file_name = "
        "excluded.file_name, signature = excluded.signature, size = excluded.size",
        {id, assets[i].target, file_names[i], assets[i].signature,
         static_cast<int64_t>(assets[i].bytes.size())});
  }
  tx.commit();
  std::cout << "release " << version << " for " << target
            << (assets.size() > 1 ? " (and .deb)" : "")
            << (draft ? " saved as draft" : " published") << "\n";
  return 0;
}

}  // namespace tovu::core
