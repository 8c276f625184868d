/*
 * Draws a socket-id prefix from std::random_device, between 1000 and 999,999,999.
 */
#include "realtime/broker.hpp"

#include <random>

namespace tovu::realtime {

uint32_t random_instance_id() {
  std::random_device random;
  return std::uniform_int_distribution<uint32_t>(1000, 999'999'999)(random);
}

}  // namespace tovu::realtime
