// tovu-loadgen: Pusher-protocol fan-out load on one event loop, for the realtime benchmarks.
//
//   TOVU_LOADGEN_SECRET=SECRET tovu-loadgen --publish HOST:PORT --app-id ID --key KEY
//       [--subscribe HOST:PORT]... [--subscribers N] [--channel NAME] [--batch N] [--window N]
//       [--publish-connections N]
//
// Opens the subscribers (spread over the --subscribe servers, the publish server by default),
// prints {"phase":"ready",...}, then runs the commands read from standard input, one per line:
//   rate EVENTS_PER_SECOND SECONDS   fixed rate; delivery latency p50/p90/p99
//   max SECONDS                      full throughput; deliveries per second
// Each prints one JSON line when done. At the end of input it prints the summary of all phases
// (each figure with the load generator's own CPU share over its phases) and exits.
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/read_until.hpp>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "endpoint.hpp"
#include "json_line.hpp"
#include "load_run.hpp"
#include "process_cpu.hpp"
#include "publisher.hpp"
#include "subscribers.hpp"

namespace {

namespace asio = boost::asio;
using namespace tovu::loadgen;

// Parses and checks the command line, raises the descriptor limit, then builds the publisher, the
// load run and the subscribers on one single-threaded io_context. Once the subscribers are open it
// prints a ready line, and CommandLoop reads standard input a line at a time, starting each phase
// and reading the next command only after that phase has reported. End of input prints the summary
// and closes the subscribers, the publisher and the input. A failure during the run stops the loop
// with status 1; an exception, such as a bad option, exits with status 2.
constexpr const char* kUsage =
    "usage: TOVU_LOADGEN_SECRET=SECRET tovu-loadgen --publish HOST:PORT --app-id ID --key KEY\n"
    "           [--subscribe HOST:PORT]... [--subscribers N] [--channel NAME]\n"
    "           [--batch N] [--window N] [--publish-connections N]\n"
    "commands on standard input: 'rate EVENTS_PER_SECOND SECONDS' | 'max SECONDS'\n";

struct Options {
  Endpoint publish;
  std::vector<Endpoint> subscribe;
  Publisher::App app;
  // Positional: channel bench, 1000 subscribers, batch 10, window 64; servers is filled in by
  // parse_options.
  LoadRun::Settings run{"bench", 1000, 10, 64};
  size_t publish_connections = 32;
};

size_t parse_count(std::string_view text, std::string_view what) {
  size_t value = 0;
  std::istringstream in{std::string(text)};
  // The whole text must be a positive whole number: 12x fails the eof check and 0 is refused.
  if (!(in >> value) || !in.eof() || value == 0)
    throw std::invalid_argument("invalid " + std::string(what) + ": " + std::string(text));
  return value;
}

void require_plain(const std::string& value, std::string_view what, std::string_view also) {
  for (char c : value) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && also.find(c) == std::string_view::npos)
      throw std::invalid_argument("invalid " + std::string(what) + ": " + value);
  }
}

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage;
      std::exit(0);
    }
    // Every option but --help takes a value, so a flag at the end is an error rather than ignored.
    if (i + 1 >= argc)
      throw std::invalid_argument(std::string(arg) + " needs a value");
    const std::string_view value = argv[++i];
    if (arg == "--publish")
      options.publish = parse_endpoint(value);
    else if (arg == "--subscribe")
      options.subscribe.push_back(parse_endpoint(value));
    else if (arg == "--app-id")
      options.app.id = value;
    else if (arg == "--key")
      options.app.key = value;
    else if (arg == "--subscribers")
      options.run.subscribers = parse_count(value, "subscriber count");
    else if (arg == "--channel")
      options.run.channel = value;
    else if (arg == "--batch")
      options.run.batch = parse_count(value, "batch size");
    else if (arg == "--window")
      options.run.window = parse_count(value, "window");
    else if (arg == "--publish-connections")
      options.publish_connections = parse_count(value, "connection count");
    else
      throw std::invalid_argument("unknown option " + std::string(arg));
  }
  // A publish port of 0 means --publish never appeared, since parse_endpoint refuses port 0.
  if (options.publish.port == 0 || options.app.id.empty() || options.app.key.empty())
    throw std::invalid_argument("--publish, --app-id and --key are required");
  // The secret comes from the environment, where other users cannot read it.
  const char* secret = std::getenv("TOVU_LOADGEN_SECRET");
  if (secret == nullptr || *secret == '\0')
    throw std::invalid_argument("TOVU_LOADGEN_SECRET is not set");
  options.app.secret = secret;
  if (options.subscribe.empty())
    options.subscribe.push_back(options.publish);
  // LoadRun keeps each latency sample's server index in one byte (latency_servers_).
  if (options.subscribe.size() > 16)
    throw std::invalid_argument("at most 16 --subscribe servers");
  for (const auto& server : options.subscribe)
    options.run.servers.push_back(server.text());
  // Otherwise pump could never send a batch, as even an empty window plus one batch would exceed
  // it.
  if (options.run.window < options.run.batch)
    throw std::invalid_argument("--window must hold at least one batch");
  // These go into JSON, URL paths and queries as they are.
  require_plain(options.app.id, "app id", "-_");
  require_plain(options.app.key, "key", "-_");
  require_plain(options.run.channel, "channel name", "-_=@,.;");
  return options;
}

