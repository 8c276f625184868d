/*
 * Runs the two benchmark phases on one event loop. Each published event gets a sequence number
 * that indexes kinds_ and received_, and on_delivery counts subscribers per number, records rate
 * latencies and frees window room for burst events. A fixed-rate phase schedules publishes on
 * timer_ at fixed offsets from the phase start, while a throughput phase keeps batches flowing
 * through pump until its deadline. Both then poll with await_drain for late deliveries and pass a
 * phase's Totals to end_phase, which adds them to rate_ or burst_ and reports one JSON line.
 * timer_ and phase_ are shared, so only one phase may run at a time.
 */
#include "load_run.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "event_payload.hpp"
#include "json_line.hpp"
#include "process_cpu.hpp"

namespace tovu::loadgen {

namespace {

using namespace std::chrono_literals;

// How long a phase waits for its last deliveries before it reports what arrived.
constexpr auto kRateGrace = 5s;
constexpr auto kBurstGrace = 3s;
constexpr auto kPollEvery = 10ms;

int64_t steady_ns(std::chrono::steady_clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

double seconds_between(std::chrono::steady_clock::time_point from,
                       std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The nearest-rank percentile of `samples` (reordered), NaN when there are none.
double percentile(std::vector<double>& samples, double p) {
  if (samples.empty())
    return std::numeric_limits<double>::quiet_NaN();
  // For 10 samples and p=99, floor(9.9) is 9, the largest; p=50 gives rank 5, the sixth smallest;
  // the min keeps p=100 (floor of 10) at index 9.
  const size_t rank =
      std::min(samples.size() - 1, static_cast<size_t>(std::floor(p / 100.0 * samples.size())));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(rank),
                   samples.end());
  return samples[rank];
}

// Takes the samples by value, so percentile's reordering leaves the caller's vector as it was.
void add_latencies(JsonLine& line, std::vector<double> samples) {
  line.add("p50_ms", percentile(samples, 50))
      .add("p90_ms", percentile(samples, 90))
      .add("p99_ms", percentile(samples, 99))
      .add("max_ms", samples.empty() ? std::numeric_limits<double>::quiet_NaN()
                                     : *std::max_element(samples.begin(), samples.end()));
}

}  // namespace

LoadRun::LoadRun(boost::asio::io_context& io, Publisher& publisher, Settings settings)
    : publisher_(publisher), settings_(std::move(settings)), timer_(io) {}

// The returned sequence number is the event's index into kinds_ and received_, which grow together
// by one entry per event and never shrink.
uint64_t LoadRun::stamp_event(Kind kind) {
  kinds_.push_back(kind);
  received_.push_back(0);
  return kinds_.size() - 1;
}

std::string LoadRun::event_json(uint64_t seq, bool batch_member) const {
  // `channel` in a batch, `channels` in a single publish: what each endpoint documents.
  std::string json = batch_member ? R"({"channel":")" : R"({"channels":[")";
  json += settings_.channel;
  json += batch_member ? R"(","name":"burst","data":)" : R"("],"name":"tick","data":)";
  // The publish time comes from this process's steady clock, the same clock on_delivery reads, so
  // the difference is a latency.
  json += quoted_payload({seq, steady_ns(Clock::now())});
  json += "}";
  return json;
}

void LoadRun::on_delivery(uint64_t seq, int64_t published_ns, size_t server_index) {
  // Also drops numbers read from messages this run never stamped, which keeps the received_ index
  // in range.
  if (seq >= kinds_.size())
    return;  // not an event of this run
  const uint32_t count = ++received_[seq];
  // Deliveries of an earlier phase's events still raise received_ and, for rate events, add a
  // latency sample, but do not count toward the current phase.
  if (seq >= first_seq_)
    ++phase_.deliveries;
  switch (kinds_[seq]) {
    case Kind::rate:
      latencies_ms_.push_back((steady_ns(Clock::now()) - published_ns) / 1e6);
      latency_servers_.push_back(static_cast<uint8_t>(server_index));
      break;
    case Kind::burst:
      // The equality holds for one delivery only, so extra deliveries past the subscriber count do
      // not free the window twice; freeing a slot lets pump send another batch.
      if (count == settings_.subscribers) {
        --outstanding_;
        if (seq >= first_seq_)
          ++phase_.completed;
        pump();
      }
      break;
    // Events given up on, from a refused batch or left over at a phase's end, are still counted in
    // received_ but no longer touch outstanding_.
    case Kind::abandoned:
      break;
  }
}

void LoadRun::begin_phase() {
  // Marks where this phase's events and latency samples begin, so on_delivery and end_phase can
  // tell them from earlier phases'.
  phase_ = {};
  first_seq_ = kinds_.size();
  first_sample_ = latencies_ms_.size();
  phase_start_ = Clock::now();
  phase_cpu_start_ = process_cpu_seconds();
}

// phase is a copy: the throughput path passes counts frozen at its deadline, the rate path passes
// phase_ as it stands after draining.
void LoadRun::end_phase(Totals& totals, Totals phase, const std::string& json_head, Report done) {
  phase.wall_seconds = seconds_between(phase_start_, Clock::now());
  phase.cpu_seconds = process_cpu_seconds() - phase_cpu_start_;
  totals.published += phase.published;
  totals.completed += phase.completed;
  totals.deliveries += phase.deliveries;
  totals.failed_requests += phase.failed_requests;
  totals.seconds += phase.seconds;
  totals.cpu_seconds += phase.cpu_seconds;
  totals.wall_seconds += phase.wall_seconds;
  JsonLine line;
  line.add_raw("phase", json_head);
  // Compared by address: the rate_ totals get published, expected and latency fields, any other
  // gets throughput fields.
  if (&totals == &rate_) {
    line.add("published", phase.published)
        .add("expected", phase.published * settings_.subscribers)
        .add("delivered", phase.deliveries);
    // Only the samples from first_sample_ on; a sample that arrives after this line goes into the
    // next phase's range and the summary.
    add_latencies(line, {latencies_ms_.begin() + static_cast<std::ptrdiff_t>(first_sample_),
                         latencies_ms_.end()});
  } else {
    line.add("events", phase.completed)
        .add("deliveries", phase.deliveries)
        .add("deliveries_per_second", phase.deliveries / phase.seconds, 0);
  }
  line.add("failed_requests", phase.failed_requests)
      .add("seconds", phase.seconds)
      .add("cpu_seconds", phase.cpu_seconds)
      .add("cpu_share", phase.cpu_seconds / phase.wall_seconds);
  done(line.str());
}

void LoadRun::fixed_rate(double events_per_second, double seconds, Report done) {
  begin_phase();
  phase_.seconds = seconds;
  deadline_ = phase_start_ +
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  rate_next_ = 0;
  // For 1000 events per second over 2.5 seconds, rate_total_ is 2500 and rate_period_ is 1 ms.
  rate_total_ = static_cast<size_t>(std::ceil(events_per_second * seconds));
  rate_period_ = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / events_per_second));
  // Kept in a member because publish_next reaches it from its timer callback; it waits up to
  // kRateGrace for every request to be answered and every subscriber to get every published event.
  rate_finish_ = [this, done = std::move(done)] {
    await_drain(
        Clock::now() + kRateGrace,
        [this] {
          return publisher_.unanswered() == 0 &&
                 phase_.deliveries >= phase_.published * settings_.subscribers;
        },
        [this, done] { end_phase(rate_, phase_, R"("rate")", done); });
  };
  publish_next();
}

// Each publish is due at its own time on the phase's clock; a late one goes at once, so that a
// slow answer does not lower the rate.
void LoadRun::publish_next() {
  // Bounded: a server too slow to take the rate ends the phase at three times its length.
  if (rate_next_ == rate_total_ || Clock::now() > phase_start_ + 3 * (deadline_ - phase_start_))
    return rate_finish_();
  const uint64_t seq = stamp_event(Kind::rate);
  ++phase_.published;
  // The answer only counts failures; the phase measures deliveries, not responses.
  publisher_.trigger(event_json(seq, false), [this](bool ok) {
    if (!ok)
      ++phase_.failed_requests;
  });
  ++rate_next_;
  // Due times count from the phase start, not from now: after the 5th publish at 1 ms per event
  // the next is due at start plus 5 ms even if the 4th went late, and a time already past fires at
  // once.
  timer_.expires_at(phase_start_ + rate_period_ * static_cast<long>(rate_next_));
  timer_.async_wait([this](boost::system::error_code ec) {
    // A cancelled or failed wait ends the chain without finishing the phase.
    if (!ec)
      publish_next();
  });
}

void LoadRun::full_throughput(double seconds, Report done) {
  begin_phase();
  // bursting_ gates pump, so completions keep sending batches only until the deadline handler
  // clears it.
  bursting_ = true;
  burst_done_ = std::move(done);
  deadline_ = phase_start_ +
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  pump();
  timer_.expires_at(deadline_);
  timer_.async_wait([this](boost::system::error_code ec) {
    if (ec)
      return;
    // Deliveries count until the deadline; the events still in flight then are let through
    // before the phase ends, so that they do not fall into the next one.
    bursting_ = false;
    // Throughput counts and the time are taken at the deadline; deliveries during the drain are
    // left out, while failed requests are read again after it.
    phase_.seconds = seconds_between(phase_start_, Clock::now());
    Totals counted = phase_;
    await_drain(
        Clock::now() + kBurstGrace,
        [this] { return outstanding_ == 0 && publisher_.unanswered() == 0; },
        [this, counted] {
          // What has not arrived by now never holds a later phase's window.
          for (uint64_t seq = first_seq_; seq < kinds_.size(); ++seq) {
            if (kinds_[seq] == Kind::burst && received_[seq] < settings_.subscribers)
              kinds_[seq] = Kind::abandoned;
          }
          // Reset so the next throughput phase starts with an empty window even when events were
          // still missing.
          outstanding_ = 0;
          Totals phase = counted;
          phase.failed_requests = phase_.failed_requests;
          end_phase(burst_, phase, R"("max")", std::move(burst_done_));
        });
  });
}

// Sends batches while the window has room and the phase runs.
void LoadRun::pump() {
  // With window 64 and batch 10, six batches (60 events) go out at first, and a seventh waits
  // until at least six events complete.
  while (bursting_ && outstanding_ + settings_.batch <= settings_.window &&
         Clock::now() < deadline_) {
    std::string body = R"({"batch":[)";
    // A batch's events get consecutive sequence numbers from first, which the failure handler
    // walks.
    const uint64_t first = kinds_.size();
    for (size_t i = 0; i < settings_.batch; ++i) {
      if (i > 0)
        body += ",";
      body += event_json(stamp_event(Kind::burst), true);
    }
    body += "]}";
    // Counted before the answer, so events in flight hold the window.
    outstanding_ += settings_.batch;
    publisher_.trigger_batch(std::move(body), [this, first](bool ok) {
      if (ok)
        return;
      ++phase_.failed_requests;
      // Whatever of a refused batch still arrives no longer holds the window.
      for (uint64_t seq = first; seq < first + settings_.batch; ++seq) {
        // Only events still short of some subscriber give back their slot; completed ones already
        // released it in on_delivery.
        if (kinds_[seq] == Kind::burst && received_[seq] < settings_.subscribers) {
          kinds_[seq] = Kind::abandoned;
          --outstanding_;
        }
      }
      // Slots were freed, so another batch may fit.
      pump();
    });
  }
}

void LoadRun::await_drain(Clock::time_point give_up, std::function<bool()> drained,
                          std::function<void()> then) {
  // Checks once before any waiting, so an already drained phase reports at once; give_up bounds
  // the wait when drained never turns true.
  if (drained() || Clock::now() >= give_up)
    return then();
  // Polls every kPollEvery on timer_, the same timer the phases use.
  timer_.expires_after(kPollEvery);
  timer_.async_wait([this, give_up, drained = std::move(drained),
                     then = std::move(then)](boost::system::error_code ec) mutable {
    if (!ec)
      await_drain(give_up, std::move(drained), std::move(then));
  });
}

// Where the subscribers are spread over several servers: each server's share of the fixed-rate
// latencies, as a JSON list.
std::string LoadRun::latencies_by_server() const {
  std::string list = "[";
  for (size_t server = 0; server < settings_.servers.size(); ++server) {
    std::vector<double> samples;
    // latency_servers_ is pushed along with latencies_ms_ in on_delivery, so the same index pairs
    // a sample with its server.
    for (size_t i = 0; i < latencies_ms_.size(); ++i) {
      if (latency_servers_[i] == server)
        samples.push_back(latencies_ms_[i]);
    }
    JsonLine share;
    share.add_raw("server", "\"" + settings_.servers[server] + "\"")
        .add("delivered", samples.size());
    add_latencies(share, std::move(samples));
    list += (server > 0 ? "," : "") + share.str();
  }
  return list + "]";
}

std::string LoadRun::summary(size_t lost_subscribers) const {
  JsonLine rate;
  // Deliveries that came after their phase had ended still count here.
  rate.add("published", rate_.published)
      .add("expected", rate_.published * settings_.subscribers)
      .add("delivered", latencies_ms_.size());
  // A copy of every rate sample from all phases, including ones that came after their phase ended.
  add_latencies(rate, latencies_ms_);
  rate.add("failed_requests", rate_.failed_requests)
      .add("seconds", rate_.seconds)
      .add("cpu_seconds", rate_.cpu_seconds)
      .add("cpu_share", rate_.cpu_seconds / rate_.wall_seconds);
  JsonLine burst;
  burst.add("events", burst_.completed)
      .add("deliveries", burst_.deliveries)
      .add("deliveries_per_second", burst_.deliveries / burst_.seconds, 0)
      .add("failed_requests", burst_.failed_requests)
      .add("seconds", burst_.seconds)
      .add("cpu_seconds", burst_.cpu_seconds)
      .add("cpu_share", burst_.cpu_seconds / burst_.wall_seconds);
  JsonLine line;
  line.add_raw("phase", R"("summary")")
      .add("subscribers", settings_.subscribers)
      .add("lost_subscribers", lost_subscribers)
      .add_raw("rate", rate.str())
      .add_raw("max", burst.str());
  if (settings_.servers.size() > 1)
    line.add_raw("rate_by_server", latencies_by_server());
  return line.str();
}

}  // namespace tovu::loadgen
