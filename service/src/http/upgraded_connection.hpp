#pragma once

#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <string>

#include "http/connection_gate.hpp"

namespace tovu::http {

// A connection the HTTP server handed over after an upgrade request (a WebSocket handshake):
// the socket, the bytes already read past the request, and its place among the open
// connections, to be kept as long as the socket. Only the module that speaks the upgraded
// protocol includes this header.
struct UpgradedConnection {
  boost::asio::ip::tcp::socket socket;
  std::string buffered;
  ConnectionSlot slot;
};

}  // namespace tovu::http