// Every subscriber is a descriptor: the soft limit is raised to the hard one.
void allow_descriptors(size_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return;
  // An unprivileged process may raise its soft limit up to the hard one.
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  // wanted is the subscribers plus the publish connections plus 16, as main passes it: with 1000
  // subscribers and 32 connections, a limit of 1024 is below the 1048 wanted.
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted)
    throw std::runtime_error("the descriptor limit " + std::to_string(limit.rlim_cur) +
                             " is below the " + std::to_string(wanted) + " sockets wanted");
}

void print_line(const std::string& json) {
  std::fputs(json.c_str(), stdout);
  std::fputc('\n', stdout);
  // Flushed per line, so a reader on a pipe sees each phase's result when it is printed.
  std::fflush(stdout);
}

// Reads the commands from standard input and runs them one after the other.
class CommandLoop {
 public:
  CommandLoop(asio::io_context& io, LoadRun& run, Subscribers& subscribers, Publisher& publisher)
      : io_(io),
        input_(io, ::dup(STDIN_FILENO)),
        run_(run),
        subscribers_(subscribers),
        publisher_(publisher) {}

  void next() {
    asio::async_read_until(input_, asio::dynamic_buffer(pending_), '\n',
                           [this](boost::system::error_code ec, size_t length) {
                             // End of input with nothing buffered ends the run; commands are read
                             // only between phases, so this comes after the last phase has
                             // reported.
                             if (ec == asio::error::eof && pending_.empty())
                               return finish();
                             if (ec && ec != asio::error::eof)
                               return fail(
                                   "reading the commands (standard input must be a "
                                   "pipe or a terminal): " +
                                   ec.message());
                             // The last line may lack its newline.
                             if (ec)
                               length = pending_.size() + 1;
                             std::string line = pending_.substr(0, length - 1);
                             // Removes the line and its newline; bytes read past it stay in
                             // pending_ for the next call.
                             pending_.erase(0, std::min(length, pending_.size()));
                             run_command(line);
                           });
  }

  int status() const { return status_; }

  void fail(const std::string& why) {
    std::cerr << "tovu-loadgen: " << why << "\n";
    status_ = 1;
    io_.stop();
  }

 private:
  void run_command(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    double first = 0;
    double second = 0;
    words >> command;
    // A phase's Report prints its line and only then reads the next command, so phases never
    // overlap on the shared timer.
    auto report = [this](const std::string& json) {
      print_line(json);
      next();
    };
    // Both numbers must parse and be positive, else the line falls through to the error below;
    // words after them are ignored.
    if (command == "rate" && words >> first >> second && first > 0 && second > 0)
      return run_.fixed_rate(first, second, report);
    if (command == "max" && words >> first && first > 0)
      return run_.full_throughput(first, report);
    // A blank line is skipped.
    if (command.empty())
      return next();
    fail("unknown command '" + line + "' (want 'rate EVENTS_PER_SECOND SECONDS' or 'max SECONDS')");
  }

  void finish() {
    // Printed before closing, with the subscribers' lost count taken while they are still open.
    print_line(run_.summary(subscribers_.lost()));
    subscribers_.close();
    publisher_.close();
    input_.close();
  }

  asio::io_context& io_;
  asio::posix::stream_descriptor input_;
  std::string pending_;
  LoadRun& run_;
  Subscribers& subscribers_;
  Publisher& publisher_;
  int status_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parse_options(argc, argv);
    // The sockets wanted plus 16 spare descriptors.
    allow_descriptors(options.run.subscribers + options.publish_connections + 16);
    // All handlers run on the thread inside io.run, so LoadRun and Publisher share their counters
    // without locks.
    asio::io_context io(1);
    Publisher publisher(io, options.publish, options.app, options.publish_connections);
    LoadRun run(io, publisher, options.run);
    Subscribers subscribers(io, options.subscribe, options.app.key, options.run.channel,
                            options.run.subscribers,
                            [&run](uint64_t seq, int64_t published_ns, size_t server_index) {
                              run.on_delivery(seq, published_ns, server_index);
                            });
    CommandLoop commands(io, run, subscribers, publisher);
    const auto began = std::chrono::steady_clock::now();
    const double cpu_before = process_cpu_seconds();
    // The ready callback starts reading commands; the failure callback stops the loop with status
    // 1.
    subscribers.open(
        [&] {
          const double seconds =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
          print_line(JsonLine()
                         .add_raw("phase", R"("ready")")
                         .add("subscribers", subscribers.count())
                         .add("seconds", seconds)
                         .add("cpu_share", (process_cpu_seconds() - cpu_before) / seconds)
                         .str());
          commands.next();
        },
        [&commands](const std::string& why) { commands.fail(why); });
    // Returns once fail stops the loop or no work is left.
    io.run();
    return commands.status();
  } catch (const std::exception& error) {
    std::cerr << "tovu-loadgen: " << error.what() << "\n" << kUsage;
    return 2;
  }
}
