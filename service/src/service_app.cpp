#include "service_app.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "core/health_routes.hpp"
#include "http/server.hpp"
#include "settings.hpp"

namespace tovu {

namespace {

void prepare_data_dir(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  // The data directory will hold the database and generated secrets: owner only.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
}

http::Router build_router() {
  http::Router router;
  core::register_health_routes(router);
  return router;
}

}  // namespace

int run_service(int argc, const char* const argv[]) {
  // Logs go to standard error; standard output carries only the "listening on" line.
  spdlog::set_default_logger(spdlog::stderr_color_mt("tovu-service"));
  Settings settings;
  try {
    settings = parse_settings(argc, argv);
  } catch (const std::invalid_argument& error) {
    std::cerr << "tovu-service: " << error.what() << "\n" << usage_text();
    return 2;
  }
  if (!settings.command.empty()) {
    std::cerr << "tovu-service: unknown command " << settings.command.front() << "\n"
              << usage_text();
    return 2;
  }
  try {
    prepare_data_dir(settings.data_dir);
    http::ServerOptions options;
    options.host = settings.listen_host;
    options.port = settings.listen_port;
    options.threads = settings.threads;
    options.web_root = settings.web_root;
    options.allowed_origins = settings.allowed_origins;
    http::Server server(options, build_router());
    std::printf("tovu-service listening on http://%s:%u\n", settings.listen_host.c_str(),
                static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    spdlog::info("data directory {}", settings.data_dir.string());
    server.run();
    spdlog::info("stopped");
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "tovu-service: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace tovu
