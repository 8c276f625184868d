#pragma once

#include <string_view>

namespace tovu::shell {

// The MIME type served for an asset, chosen by its file extension (case-insensitive).
std::string_view content_type_for(std::string_view path);

}  // namespace tovu::shell
