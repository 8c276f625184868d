#pragma once

#include <functional>

#include "realtime/envelope.hpp"

namespace tovu::realtime {

// Carries published events to the connections of every instance of the service. The in-process
// broker serves one instance; a Redis pub/sub broker implements the same calls to fan out
// between instances, each instance delivering to its own connections.
class Broker {
 public:
  using Delivery = std::function<void(const Envelope&)>;

  virtual ~Broker() = default;
  // Where this instance's deliveries go; set once, before the first publish.
  virtual void set_delivery(Delivery delivery) = 0;
  // Safe from any thread.
  virtual void publish(const Envelope& envelope) = 0;
};

class InProcessBroker final : public Broker {
 public:
  void set_delivery(Delivery delivery) override { delivery_ = std::move(delivery); }
  void publish(const Envelope& envelope) override {
    if (delivery_)
      delivery_(envelope);
  }

 private:
  Delivery delivery_;
};

}  // namespace tovu::realtime
