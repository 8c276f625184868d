#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "realtime/envelope.hpp"
#include "realtime/presence_roster.hpp"

namespace tovu::realtime {

// Carries published events to the connections of every instance of the service, and keeps the
// presence membership they share. The in-process broker serves one instance; the Redis broker
// implements the same calls between instances, each instance delivering to its own
// connections. Every call is safe from any thread.
class Broker {
 public:
  using Delivery = std::function<void(const Envelope&)>;
  using Joined = PresenceRoster::Joined;

  virtual ~Broker() = default;
  // The first part of the socket ids this instance hands out ("ID.SERIAL"); no two instances
  // sharing a broker have the same, so a socket id names one connection among all of them.
  virtual uint32_t instance_id() const = 0;
  // Where this instance's deliveries go; set once, before the first publish.
  virtual void set_delivery(Delivery delivery) = 0;
  // Delivers to the subscribers on every instance, except the envelope's excluded socket.
  virtual void publish(const Envelope& envelope) = 0;

  // A connection of this instance joins a presence channel as `user_id`. `first` when the user
  // was on the channel nowhere before, so the member is announced; `roster` lists the members
  // of every instance, each user once.
  virtual Joined join_presence(const std::string& channel, const std::string& user_id,
                               nlohmann::json user_info) = 0;
  // True when that was the user's last connection on the channel anywhere: the member is gone.
  virtual bool leave_presence(const std::string& channel, const std::string& user_id) = 0;
  virtual nlohmann::json presence_roster(const std::string& channel) = 0;

  // Stops deliveries and says goodbye to the other instances; called before the deliveries'
  // target goes.
  virtual void close() {}
};

// A random instance id, as socket ids have always started.
uint32_t random_instance_id();

// One instance: events go straight to its own connections.
class InProcessBroker : public Broker {
 public:
  InProcessBroker() : instance_id_(random_instance_id()) {}

  uint32_t instance_id() const override { return instance_id_; }
  void set_delivery(Delivery delivery) override { delivery_ = std::move(delivery); }
  void publish(const Envelope& envelope) override {
    if (delivery_)
      delivery_(envelope);
  }
  Joined join_presence(const std::string& channel, const std::string& user_id,
                       nlohmann::json user_info) override {
    return roster_.join(channel, user_id, std::move(user_info));
  }
  bool leave_presence(const std::string& channel, const std::string& user_id) override {
    return roster_.leave(channel, user_id);
  }
  nlohmann::json presence_roster(const std::string& channel) override {
    return roster_.roster(channel);
  }

  const PresenceRoster& roster() const { return roster_; }

 private:
  uint32_t instance_id_;
  Delivery delivery_;
  PresenceRoster roster_;
};

}  // namespace tovu::realtime
