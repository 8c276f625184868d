#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovu {

inline constexpr std::string_view kDefaultServiceUrl = "http://127.0.0.1:8787";

struct LaunchOptions {
  std::string service_url{kDefaultServiceUrl};  // without a trailing slash
  bool automation = false;
  // Tests only: the instance's D-Bus name in place of the application identifier, so that an
  // automated host stays single-instance on a name no parallel run shares. Empty: not given.
  std::string instance_id;
  // The program name and every argument not consumed here (URIs for the application to open).
  std::vector<std::string> remaining;
};

struct LaunchOptionsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads `--service-url URL` (or `--service-url=URL`; fallback: `env_service_url`, then the
// default) and `--automation`. The service URL must be an absolute http(s) URL.
// `env_instance_id` (the test-only TOVU_TEST_INSTANCE_ID) must be a valid D-Bus application id.
LaunchOptions parse_launch_options(const std::vector<std::string>& args,
                                   const char* env_service_url,
                                   const char* env_instance_id = nullptr);

// The environment variable of the test-only instance name.
inline constexpr const char* kInstanceIdEnv = "TOVU_TEST_INSTANCE_ID";

}  // namespace tovu
