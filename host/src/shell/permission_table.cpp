/*
 * Matches capabilities against a calling page: covers checks locality and the window label globs,
 * and grants additionally needs the operation in the set.
 */
#include "shell/permission_table.h"

#include <fnmatch.h>

namespace tovu::shell {

bool Capability::covers(std::string_view window_label, bool local_content) const {
  // A remote page never matches a local-only capability, whatever its window.
  if (local_only && !local_content) {
    return false;
  }
  const std::string label(window_label);
  for (const auto& pattern : windows) {
    // fnmatch with no flags, so "main*" matches "main-2" and '*' also crosses '/'.
    if (fnmatch(pattern.c_str(), label.c_str(), 0) == 0) {
      return true;
    }
  }
  return false;
}

bool Capability::grants(std::string_view window_label, bool local_content,
                        std::string_view operation) const {
  return covers(window_label, local_content) && operations.contains(operation);
}

}  // namespace tovu::shell
