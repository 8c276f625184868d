/*
 * Implements the server side of the WebSocket wire format: the handshake accept key, unmasked
 * outgoing frames, and masked incoming frames that are decoded and then joined into messages.
 * decode_frame reads whatever bytes have arrived and, when a frame is incomplete, returns without
 * consuming anything, so the caller keeps the bytes and retries after the next read. Each whole
 * frame then goes to a MessageAssembler, which holds a fragmented message across calls and checks
 * close payloads and text for UTF-8. Failures are reported as close codes rather than thrown.
 */
#include "realtime/websocket_codec.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <array>
#include <boost/beast/websocket/detail/utf8_checker.hpp>
#include <utility>

namespace tovu::realtime::ws {

namespace {

constexpr std::string_view kHandshakeGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Control opcodes (close, ping, pong) all have the 0x8 bit set.
bool is_control(Opcode opcode) {
  return (static_cast<uint8_t>(opcode) & 0x8) != 0;
}

// Allows continuation, text and binary (0x0 to 0x2) and close, ping and pong (0x8 to 0xA); any
// reserved opcode fails the decode.
bool is_known(uint8_t opcode) {
  return opcode <= 0x2 || (opcode >= 0x8 && opcode <= 0xA);
}

// Codes a peer may put in a close frame (RFC 6455 7.4 and the IANA registry).
bool is_sendable_close_code(uint16_t code) {
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
         (code >= 3000 && code <= 4999);
}

bool is_utf8(std::string_view text) {
  return boost::beast::websocket::detail::check_utf8(text.data(), text.size());
}

}  // namespace

std::string accept_key(std::string_view client_key) {
  std::string joined(client_key);
  joined += kHandshakeGuid;
  std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
  SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest.data());
  // Base64 turns every 3 bytes into 4 characters, so the 20-byte SHA-1 digest needs 4 * 7 = 28
  // characters.
  std::string encoded(4 * ((digest.size() + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                      digest.data(), static_cast<int>(digest.size()));
  encoded.resize(static_cast<size_t>(written));
  return encoded;
}

std::string encode_frame(Opcode opcode, std::string_view payload) {
  std::string frame;
  // The longest header is 10 bytes: 2 bytes plus an 8-byte length. Server frames carry no mask.
  frame.reserve(payload.size() + 10);
  frame.push_back(static_cast<char>(0x80 | static_cast<uint8_t>(opcode)));
  const uint64_t size = payload.size();
  // For example, 100 bytes takes one length byte; 300 takes 126 and then 0x01 0x2C; 70000 takes
  // 127 and then eight big-endian bytes.
  if (size < 126) {
    frame.push_back(static_cast<char>(size));
  } else if (size <= 0xFFFF) {
    frame.push_back(static_cast<char>(126));
    frame.push_back(static_cast<char>(size >> 8));
    frame.push_back(static_cast<char>(size & 0xFF));
  } else {
    frame.push_back(static_cast<char>(127));
    for (int shift = 56; shift >= 0; shift -= 8)
      frame.push_back(static_cast<char>((size >> shift) & 0xFF));
  }
  frame.append(payload);
  return frame;
}

std::string encode_close(uint16_t code, std::string_view reason) {
  std::string payload;
  payload.push_back(static_cast<char>(code >> 8));
  payload.push_back(static_cast<char>(code & 0xFF));
  // Caps the reason at 123 bytes, so with the 2-byte code the payload stays within the 125-byte
  // control-frame limit.
  payload.append(reason.substr(0, 123));
  return encode_frame(Opcode::close, payload);
}

DecodeResult decode_frame(std::string_view input, size_t max_payload) {
  DecodeResult result;
  auto fail = [&](uint16_t code) {
    result.status = DecodeResult::Status::error;
    result.close_code = code;
    return result;
  };
  // Returns the result as constructed, neither frame nor error, so nothing is consumed yet.
  if (input.size() < 2)
    return result;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(input[i]); };
  const bool fin = (byte(0) & 0x80) != 0;
  const uint8_t opcode = byte(0) & 0x0F;
  // The RSV bits must be zero because the handshake answer negotiates no extension.
  if ((byte(0) & 0x70) != 0 || !is_known(opcode))
    return fail(kCloseProtocolError);
  if ((byte(1) & 0x80) == 0)
    return fail(kCloseProtocolError);  // clients must mask
  uint64_t length = byte(1) & 0x7F;
  size_t offset = 2;
  if (length == 126) {
    if (input.size() < 4)
      return result;
    length = (uint64_t{byte(2)} << 8) | byte(3);
    offset = 4;
  } else if (length == 127) {
    if (input.size() < 10)
      return result;
    length = 0;
    for (size_t i = 2; i < 10; ++i)
      length = (length << 8) | byte(i);
    // A 64-bit length must have its top bit clear.
    if ((length >> 63) != 0)
      return fail(kCloseProtocolError);
    offset = 10;
  }
  const auto code = static_cast<Opcode>(opcode);
  // Control frames may not be fragmented and may carry at most 125 bytes.
  if (is_control(code) && (!fin || length > 125))
    return fail(kCloseProtocolError);
  // The length is checked before the payload arrives, so an oversized frame fails at once instead
  // of being buffered.
  if (length > max_payload)
    return fail(kCloseTooBig);
  // A client frame needs 4 mask bytes plus its payload: a 5-byte text frame needs 2 + 4 + 5 = 11
  // bytes.
  if (input.size() < offset + 4 + length)
    return result;
  const uint8_t mask[4] = {byte(offset), byte(offset + 1), byte(offset + 2), byte(offset + 3)};
  offset += 4;
  result.frame.opcode = code;
  result.frame.fin = fin;
  result.frame.payload.resize(length);
  for (size_t i = 0; i < length; ++i)
    result.frame.payload[i] = static_cast<char>(byte(offset + i) ^ mask[i & 3]);
  result.status = DecodeResult::Status::frame;
  result.consumed = offset + length;
  return result;
}

MessageAssembler::Message MessageAssembler::push(Frame frame) {
  using Kind = Message::Kind;
  Message message;
  auto error = [&](uint16_t code) {
    message.kind = Kind::error;
    message.close_code = code;
    return message;
  };
  switch (frame.opcode) {
    case Opcode::ping:
      message.kind = Kind::ping;
      message.payload = std::move(frame.payload);
      return message;
    case Opcode::pong:
      message.kind = Kind::pong;
      return message;
    case Opcode::close: {
      message.kind = Kind::close;
      // A one-byte payload cannot hold a code, while an empty payload counts as 1005 (no status
      // given).
      if (frame.payload.size() == 1)
        return error(kCloseProtocolError);
      message.close_code = 1005;
      if (frame.payload.size() >= 2) {
        message.close_code = static_cast<uint16_t>((static_cast<uint8_t>(frame.payload[0]) << 8) |
                                                   static_cast<uint8_t>(frame.payload[1]));
        if (!is_sendable_close_code(message.close_code))
          return error(kCloseProtocolError);
        if (!is_utf8(std::string_view(frame.payload).substr(2)))
          return error(kCloseInvalidPayload);
      }
      return message;
    }
    case Opcode::continuation:
      // Control frames may come between fragments; they return above without touching partial_.
      if (!in_message_)
        return error(kCloseProtocolError);
      break;
    case Opcode::text:
    case Opcode::binary:
      if (in_message_)
        return error(kCloseProtocolError);
      in_message_ = true;
      message_opcode_ = frame.opcode;
      partial_.clear();
      break;
  }
  // Applies the limit to the whole message so far, not just to this frame.
  if (partial_.size() + frame.payload.size() > max_message_)
    return error(kCloseTooBig);
  if (partial_.empty())
    partial_ = std::move(frame.payload);
  else
    partial_ += frame.payload;
  if (!frame.fin)
    return message;
  in_message_ = false;
  message.kind = message_opcode_ == Opcode::text ? Kind::text : Kind::binary;
  message.payload = std::move(partial_);
  partial_.clear();
  // UTF-8 is checked on the joined message because one code point can span two fragments.
  if (message.kind == Kind::text && !is_utf8(message.payload))
    return error(kCloseInvalidPayload);
  return message;
}

}  // namespace tovu::realtime::ws
