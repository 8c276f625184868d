#include <utility>

#include "http/server.hpp"

#include <spdlog/spdlog.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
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

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const Pipeline& pipeline, const ServerOptions& options)
      : stream_(std::move(socket)), pipeline_(pipeline), options_(options) {
    beast::error_code ignored;
    auto endpoint = stream_.socket().remote_endpoint(ignored);
    remote_ = ignored ? std::string("?") : endpoint.address().to_string();
  }

  void start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

 private:
  void read() {
    parser_.emplace();
    parser_->body_limit(options_.body_limit);
    stream_.expires_after(options_.request_timeout);
    bhttp::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, size_t) { self->on_read(error); });
  }

  void on_read(beast::error_code error) {
    if (error == bhttp::error::end_of_stream || error == beast::error::timeout ||
        error == asio::error::operation_aborted || error == asio::error::connection_reset) {
      return close();
    }
    if (error == bhttp::error::body_limit) {
      return reply_and_close(HttpError(413, "Requisição grande demais.").to_response());
    }
    if (error)
      return reply_and_close(HttpError(400, "Requisição inválida.").to_response());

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
                                  beast::buffers_to_string(buffer_.data())};
    try {
      route.handler(request, std::move(connection));
    } catch (const std::exception& error) {
      spdlog::error("upgrade on {} failed: {}", request.path, error.what());
    }
  }

  void reply_and_close(Response response) { write(std::move(response), false, false); }

  void write(Response response, bool keep_alive, bool head) {
    auto message = std::make_shared<bhttp::response<bhttp::string_body>>();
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
    stream_.expires_after(options_.request_timeout);
    bhttp::async_write(
        stream_, *message,
        [self = shared_from_this(), message, keep_alive](beast::error_code error, size_t) {
          if (error || !keep_alive)
            return self->close();
          self->read();
        });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  const Pipeline& pipeline_;
  const ServerOptions& options_;
  std::string remote_;
};

}  // namespace

struct Server::Impl {
  Impl(ServerOptions options, Router router)
      : options(options),
        heavy_work(options.worker_threads, options.worker_queue_limit),
        pipeline(std::move(router), Cors(options.allowed_origins), options.web_root, &heavy_work),
        ioc(static_cast<int>(options.threads)),
        acceptor(ioc),
        signals(ioc, SIGINT, SIGTERM) {
    tcp::endpoint endpoint(asio::ip::make_address(options.host), options.port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
  }

  // Tasks of the pool hold connections of the io_context: the pool ends first.
  ~Impl() { heavy_work.stop(); }

  void accept() {
    acceptor.async_accept(
        asio::make_strand(ioc), [this](beast::error_code error, tcp::socket socket) {
          if (error == asio::error::operation_aborted)
            return;
          if (!error)
            std::make_shared<Session>(std::move(socket), pipeline, this->options)->start();
          accept();
        });
  }

  ServerOptions options;
  WorkerPool heavy_work;
  Pipeline pipeline;
  asio::io_context ioc;
  tcp::acceptor acceptor;
  asio::signal_set signals;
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
  impl_->accept();
  std::vector<std::jthread> workers;
  for (unsigned i = 1; i < impl_->options.threads; ++i) {
    workers.emplace_back([this] { impl_->ioc.run(); });
  }
  impl_->ioc.run();
  workers.clear();
  impl_->heavy_work.stop();
}

void Server::stop() {
  asio::post(impl_->ioc, [this] {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    impl_->signals.cancel(ignored);
    impl_->ioc.stop();
  });
}

}  // namespace tovu::http
