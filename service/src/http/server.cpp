#include <utility>

#include "http/server.hpp"

#include <spdlog/spdlog.h>
#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <thread>

#include "http/http_error.hpp"
#include "http/pipeline.hpp"
#include "http/upgraded_connection.hpp"

namespace tovu::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

Request to_request(const bhttp::request<bhttp::string_body>& message, const std::string& remote) {
  Request request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  const size_t question = request.target.find('?');
  request.path = percent_decode(std::string_view(request.target).substr(0, question));
  if (question != std::string::npos)
    request.query_string = request.target.substr(question + 1);
  for (const auto& field : message) {
    request.headers.add(std::string(field.name_string()), std::string(field.value()));
  }
  request.body = message.body();
  request.remote_address = remote;
  return request;
}

bool is_upgrade(const bhttp::request<bhttp::string_body>& message) {
  return message.method() == bhttp::verb::get &&
         bhttp::token_list(message[bhttp::field::connection]).exists("upgrade") &&
         !message[bhttp::field::upgrade].empty();
}

// The route whose pattern the path fits, filling the request's path parameters.
const UpgradeRoute* find_upgrade(const std::vector<UpgradeRoute>& routes, Request& request) {
  const auto parts = split_path(request.path);
  for (const auto& route : routes) {
    const auto segments = split_path(route.pattern);
    if (segments.size() != parts.size())
      continue;
    std::map<std::string, std::string, std::less<>> params;
    bool fits = true;
    for (size_t i = 0; i < parts.size() && fits; ++i) {
      const auto segment = segments[i];
      if (segment.size() > 2 && segment.front() == '{' && segment.back() == '}')
        params.emplace(std::string(segment.substr(1, segment.size() - 2)), std::string(parts[i]));
      else
        fits = segment == parts[i];
    }
    if (fits) {
      request.path_params = std::move(params);
      return &route;
    }
  }
  return nullptr;
}

// The lower-cased codings of every Transfer-Encoding field, in order, parameters left out.
std::vector<std::string> transfer_codings(const bhttp::request_header<>& header) {
  std::vector<std::string> codings;
  const auto fields = header.equal_range(bhttp::field::transfer_encoding);
  for (auto field = fields.first; field != fields.second; ++field) {
    std::string_view rest = field->value();
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      std::string_view item = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      item = item.substr(0, item.find(';'));
      const size_t first = item.find_first_not_of(" \t");
      if (first == std::string_view::npos)
        continue;
      item = item.substr(first, item.find_last_not_of(" \t") + 1 - first);
      std::string coding(item);
      for (char& c : coding)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      codings.push_back(std::move(coding));
    }
  }
  return codings;
}

bool is_host_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("-._~%!$&'()*+,;=:[]").find(static_cast<char>(c)) !=
                                  std::string_view::npos;
  });
}

// A request whose framing cannot be trusted is answered and its connection closed (RFC 9112):
// without exactly one valid Host in HTTP/1.1, or with a transfer coding other than one final
// "chunked", its body's end would be guessed and what follows could run as another request.
std::optional<HttpError> framing_fault(const bhttp::request_header<>& header) {
  const auto hosts = header.equal_range(bhttp::field::host);
  const auto host_count = std::distance(hosts.first, hosts.second);
  if ((header.version() >= 11 && host_count != 1) || host_count > 1)
    return HttpError(400, "A requisição deve ter exatamente um cabeçalho Host.");
  if (host_count == 1 && !is_host_value(hosts.first->value()))
    return HttpError(400, "Cabeçalho Host inválido.");
  if (header.count(bhttp::field::transfer_encoding) == 0)
    return std::nullopt;
  const auto codings = transfer_codings(header);
  if (header.version() < 11 || codings.empty() || codings.back() != "chunked" ||
      std::count(codings.begin(), codings.end(), "chunked") != 1)
    return HttpError(400, "Transfer-Encoding inválido.");
  if (codings.size() > 1)
    return HttpError(501, "Codificação de transferência não suportada.");
  return std::nullopt;
}

bool expects_continue(const bhttp::request_header<>& header) {
  return beast::iequals(header[bhttp::field::expect], "100-continue");
}

// Read failures that end a connection without an answer: the peer left or went quiet.
bool is_departure(beast::error_code error) {
  return error == bhttp::error::end_of_stream || error == beast::error::timeout ||
         error == asio::error::operation_aborted || error == asio::error::connection_reset ||
         error == asio::error::eof || error == asio::error::broken_pipe;
}

HttpError read_failure(beast::error_code error) {
  if (error == bhttp::error::body_limit)
    return HttpError(413, "Requisição grande demais.");
  // A header, or a chunked body's trailer, that outgrew the read buffer.
  if (error == bhttp::error::header_limit || error == bhttp::error::buffer_overflow)
    return HttpError(431, "Cabeçalhos grandes demais.");
  return HttpError(400, "Requisição inválida.");
}

using OutgoingMessage = bhttp::response<bhttp::string_body>;

