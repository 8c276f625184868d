#include "http/pipeline.hpp"

#include <spdlog/spdlog.h>

#include "http/http_error.hpp"

namespace tovu::http {

Pipeline::Pipeline(Router router, Cors cors, std::optional<std::filesystem::path> web_root)
    : router_(std::move(router)), cors_(std::move(cors)) {
  if (web_root)
    static_files_.emplace(*web_root);
}

Response Pipeline::dispatch(Request& request) const {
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
