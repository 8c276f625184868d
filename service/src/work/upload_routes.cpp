/*
 * Handles files for card fields in two steps. upload_file stores the bytes under a random storage
 * key and returns a one-time token, and attach_file spends that token to link the file to a card's
 * file field and refresh the field's shown text. delete_file unlinks a file, serve_file returns
 * stored bytes for a signed key with headers chosen by type, and purge_unattached_uploads clears
 * expired and spent tokens. The handlers and the purge share one UploadStorage holding the store,
 * the signed URLs and the incoming directory.
 */
#include "work/upload_routes.hpp"

#include <spdlog/spdlog.h>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "auth/crypto.hpp"
#include "auth/session.hpp"
#include "db/clock.hpp"
#include "http/body_fields.hpp"
#include "http/http_error.hpp"
#include "http/multipart.hpp"
#include "realtime/publisher.hpp"
#include "work/card_events.hpp"
#include "work/field_values.hpp"
#include "work/structure_fields.hpp"

namespace tovu::work {

namespace {

using auth::EnvironmentRole;
using http::BodyFields;
using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

// 25 MiB per file, at most 50 unspent and unexpired tokens per user, and a token lifetime of one
// day.
constexpr size_t kMaxFileBytes = 25 * 1024 * 1024;
constexpr int64_t kMaxPendingUploads = 50;
constexpr auto kTokenLife = std::chrono::hours(24);
constexpr const char* kFileNotFound = "Arquivo não encontrado.";
constexpr const char* kBadToken = "O arquivo enviado não vale mais: envie-o de novo.";

// What the browser called the file, as a display name only: its last path part, without
// control characters or quotes, at most 200 bytes of whole characters.
std::string display_name(std::string_view sent) {
  // Only the part after the last slash or backslash is kept, so "C:\tmp\a.pdf" becomes "a.pdf".
  if (const auto slash = sent.find_last_of("/\\"); slash != std::string_view::npos)
    sent.remove_prefix(slash + 1);
  std::string name;
  for (char c : sent)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && c != '"')
      name += c;
  if (name.size() > 200) {
    // If byte 200 is a UTF-8 continuation byte, the cut moves back to that character's lead byte.
    // For example, a two-byte "ç" at bytes 199 and 200 is dropped whole rather than split.
    size_t end = 200;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
      --end;
    name.resize(end);
  }
  // A name that fails the line rule or ends up empty is shown as "arquivo".
  if (http::text_rule_fault(name, http::text_rule::kLine, "name") || name.empty())
    return "arquivo";
  return name;
}

// The extension of a display name: letters and digits only, lower case, at most 16.
std::string extension_of(const std::string& name) {
  // Examples: "Relatório.PDF" gives "pdf" and "a.tar.gz" gives "gz", while "foo." and "x.p-df"
  // give "".
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos || dot + 1 == name.size())
    return "";
  std::string extension = name.substr(dot + 1);
  if (extension.size() > 16 || !std::all_of(extension.begin(), extension.end(),
                                            [](unsigned char c) { return std::isalnum(c) != 0; }))
    return "";
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

std::string read_whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Response upload_file(AppContext& context, Request& request, const UploadStorage& uploads) {
  const auto caller = auth::authenticate(context, request);
  // The boundary comes from the Content-Type header. A request that is not multipart gets a 422
  // with the same select_a_file code as a missing file.
  const auto boundary = http::multipart_boundary(request.header("Content-Type").value_or(""));
  if (!boundary)
    throw http::unprocessable("Envie o arquivo como formulário.", {{"file", "select_a_file"}});
  http::MultipartLimits limits;
  limits.max_files = 1;
  limits.max_file_bytes = kMaxFileBytes;
  // The form's parts are written under uploads.incoming, and only the part named file is used.
  auto form = http::parse_multipart(request.body, *boundary, uploads.incoming, limits);
  const auto file = std::find_if(form.files.begin(), form.files.end(),
                                 [](const auto& f) { return f.field == "file"; });
  if (file == form.files.end())
    throw http::unprocessable("Escolha um arquivo.", {{"file", "select_a_file"}});
  auto& db = context.db();
  const std::string now = db::now_timestamp();
  // Counts this user's tokens that are neither spent nor expired; at 50, the upload is refused
  // with a 429 before anything is stored.
  const int64_t pending =
      db.query_one(
            "SELECT COUNT(*) AS n FROM uploads WHERE user_id = ? AND used_at IS NULL AND "
            "expires_at > ?",
            {caller.user.id, now})
          ->integer("n");
  if (pending >= kMaxPendingUploads)
    throw HttpError(429, "Muitos arquivos enviados sem uso. Tente mais tarde.");
  const std::string name = display_name(file->client_name);
  const std::string extension = extension_of(name);
  // The storage key and the token are independent random values. The key names the stored bytes;
  // the token goes back to the client, and only its SHA-256 is kept.
  const std::string key = auth::random_token(24);
  const std::string token = auth::random_token(32);
  // The bytes are stored before the row exists. If the insert throws, the stored object is removed
  // before the error propagates.
  uploads.store.put(key, read_whole(file->stored_at));
  try {
    db.insert(
        "INSERT INTO uploads (token_hash, user_id, storage_key, name, extension, size_bytes, "
        "created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {auth::sha256_hex(token), caller.user.id, key, name, extension,
         static_cast<int64_t>(file->size), now,
         db::to_timestamp(std::chrono::system_clock::now() + kTokenLife)});
  } catch (...) {
    uploads.store.remove(key);
    throw;
  }
  // The token is returned as path, the field attach_file reads it from.
  return Response::json(201,
                        {{"file", {{"path", token}, {"name", name}, {"extension", extension}}}});
}