// Throws when the response cannot be written (a header field too long for HTTP).
std::shared_ptr<OutgoingMessage> to_message(Response response, bool keep_alive, bool head) {
  auto message = std::make_shared<OutgoingMessage>();
  message->version(11);
  message->result(static_cast<unsigned>(response.status));
  for (const auto& [name, value] : response.headers.all())
    message->insert(name, value);
  message->set(bhttp::field::server, "tovu-service");
  message->keep_alive(keep_alive);
  message->body() = std::move(response.body);
  message->prepare_payload();
  if (head)
    message->body().clear();  // Content-Length still names the full size
  return message;
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, ConnectionSlot slot, const Pipeline& pipeline,
          const ServerOptions& options)
      : stream_(std::move(socket)),
        // Header and trailer bytes wait in the buffer until their end arrives; body bytes move
        // on to the body as they come. So the buffer's ceiling bounds both, like the header.
        buffer_(options.header_limit),
        slot_(std::move(slot)),
        pipeline_(pipeline),
        options_(options) {
    beast::error_code ignored;
    auto endpoint = stream_.socket().remote_endpoint(ignored);
    remote_ = ignored ? std::string("?") : endpoint.address().to_string();
  }

  void start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_header(); });
  }

 private:
  void read_header() {
    parser_.emplace();
    parser_->header_limit(options_.header_limit);
    parser_->body_limit(options_.body_limit);
    stream_.expires_after(options_.request_timeout);
    bhttp::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, size_t) { self->on_header(error); });
  }

  void on_header(beast::error_code error) {
    if (is_departure(error))
      return close();
    if (error)
      return refuse(read_failure(error));
    const auto& header = parser_->get().base();
    if (auto fault = framing_fault(header))
      return refuse(*fault);
    if (!expects_continue(header) || parser_->is_done())
      return read_body();
    static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    asio::async_write(stream_, asio::buffer(kContinue),
                      [self = shared_from_this()](beast::error_code error, size_t) {
                        if (error)
                          return self->close();
                        self->read_body();
                      });
  }

  void read_body() {
    bhttp::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, size_t) { self->on_read(error); });
  }

  void on_read(beast::error_code error) {
    if (is_departure(error))
      return close();
    if (error)
      return refuse(read_failure(error));
    try {
      answer();
    } catch (const std::exception& failure) {
      spdlog::error("{} connection failed: {}", remote_, failure.what());
      close();
    }
  }

  void answer() {
    const auto started = std::chrono::steady_clock::now();
    const auto& message = parser_->get();
    Request request = to_request(message, remote_);
    if (is_upgrade(message)) {
      if (const UpgradeRoute* route = find_upgrade(options_.upgrades, request))
        return hand_over(*route, request);
    }
    // Heavy routes answer from the worker pool; the answer comes back to this connection's
    // strand.
    auto finish = [self = shared_from_this(), started, method = request.method, path = request.path,
                   keep_alive = message.keep_alive(),
                   head = message.method() == bhttp::verb::head](Response response) {
      asio::dispatch(self->stream_.get_executor(), [=, response = std::move(response)]() mutable {
        const auto elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
        spdlog::info("{} {} {} {} {:.1f}ms", self->remote_, method, path, response.status,
                     elapsed.count());
        self->send(std::move(response), keep_alive, head);
      });
    };
    pipeline_.answer(std::move(request), std::move(finish));
  }

  void send(Response response, bool keep_alive, bool head) {
    if (response.send_after.count() <= 0)
      return write(std::move(response), keep_alive, head);
    auto timer = std::make_shared<asio::steady_timer>(stream_.get_executor(), response.send_after);
    timer->async_wait(
        [self = shared_from_this(), timer, response = std::move(response), keep_alive,
         head](beast::error_code) mutable { self->write(std::move(response), keep_alive, head); });
  }

  // The upgrade handler owns the socket from here; this session ends.
  void hand_over(const UpgradeRoute& route, Request& request) {
    spdlog::info("{} {} {} upgrade", remote_, request.method, request.path);
    stream_.expires_never();
    UpgradedConnection connection{stream_.release_socket(),
                                  beast::buffers_to_string(buffer_.data()), std::move(slot_)};
    try {
      route.handler(request, std::move(connection));
    } catch (const std::exception& error) {
      spdlog::error("upgrade on {} failed: {}", request.path, error.what());
    }
  }

  // Answers a request that could not be read or trusted, then closes: what follows it on the
  // connection cannot be told apart from its rest.
  void refuse(const HttpError& error) {
    spdlog::info("{} refused: {} {}", remote_, error.status(), error.what());
    write(error.to_response(), false, false);
  }

  void write(Response response, bool keep_alive, bool head) {
    std::shared_ptr<OutgoingMessage> message;
    try {
      message = to_message(std::move(response), keep_alive, head);
    } catch (const std::exception& error) {
      // Nothing was sent yet: the client still gets an answer, and the connection ends.
      spdlog::error("{} answer could not be written: {}", remote_, error.what());
      keep_alive = false;
      message = to_message(HttpError(500, "Erro interno do servidor.").to_response(), false, head);
    }
    stream_.expires_after(options_.request_timeout);
    bhttp::async_write(
        stream_, *message,
        [self = shared_from_this(), message, keep_alive](beast::error_code error, size_t) {
          if (error)
            return self->close();
          if (!keep_alive)
            return self->finish();
          self->read_header();
        });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  // After the last answer: nothing more is sent, and what the client still sends is read and
  // dropped for a moment, so that closing does not reset the connection (and discard the
  // answer) before the client has read it.
  void finish() {
    close();
    stream_.expires_after(std::chrono::seconds(2));
    drain();
  }

  void drain() {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code error, size_t) {
                              if (!error)
                                self->drain();
                            });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  ConnectionSlot slot_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  const Pipeline& pipeline_;
  const ServerOptions& options_;
  std::string remote_;
};

