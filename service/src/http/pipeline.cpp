#include "http/pipeline.hpp"

#include <spdlog/spdlog.h>

#include "http/bounded_json.hpp"
#include "http/http_error.hpp"

namespace tovu::http {

Pipeline::Pipeline(Router router, Cors cors, std::optional<std::filesystem::path> web_root)
    : router_(std::move(router)), cors_(std::move(cors)) {
  if (web_root)
    static_files_.emplace(*web_root);
}

namespace {

// Forms and some clients send PUT, PATCH and DELETE as a POST naming the real method in
// `_method` (query or body field).
void apply_method_override(Request& request) {
  if (request.method != "POST")
    return;
  std::optional<std::string> wanted = request.query("_method");
  if (!wanted && request.body.find("\"_method\"") != std::string::npos) {
    const auto body = parse_bounded_json(request.body).value;
    if (body.is_object() && body.contains("_method") && body["_method"].is_string())
      wanted = body["_method"].get<std::string>();
  }
  if (!wanted)
    return;
  for (char& c : *wanted)
    c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
  if (*wanted == "PUT" || *wanted == "PATCH" || *wanted == "DELETE")
    request.method = *wanted;
}

}  // namespace

Response Pipeline::dispatch(Request& request) const {
  apply_method_override(request);
  if (auto preflight = cors_.preflight(request))
    return *preflight;
  const bool api = request.path == "/api" || request.path.starts_with("/api/");
  const Router::Match match = router_.find(request);
  if (match.handler != nullptr)
    return (*match.handler)(request);
  if (match.path_known)
    throw HttpError(405, "Método não permitido.");
  if (!api && static_files_) {
    if (auto page = static_files_->serve(request))
      return *page;
  }
  throw HttpError(404, "Não encontrado.");
}

Response Pipeline::answer(Request& request) const {
  Response response;
  try {
    response = dispatch(request);
  } catch (const HttpError& error) {
    response = error.to_response();
  } catch (const std::exception& error) {
    spdlog::error("{} {} failed: {}", request.method, request.path, error.what());
    response = HttpError(500, "Erro interno do servidor.").to_response();
  }
  cors_.decorate(request, response);
  return response;
}

}  // namespace tovu::http
