#pragma once

#include <filesystem>
#include <optional>

#include "http/cors.hpp"
#include "http/router.hpp"
#include "http/static_files.hpp"

namespace tovu::http {

// What happens to a parsed request, transport aside: CORS, routing, the built web client for
// paths outside /api, and the contract's failure answers for whatever a handler throws.
class Pipeline {
 public:
  Pipeline(Router router, Cors cors, std::optional<std::filesystem::path> web_root);

  // Never throws.
  Response answer(Request& request) const;

 private:
  Response dispatch(Request& request) const;

  Router router_;
  Cors cors_;
  std::optional<StaticFiles> static_files_;
};

}  // namespace tovu::http
