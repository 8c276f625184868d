#pragma once

#include <string>
#include <vector>

#include "app_context.hpp"
#include "files/file_store.hpp"
#include "http/router.hpp"

namespace tovu::core {

// Desktop releases: the newest published release, the updater's endpoint (204 when the running
// version is current, else the release with its package URL and signature: the Debian package
// for an install that says `X-Tovu-Install-Kind: deb`, the executable otherwise) and the packages.
void register_release_routes(http::Router& router, AppContext& context, files::FileStore packages);

// `tovu-service release add VERSION TARGET PACKAGE SIGNATURE_FILE [--deb DEB DEB_SIGNATURE_FILE]
// [--notes TEXT] [--critical] [--draft]`: stores a signed executable package, and the Debian
// package beside it for installs from the package (the signatures were made with the update
// key's secret half, which the service never sees), and publishes the release unless --draft.
// Answers the exit status.
int release_command(db::Database& database, const files::FileStore& packages,
                    const std::vector<std::string>& args);

// Compares dotted version numbers: negative, zero or positive.
int compare_versions(const std::string& a, const std::string& b);

}  // namespace tovu::core