Response attach_file(AppContext& context, Request& request, const UploadStorage& uploads) {
  const auto caller = auth::authenticate(context, request);
  BodyFields fields(request.json_body());
  // path carries the token returned by upload_file.
  const std::string token = fields.text("path", "select_a_file");
  const int64_t field_id = fields.integer("input_card_id", "Informe o campo.");
  const std::string uuid = fields.text("uuid_card", "Informe o card.");
  const auto name_sent = fields.optional_text("name");
  fields.check();
  auto& db = context.db();
  auto tx = db.transaction();
  // The card must be reachable with edit rights, and the field must be one of its fields of type
  // file.
  auto card = require_card_by_uuid(db, caller.user.id, uuid, EnvironmentRole::edit);
  const auto target = require_value_target(db, caller.user.id, std::move(card), field_id);
  if (target.field.type != "file")
    throw http::unprocessable("O campo não recebe arquivos.",
                              {{"input_card_id", "O campo não recebe arquivos."}});
  // The token is the uploader's alone, good once and for a day.
  auto upload = db.query_one(
      "SELECT id, storage_key, name, extension, size_bytes FROM uploads WHERE token_hash = ? AND "
      "user_id = ? AND used_at IS NULL AND expires_at > ?",
      {auth::sha256_hex(token), caller.user.id, db::now_timestamp()});
  if (!upload)
    throw http::unprocessable(kBadToken, {{"path", kBadToken}});
  const std::string now = db::now_timestamp();
  // The token is marked spent in the same transaction as the attachment, so a later failure rolls
  // both back, and once committed the token no longer matches the lookup.
  db.execute("UPDATE uploads SET used_at = ? WHERE id = ?", {now, upload->integer("id")});
  // A non-empty name sent with the request replaces the uploaded one, cleaned by display_name the
  // same way.
  const std::string name =
      name_sent && !name_sent->empty() ? display_name(*name_sent) : upload->text("name");
  const int64_t value_id = value_row(db, target.card.id, target.field.id);
  // The shown value is read before the file row is added, so the history entry compares the old
  // text with the new.
  const auto before = displayed_value(db, value_id);
  const int64_t file_id = db.insert(
      "INSERT INTO content_input_files (content_input_id, input_card_id, card_id, storage_key, "
      "name, extension, size_bytes, user_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {value_id, target.field.id, target.card.id, upload->text("storage_key"), name,
       upload->text("extension"), upload->integer("size_bytes"), caller.user.id, now});
  // The value's text is its first file's name.
  db.execute(
      "UPDATE content_inputs SET content = (SELECT name FROM content_input_files WHERE "
      "content_input_id = ? ORDER BY id LIMIT 1), updated_at = ? WHERE id = ?",
      {value_id, now, value_id});
  const auto entry = record_value_change(db, caller.user.id, target, before, name);
  json file = uploads.file_json(*db.query_one(
      "SELECT id, content_input_id, input_card_id, storage_key, name, extension, size_bytes FROM "
      "content_input_files WHERE id = ?",
      {file_id}));
  // Events are published only after commit, tagged with the requester's socket id. A history event
  // goes out only when record_value_change returned an entry.
  tx.commit();
  const std::string socket = realtime::requester_socket_id(request);
  publish_card_updated(context, target.card.id, socket);
  if (entry)
    publish_history_appended(context, target.card.id, *entry, socket);
  return Response::json(201, {{"id", file_id}, {"content_inputs_id", value_id}, {"file", file}});
}

