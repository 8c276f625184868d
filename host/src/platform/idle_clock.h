#pragma once

namespace tovu::platform {

// Seconds since the user last touched any input device in the session; negative when the
// desktop cannot tell.
class IdleClock {
 public:
  virtual ~IdleClock() = default;
  virtual double idle_seconds() = 0;
};

// Answers the time it was given; for tests.
class FixedIdleClock final : public IdleClock {
 public:
  explicit FixedIdleClock(double seconds) : seconds(seconds) {}
  double idle_seconds() override { return seconds; }
  double seconds;
};

}  // namespace tovu::platform