// Accept failures of one incoming connection; anything else (out of descriptors or memory)
// repeats until something changes, so accepting waits a while before trying again.
bool is_single_connection_failure(beast::error_code error) {
  return error == asio::error::connection_aborted || error == asio::error::connection_reset ||
         error == asio::error::connection_refused;
}

constexpr std::chrono::milliseconds kFirstAcceptPause{50};
constexpr std::chrono::milliseconds kLongestAcceptPause{1000};

// Runs the io_context on this thread until it stops. An exception that escapes a handler ends
// only the work of that handler (its connection goes with it); the thread serves on.
void serve(asio::io_context& ioc) {
  for (;;) {
    try {
      ioc.run();
      return;
    } catch (const std::exception& error) {
      spdlog::error("a connection ended on an error: {}", error.what());
    }
  }
}

}  // namespace

struct Server::Impl {
  Impl(ServerOptions options, Router router)
      : options(options),
        heavy_work(options.worker_threads, options.worker_queue_limit),
        pipeline(std::move(router), Cors(options.allowed_origins), options.web_root, &heavy_work),
        ioc(static_cast<int>(options.threads)),
        acceptor(asio::make_strand(ioc)),
        accept_pause(acceptor.get_executor()),
        signals(ioc, SIGINT, SIGTERM),
        gate(ConnectionGate::create(options.max_connections)) {
    tcp::endpoint endpoint(asio::ip::make_address(options.host), options.port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
  }
  // Tasks of the pool hold connections of the io_context: the pool ends first. Connections
  // still open end with the io_context; none may wake the acceptor then.
  ~Impl() {
    heavy_work.stop();
    gate->stop_waiting();
  }

  // On the acceptor's strand.
  void accept() {
    if (!acceptor.is_open())
      return;
    auto taken =
        gate->take_or_wait([this] { asio::post(acceptor.get_executor(), [this] { accept(); }); });
    if (!taken)
      return;  // at the ceiling: resumes when a connection closes
    acceptor.async_accept(
        asio::make_strand(ioc),
        [this, slot = std::move(*taken)](beast::error_code error, tcp::socket socket) mutable {
          on_accept(error, std::move(socket), std::move(slot));
        });
  }

  void on_accept(beast::error_code error, tcp::socket socket, ConnectionSlot slot) {
    if (error == asio::error::operation_aborted)
      return;
    if (!error) {
      next_pause = kFirstAcceptPause;
      std::make_shared<Session>(std::move(socket), std::move(slot), pipeline, options)->start();
      return accept();
    }
    if (is_single_connection_failure(error))
      return accept();
    spdlog::warn("accepting failed ({}); trying again in {} ms", error.message(),
                 next_pause.count());
    accept_pause.expires_after(next_pause);
    next_pause = std::min(next_pause * 2, kLongestAcceptPause);
    accept_pause.async_wait([this](beast::error_code wait_error) {
      if (!wait_error)
        accept();
    });
  }

  ServerOptions options;
  WorkerPool heavy_work;
  Pipeline pipeline;
  asio::io_context ioc;
  tcp::acceptor acceptor;
  asio::steady_timer accept_pause;
  std::chrono::milliseconds next_pause = kFirstAcceptPause;
  asio::signal_set signals;
  std::shared_ptr<ConnectionGate> gate;
};

Server::Server(ServerOptions options, Router router)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(router))) {}

Server::~Server() = default;

uint16_t Server::port() const {
  return impl_->acceptor.local_endpoint().port();
}

void Server::run() {
  impl_->signals.async_wait([this](beast::error_code error, int) {
    if (!error)
      stop();
  });
  asio::post(impl_->acceptor.get_executor(), [this] { impl_->accept(); });
  std::vector<std::jthread> workers;
  for (unsigned i = 1; i < impl_->options.threads; ++i) {
    workers.emplace_back([this] { serve(impl_->ioc); });
  }
  serve(impl_->ioc);
  workers.clear();
  impl_->heavy_work.stop();
}

void Server::stop() {
  asio::post(impl_->acceptor.get_executor(), [this] {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    impl_->accept_pause.cancel();
    impl_->signals.cancel(ignored);
    impl_->gate->stop_waiting();
    impl_->ioc.stop();
  });
}

}  // namespace tovu::http
