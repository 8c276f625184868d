#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "realtime/broker.hpp"
#include "redis/client.hpp"
#include "redis/subscriber.hpp"

namespace tovu::realtime {

struct RedisBrokerOptions {
  // Starts every key and the pub/sub channel of one deployment ("tovu:APP_ID:"), so that
  // several deployments may share a server.
  std::string prefix;
  // Each instance renews a key of its own this often; one whose key has lapsed (killed, cut
  // off) is taken off every presence channel by the next sweep of any other instance. A member
  // of a dead instance is gone from every list within member_expiry + heartbeat.
  std::chrono::milliseconds heartbeat{3000};
  std::chrono::milliseconds member_expiry{15000};
};

// The broker of several instances over Redis. Events go to this instance's connections at once
// and to the others through one pub/sub channel, where each instance leaves out the messages it
// sent itself. Presence members live in Redis, per channel, with the instances that hold each
// user's connections, so a user is one member however many connections and instances they
// have.
//
// While Redis is out of reach the instance goes on alone: its own connections still get its
// events and its presence answers come from its own connections. Once Redis is back the
// subscription is renewed, this instance's members are written again, and its connections are
// told which members came and went meanwhile.
class RedisBroker final : public Broker {
 public:
  // `commands` (shared with other users of Redis) serves presence calls; the broker makes its
  // own connections for publishing and listening.
  RedisBroker(redis::Endpoint endpoint, redis::OutageLog& outage, redis::Client& commands,
              RedisBrokerOptions options);
  ~RedisBroker() override;

  uint32_t instance_id() const override { return instance_id_; }
  void set_delivery(Delivery delivery) override;
  void publish(const Envelope& envelope) override;
  Joined join_presence(const std::string& channel, const std::string& user_id,
                       nlohmann::json user_info) override;
  bool leave_presence(const std::string& channel, const std::string& user_id) override;
  nlohmann::json presence_roster(const std::string& channel) override;
  void close() override;

 private:
  using Members = std::map<std::string, nlohmann::json>;

  void claim_instance_id();
  bool renew_heartbeat(redis::Client& client);
  void send_loop(std::stop_token stop);
  void send_to_others(const Envelope& envelope);
  void deliver_here(const Envelope& envelope);
  void on_message(const std::string& payload);
  // Writes this instance's members to Redis again; false when Redis did not answer.
  bool restore();
  void sweep_dead_instances();
  std::optional<Members> shared_members(const std::string& channel);
  // What this instance's connections on a channel were last told about its members.
  void remember_members(const std::string& channel, const Members& members);

  redis::Endpoint endpoint_;
  redis::OutageLog& outage_;
  redis::Client& commands_;
  redis::Client sender_;  // the send thread's own connection
  RedisBrokerOptions options_;
  std::string events_channel_;
  uint32_t instance_id_ = 0;
  std::string token_;  // proves which process holds the instance id
  Delivery delivery_;

  // This instance's own presence connections, counted per user; joins and leaves, with their
  // Redis calls, go one at a time so that a user's last leave and next join keep their order.
  std::mutex presence_mutex_;
  PresenceRoster local_;

  std::mutex seen_mutex_;
  std::map<std::string, std::set<std::string>> seen_;  // guarded by seen_mutex_

  std::mutex queue_mutex_;
  std::condition_variable_any queue_ready_;
  std::deque<std::string> queue_;  // encoded events for the other instances
  bool dropping_ = false;          // the queue is full; said once until it drains

  // Set on each new subscription until restore() gets through; the send thread retries.
  std::atomic<bool> restore_pending_{false};
  bool closed_ = false;
  std::unique_ptr<redis::Subscriber> subscriber_;
  std::jthread sender_thread_;
};

}  // namespace tovu::realtime
