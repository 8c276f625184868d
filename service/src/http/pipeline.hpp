#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "http/cors.hpp"
#include "http/router.hpp"
#include "http/static_files.hpp"
#include "http/worker_pool.hpp"

namespace tovu::http {

// What happens to a parsed request, transport aside: CORS, routing, the built web client for
// paths outside /api, and the contract's failure answers for whatever a handler throws.
class Pipeline {
 public:
  // Heavy routes run on `workers` when given; it must outlive the pipeline's use.
  Pipeline(Router router, Cors cors, std::optional<std::filesystem::path> web_root,
           WorkerPool* workers = nullptr);

  // Answers on the calling thread, heavy routes included. Never throws.
  Response answer(Request& request) const;
  // Answers light routes on the calling thread and heavy ones on the worker pool (503 with
  // Retry-After when its queue is full). Calls `done` once, from either thread. Never throws.
  void answer(Request request, std::function<void(Response)> done) const;

 private:
  // A request routed: an answer already (preflight, static file) or the route's handler.
  struct Routed {
    std::optional<Response> response;
    const Handler* handler = nullptr;
    Cost cost = Cost::light;
  };
  Routed route(Request& request) const;
  // Runs `produce`, turning what it throws into the contract's failure answers, and adds CORS.
  Response guarded(Request& request, const std::function<Response()>& produce) const;

  Router router_;
  Cors cors_;
  std::optional<StaticFiles> static_files_;
  WorkerPool* workers_;
};

}  // namespace tovu::http
