#pragma once

#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <string>

namespace tovu::http {

// A connection the HTTP server handed over after an upgrade request (a WebSocket handshake):
// the socket, and the bytes already read past the request. Only the module that speaks the
// upgraded protocol includes this header.
struct UpgradedConnection {
  boost::asio::ip::tcp::socket socket;
  std::string buffered;
};

}  // namespace tovu::http