Response delete_file(AppContext& context, Request& request, const UploadStorage& uploads) {
  const auto caller = auth::authenticate(context, request);
  const int64_t file_id = path_id(request, "id", kFileNotFound);
  auto& db = context.db();
  auto tx = db.transaction();
  auto row = db.query_one(
      "SELECT card_id, input_card_id, content_input_id, storage_key, name FROM "
      "content_input_files WHERE id = ?",
      {file_id});
  if (!row)
    throw HttpError(404, kFileNotFound);
  // Edit rights are checked through the file's own card and field, not through anything in the
  // request.
  const auto target = require_value_target(
      db, caller.user.id,
      require_card(db, caller.user.id, row->integer("card_id"), EnvironmentRole::edit),
      row->integer("input_card_id"));
  const int64_t value_id = row->integer("content_input_id");
  const auto before = displayed_value(db, value_id);
  db.execute("DELETE FROM content_input_files WHERE id = ?", {file_id});
  // With no file left, content falls back to the text 'null'; otherwise it becomes the name of the
  // lowest-id remaining file.
  db.execute(
      "UPDATE content_inputs SET content = COALESCE((SELECT name FROM content_input_files WHERE "
      "content_input_id = ? ORDER BY id LIMIT 1), 'null'), updated_at = ? WHERE id = ?",
      {value_id, db::now_timestamp(), value_id});
  // The storage key is handed to uploads.remove_after_commit together with the connection rather
  // than removed here.
  uploads.remove_after_commit(db, {row->text("storage_key")});
  auto entry =
      record_value_change(db, caller.user.id, target, before, displayed_value(db, value_id));
  if (!entry)
    // Another file of the same name is left: the removal is still worth a line.
    entry = record_value_change(db, caller.user.id, target, row->text("name"), std::nullopt);
  tx.commit();
  const std::string socket = realtime::requester_socket_id(request);
  publish_card_updated(context, target.card.id, socket);
  publish_history_appended(context, target.card.id, *entry, socket);
  return Response::json({{"message", "Arquivo deletado com sucesso"}});
}

// Unknown or empty extensions are served as application/octet-stream.
std::string media_type(const std::string& extension) {
  static const std::map<std::string, std::string, std::less<>> kTypes = {
      {"png", "image/png"},       {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},       {"webp", "image/webp"},     {"bmp", "image/bmp"},
      {"svg", "image/svg+xml"},   {"mp3", "audio/mpeg"},      {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},       {"m4a", "audio/mp4"},       {"mp4", "video/mp4"},
      {"webm", "video/webm"},     {"mov", "video/quicktime"}, {"pdf", "application/pdf"},
      {"txt", "text/plain"},      {"csv", "text/csv"},        {"json", "application/json"},
      {"zip", "application/zip"}, {"html", "text/html"},      {"htm", "text/html"}};
  const auto found = kTypes.find(extension);
  return found == kTypes.end() ? "application/octet-stream" : found->second;
}

