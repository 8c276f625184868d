#pragma once

namespace tovu {

// The whole program behind main(): reads the settings, prepares the data directory and serves.
int run_service(int argc, const char* const argv[]);

}  // namespace tovu
