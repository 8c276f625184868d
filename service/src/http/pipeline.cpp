/*
 * Turns a parsed request into a response. route applies the method override, answers CORS
 * preflights, finds a handler or a static page, and throws 404 or 405 otherwise. guarded turns
 * whatever is thrown into a JSON failure answer and adds CORS headers to every result. The
 * synchronous answer runs everything on the caller's thread, while the callback form hands heavy
 * handlers to the worker pool.
 */
#include "http/pipeline.hpp"

#include <spdlog/spdlog.h>

#include "db/database.hpp"
#include "http/bounded_json.hpp"
#include "http/http_error.hpp"

namespace tovu::http {

Pipeline::Pipeline(Router router, Cors cors, std::optional<std::filesystem::path> web_root,
                   WorkerPool* workers)
    : router_(std::move(router)), cors_(std::move(cors)), workers_(workers) {
  // Without a web root, paths outside /api that match no route end in 404.
  if (web_root)
    static_files_.emplace(*web_root);
}

namespace {

// Forms and some clients send PUT, PATCH and DELETE as a POST naming the real method in
// `_method` (query or body field).
void apply_method_override(Request& request) {
  // Only POST can be overridden, and only into PUT, PATCH or DELETE.
  if (request.method != "POST")
    return;
  std::optional<std::string> wanted = request.query("_method");
  // The query value takes precedence, and the body is parsed only when it mentions "_method".
  if (!wanted && request.body.find("\"_method\"") != std::string::npos) {
    const auto body = parse_bounded_json(request.body).value;
    if (body.is_object() && body.contains("_method") && body["_method"].is_string())
      wanted = body["_method"].get<std::string>();
  }
  if (!wanted)
    return;
  // Upper-cased, so "patch" works as well.
  for (char& c : *wanted)
    c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
  if (*wanted == "PUT" || *wanted == "PATCH" || *wanted == "DELETE")
    request.method = *wanted;
}

}  // namespace

Pipeline::Routed Pipeline::route(Request& request) const {
  apply_method_override(request);
  // The override runs first, so CORS and the router see the effective method.
  if (auto preflight = cors_.preflight(request))
    return {std::move(preflight)};
  // API paths never reach static files, so an unknown /api path gets a JSON 404 instead of the web
  // client.
  const bool api = request.path == "/api" || request.path.starts_with("/api/");
  const Router::Match match = router_.find(request);
  if (match.handler != nullptr)
    return {std::nullopt, match.handler, match.cost};
  // Another method has this path, which makes the answer 405 rather than 404.
  if (match.path_known)
    throw HttpError(405, "Método não permitido.");
  if (!api && static_files_) {
    if (auto page = static_files_->serve(request))
      return {std::move(page)};
  }
  throw HttpError(404, "Não encontrado.");
}

Response Pipeline::guarded(Request& request, const std::function<Response()>& produce) const {
  Response response;
  try {
    response = produce();
  } catch (const HttpError& error) {
    response = error.to_response();
  } catch (const db::Unavailable& error) {
    // The database is away (restarting, unreachable): worth trying again shortly.
    spdlog::warn("{} {}: database unavailable: {}", request.method, request.path, error.what());
    response = HttpError(503, "Serviço indisponível no momento. Tente novamente.").to_response();
    // Tells the client to retry after 5 seconds.
    response.headers.set("Retry-After", "5");
  } catch (const std::exception& error) {
    spdlog::error("{} {} failed: {}", request.method, request.path, error.what());
    response = HttpError(500, "Erro interno do servidor.").to_response();
  }
  // Successes and failures alike get CORS headers.
  cors_.decorate(request, response);
  return response;
}

Response Pipeline::answer(Request& request) const {
  return guarded(request, [&] {
    Routed routed = route(request);
    return routed.response ? std::move(*routed.response) : (*routed.handler)(request);
  });
}

void Pipeline::answer(Request request, std::function<void(Response)> done) const {
  // Shared so that the pool task can keep using the same Request after this call returns.
  auto shared = std::make_shared<Request>(std::move(request));
  const Handler* heavy = nullptr;
  Response response = guarded(*shared, [&] {
    Routed routed = route(*shared);
    if (routed.response)
      return std::move(*routed.response);
    // Without a pool, heavy handlers run inline. With one, the empty Response returned here is
    // never sent.
    if (routed.cost == Cost::heavy && workers_ != nullptr) {
      heavy = routed.handler;
      return Response{};
    }
    return (*routed.handler)(*shared);
  });
  // Preflights, static pages, light routes and routing failures are answered here, on the calling
  // thread.
  if (heavy == nullptr)
    return done(std::move(response));
  // The task holds copies of the shared request and of done. heavy points into router_, so this
  // pipeline must outlive the task.
  auto run = [this, shared, heavy, done] {
    done(guarded(*shared, [&] { return (*heavy)(*shared); }));
  };
  // A full queue is answered with 503 and Retry-After 1. That answer bypasses guarded, so CORS is
  // added here; done still runs exactly once.
  if (!workers_->try_submit(std::move(run))) {
    Response busy = HttpError(503, "Servidor ocupado. Tente novamente em instantes.").to_response();
    busy.headers.set("Retry-After", "1");
    cors_.decorate(*shared, busy);
    done(std::move(busy));
  }
}

}  // namespace tovu::http
