#pragma once

#include "platform/url_opener.h"

namespace tovu::platform {

// `xdg-open URL`: the URL is its only argument, no shell is involved.
class XdgUrlOpener final : public UrlOpener {
 public:
  bool open(const std::string& url) override;
};

}  // namespace tovu::platform
