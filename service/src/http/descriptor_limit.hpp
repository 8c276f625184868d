#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tovu::http {

// Raises the soft limit on open descriptors to the hard limit; returns the soft limit in force.
uint64_t raise_descriptor_limit();

// The most connections to keep open under `descriptor_limit`: `wanted` when given, never more
// than the limit less a reserve for what the process opens besides connections (database files,
// static files, mail, the event loop).
size_t connection_ceiling(std::optional<size_t> wanted, uint64_t descriptor_limit);

}  // namespace tovu::http
