/*
 * Wraps a blocking hiredis context. The constructor connects within the timeout, applies the same
 * timeout to reads and writes, enables keep-alive, logs in and selects the database, and throws
 * ConnectionError on any failure. append queues commands in hiredis's output buffer and next_reply
 * reads them back; run and run_all use that pair. send, descriptor and read_available serve a
 * poll-driven caller instead. Every hiredis reply is copied into an owned Reply and freed at once.
 */
#include "redis/connection.hpp"

#include <hiredis/hiredis.h>
#include <sys/time.h>

namespace tovu::redis {

namespace {

// Splits milliseconds into seconds and microseconds: 2500 ms gives 2 s and 500000 µs.
timeval to_timeval(std::chrono::milliseconds duration) {
  return {static_cast<time_t>(duration.count() / 1000),
          static_cast<suseconds_t>((duration.count() % 1000) * 1000)};
}

// Copies recursively, so an array's elements become nested Replies. Reply types not listed here,
// nil included, become nil.
Reply copy_reply(const redisReply& reply) {
  Reply copy;
  switch (reply.type) {
    case REDIS_REPLY_INTEGER:
      copy.type = Reply::Type::integer;
      copy.integer = reply.integer;
      break;
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
    case REDIS_REPLY_ERROR:
      copy.type = reply.type == REDIS_REPLY_STRING   ? Reply::Type::text
                  : reply.type == REDIS_REPLY_STATUS ? Reply::Type::status
                                                     : Reply::Type::error;
      copy.text.assign(reply.str, reply.len);
      break;
    case REDIS_REPLY_ARRAY:
      copy.type = Reply::Type::array;
      copy.elements.reserve(reply.elements);
      for (size_t i = 0; i < reply.elements; ++i)
        copy.elements.push_back(copy_reply(*reply.element[i]));
      break;
    default:
      copy.type = Reply::Type::nil;
  }
  return copy;
}

// The unique_ptr frees the hiredis reply even if copying it throws.
Reply take_reply(void* raw) {
  std::unique_ptr<redisReply, decltype(&freeReplyObject)> reply(static_cast<redisReply*>(raw),
                                                                freeReplyObject);
  return copy_reply(*reply);
}

}  // namespace

void Connection::Free::operator()(redisContext* context) const {
  redisFree(context);
}

Connection::Connection(const Endpoint& endpoint, std::chrono::milliseconds timeout)
    : context_(redisConnectWithTimeout(endpoint.host.c_str(), endpoint.port, to_timeval(timeout))) {
  // hiredis returns a null context only when it cannot allocate one. Other connect failures come
  // back as a context with err set.
  if (!context_)
    throw ConnectionError("no memory for a Redis connection");
  if (context_->err)
    fail("connecting");
  if (redisSetTimeout(context_.get(), to_timeval(timeout)) != REDIS_OK)
    fail("setting the timeout");
  redisEnableKeepAlive(context_.get());
  // AUTH with one argument logs in the default user, and with two arguments the named user.
  if (!endpoint.password.empty()) {
    Command auth = {"AUTH"};
    if (!endpoint.username.empty())
      auth.push_back(endpoint.username);
    auth.push_back(endpoint.password);
    if (const Reply reply = run(auth); reply.is_error())
      throw ConnectionError("Redis refused the login: " + reply.text);
  }
  if (endpoint.database != 0) {
    if (const Reply reply = run({"SELECT", std::to_string(endpoint.database)}); reply.is_error())
      throw ConnectionError("Redis refused the database: " + reply.text);
  }
}

Connection::~Connection() = default;

// Uses hiredis's error text when it set one. Otherwise the call failed without an error code, and
// that is reported as a lost connection.
void Connection::fail(const char* doing) {
  throw ConnectionError(std::string("Redis ") + doing + ": " +
                        (context_->err ? context_->errstr : "connection lost"));
}

void Connection::append(const Command& command) {
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  argv.reserve(command.size());
  lengths.reserve(command.size());
  for (const auto& word : command) {
    argv.push_back(word.data());
    lengths.push_back(word.size());
  }
  // Each argument goes with its length, so words holding zero bytes or binary data pass through
  // unchanged.
  if (redisAppendCommandArgv(context_.get(), static_cast<int>(argv.size()), argv.data(),
                             lengths.data()) != REDIS_OK)
    fail("queuing a command");
}

Reply Connection::next_reply() {
  void* raw = nullptr;
  // A null reply without an error status is also treated as a lost connection, so callers never
  // receive an empty Reply.
  if (redisGetReply(context_.get(), &raw) != REDIS_OK || raw == nullptr)
    fail("reading a reply");
  return take_reply(raw);
}

Reply Connection::run(const Command& command) {
  append(command);
  return next_reply();
}

// All commands are queued before any reply is read, so the batch takes one round trip. Replies are
// read back in command order.
std::vector<Reply> Connection::run_all(const std::vector<Command>& commands) {
  for (const auto& command : commands)
    append(command);
  std::vector<Reply> replies;
  replies.reserve(commands.size());
  for (size_t i = 0; i < commands.size(); ++i)
    replies.push_back(next_reply());
  return replies;
}

// redisBufferWrite may write only part of the buffer. The loop repeats until done is set, and each
// write is bounded by the socket timeout.
void Connection::send(const Command& command) {
  append(command);
  int done = 0;
  while (!done) {
    if (redisBufferWrite(context_.get(), &done) != REDIS_OK)
      fail("writing");
  }
}

int Connection::descriptor() const {
  return context_->fd;
}

// Reads once from the socket, then parses every complete reply from hiredis's reader. A partial
// reply stays buffered for the next call.
std::vector<Reply> Connection::read_available() {
  if (redisBufferRead(context_.get()) != REDIS_OK)
    fail("reading");
  std::vector<Reply> replies;
  while (true) {
    void* raw = nullptr;
    if (redisGetReplyFromReader(context_.get(), &raw) != REDIS_OK)
      fail("reading a reply");
    // A null reply here means no complete reply is left, not an error.
    if (raw == nullptr)
      return replies;
    replies.push_back(take_reply(raw));
  }
}

}  // namespace tovu::redis