// "attachment; filename=..." with an ASCII fallback and the UTF-8 name.
std::string disposition(bool inline_view, const std::string& name) {
  std::string ascii;
  std::string encoded;
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Example: "ação.pdf" gives the ASCII fallback "a____o.pdf" and the encoded name
  // "a%C3%A7%C3%A3o.pdf". Each byte outside ASCII becomes one underscore in the fallback.
  for (unsigned char c : name) {
    ascii += (c < 0x80 && c != '\\' && c != '"' && c >= 0x20) ? static_cast<char>(c) : '_';
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return std::string(inline_view ? "inline" : "attachment") + "; filename=\"" + ascii +
         "\"; filename*=UTF-8''" + encoded;
}

Response serve_file(AppContext& context, Request& request, const UploadStorage& uploads) {
  const std::string& key = request.param("key");
  // The key, expires and signature are checked by uploads.urls. An expired link and any other
  // failure get different 403 messages.
  const auto check = uploads.urls.check(key, request.query("expires").value_or(""),
                                        request.query("signature").value_or(""));
  if (check == files::SignedUrls::Check::expired)
    throw HttpError(403, "O endereço do arquivo expirou.");
  if (check != files::SignedUrls::Check::valid)
    throw HttpError(403, "Endereço de arquivo inválido.");
  auto row = [&] {
    auto& db = context.db();
    return db.query_one("SELECT name, extension FROM content_input_files WHERE storage_key = ?",
                        {key});
  }();
  std::optional<std::string> bytes;
  // Bytes are read only when a file row names the key and FileStore accepts the key's form; every
  // other case gets the same 404.
  if (row && files::FileStore::is_valid_key(key))
    bytes = uploads.store.get(key);
  if (!bytes)
    throw HttpError(404, kFileNotFound);
  // The served type comes from the stored extension, not from the bytes, and nosniff tells the
  // browser to keep to it.
  const std::string type = media_type(row->text("extension"));
  // Images, audio and video show in the page; SVG can carry script, so it never does.
  const bool inline_view = (type.starts_with("image/") && type != "image/svg+xml") ||
                           type.starts_with("audio/") || type.starts_with("video/");
  Response response;
  response.body = std::move(*bytes);
  response.headers.set("Content-Type", type);
  response.headers.set("X-Content-Type-Options", "nosniff");
  response.headers.set("Content-Disposition", disposition(inline_view, row->text("name")));
  // default-src 'none' with sandbox is sent for every type, HTML and SVG included.
  response.headers.set("Content-Security-Policy", "default-src 'none'; sandbox");
  // private keeps shared caches from storing the file, while the browser may reuse it for an hour.
  response.headers.set("Cache-Control", "private, max-age=3600");
  return response;
}

}  // namespace

// Collects the storage keys of expired, unspent tokens before their rows are deleted. Rows of
// spent tokens are deleted too, but their stored objects stay, since attached files use those
// keys. Returns the number of expired unspent uploads, not the number of deleted rows.
int purge_unattached_uploads(db::Connection& db, const UploadStorage& uploads) {
  const std::string now = db::now_timestamp();
  std::vector<std::string> keys;
  auto tx = db.transaction();
  for (const auto& row :
       db.query("SELECT storage_key FROM uploads WHERE used_at IS NULL AND expires_at <= ?", {now}))
    keys.push_back(row.text("storage_key"));
  db.execute("DELETE FROM uploads WHERE used_at IS NOT NULL OR expires_at <= ?", {now});
  const int count = static_cast<int>(keys.size());
  uploads.remove_after_commit(db, std::move(keys));
  tx.commit();
  return count;
}

void register_upload_routes(http::Router& router, AppContext& context,
                            std::shared_ptr<const UploadStorage> uploads) {
  // Each wrapped handler holds the shared_ptr, so the storage lives as long as the routes. context
  // is captured by reference and must outlive the router.
  const auto with_uploads = [&context, uploads](auto handler) {
    return [&context, uploads, handler](Request& request) {
      return handler(context, request, *uploads);
    };
  };
  // Only the upload route is registered as heavy.
  router.post("/api/inputs/upload-file", with_uploads(upload_file), http::Cost::heavy);
  router.post("/api/input/upload-data-file", with_uploads(attach_file));
  router.del("/api/inputs/delete-data-file/{id}", with_uploads(delete_file));
  router.get("/api/files/{key}", with_uploads(serve_file));
}

}  // namespace tovu::work
