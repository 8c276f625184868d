#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "publisher.hpp"

namespace tovu::loadgen {

// The two measurements, run one at a time on the subscribers' event loop:
//   fixed rate: a steady number of events per second, one publish request each; every delivery's
//     latency from the moment it was published;
//   full throughput: batches of events with at most `window` of them not yet delivered to every
//     subscriber, deliveries per second.
// Each phase reports one JSON line; the summary adds all phases of a kind together.
class LoadRun {
 public:
  struct Settings {
    std::string channel;
    size_t subscribers = 0;
    size_t batch = 10;
    size_t window = 64;
    // The subscribers' servers, for the latencies by server in the summary.
    std::vector<std::string> servers;
  };
  using Report = std::function<void(const std::string& json)>;

  LoadRun(boost::asio::io_context& io, Publisher& publisher, Settings settings);

  void fixed_rate(double events_per_second, double seconds, Report done);
  void full_throughput(double seconds, Report done);
  // Called by the subscribers for every event they receive.
  void on_delivery(uint64_t seq, int64_t published_ns, size_t server_index);
  std::string summary(size_t lost_subscribers) const;

 private:
  using Clock = std::chrono::steady_clock;
  enum class Kind : uint8_t { rate, burst, abandoned };
  struct Totals {
    uint64_t published = 0;
    uint64_t completed = 0;
    uint64_t deliveries = 0;
    uint64_t failed_requests = 0;
    double seconds = 0;
    double cpu_seconds = 0;
    double wall_seconds = 0;
  };

  uint64_t stamp_event(Kind kind);
  std::string event_json(uint64_t seq, bool batch_member) const;
  void publish_next();
  void pump();
  void await_drain(Clock::time_point give_up, std::function<bool()> drained,
                   std::function<void()> then);
  void begin_phase();
  std::string latencies_by_server() const;
  void end_phase(Totals& totals, Totals phase, const std::string& json_head, Report done);

  Publisher& publisher_;
  Settings settings_;
  boost::asio::steady_timer timer_;
  // Per event sequence number: what it was sent for and how many subscribers have it.
  std::vector<Kind> kinds_;
  std::vector<uint32_t> received_;
  std::vector<double> latencies_ms_;
  std::vector<uint8_t> latency_servers_;  // which server delivered each of latencies_ms_
  Totals rate_;
  Totals burst_;
  Totals phase_;
  uint64_t first_seq_ = 0;
  size_t first_sample_ = 0;
  uint64_t outstanding_ = 0;
  bool bursting_ = false;
  Clock::time_point phase_start_;
  Clock::time_point deadline_;
  double phase_cpu_start_ = 0;
  // The fixed-rate phase's schedule.
  size_t rate_next_ = 0;
  size_t rate_total_ = 0;
  Clock::duration rate_period_{};
  std::function<void()> rate_finish_;
  Report burst_done_;
};

}  // namespace tovu::loadgen
