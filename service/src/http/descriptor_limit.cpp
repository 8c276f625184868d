#include "http/descriptor_limit.hpp"

#include <sys/resource.h>
#include <algorithm>

namespace tovu::http {

uint64_t raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
      limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : uint64_t(limit.rlim_cur);
}

size_t connection_ceiling(std::optional<size_t> wanted, uint64_t descriptor_limit) {
  // Select-free event loops take any descriptor number; beyond a million connections the
  // memory per connection is the bound, not descriptors.
  const uint64_t limit = std::min<uint64_t>(descriptor_limit, 1'048'576);
  const uint64_t reserve = std::max<uint64_t>(32, limit / 10);
  const uint64_t ceiling = limit > 2 * reserve ? limit - reserve : std::max<uint64_t>(1, limit / 2);
  return static_cast<size_t>(wanted ? std::clamp<uint64_t>(*wanted, 1, ceiling) : ceiling);
}

}  // namespace tovu::http
