#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovu::realtime::ws {

// The parts of RFC 6455 the realtime server needs: no extensions, text frames out, every frame
// kind in. Server frames are never masked, so one encoded frame can be written to many sockets.

enum class Opcode : uint8_t {
  continuation = 0x0,
  text = 0x1,
  binary = 0x2,
  close = 0x8,
  ping = 0x9,
  pong = 0xA,
};

// Close codes used by the protocol layer.
inline constexpr uint16_t kCloseNormal = 1000;
inline constexpr uint16_t kCloseGoingAway = 1001;
inline constexpr uint16_t kCloseProtocolError = 1002;
inline constexpr uint16_t kCloseUnsupportedData = 1003;
inline constexpr uint16_t kCloseInvalidPayload = 1007;
inline constexpr uint16_t kCloseTooBig = 1009;
inline constexpr uint16_t kCloseInternalError = 1011;

// Sec-WebSocket-Accept for a client's Sec-WebSocket-Key.
std::string accept_key(std::string_view client_key);

// A whole unmasked frame with FIN set.
std::string encode_frame(Opcode opcode, std::string_view payload);
std::string encode_close(uint16_t code, std::string_view reason);

struct Frame {
  Opcode opcode = Opcode::text;
  bool fin = true;
  std::string payload;  // unmasked
};

struct DecodeResult {
  enum class Status { need_more, frame, error } status = Status::need_more;
  size_t consumed = 0;      // bytes of the input the frame took
  Frame frame;              // set when status is frame
  uint16_t close_code = 0;  // set when status is error
};

// Decodes one client frame from the front of `input`. Client frames must be masked, carry no
// reserved bits and, for control frames, be final and at most 125 bytes.
DecodeResult decode_frame(std::string_view input, size_t max_payload);

// Joins fragmented data frames into messages and passes control frames through. A text message
// that is not UTF-8 is an error with 1007; so is a close frame's reason. A close frame with a
// code no endpoint may send (below 1000, 1004 to 1006, 1015 to 2999, 5000 and up) is an error
// with 1002.
class MessageAssembler {
 public:
  explicit MessageAssembler(size_t max_message) : max_message_(max_message) {}

  struct Message {
    enum class Kind { none, text, binary, ping, pong, close, error } kind = Kind::none;
    std::string payload;
    uint16_t close_code = 0;  // for close (as sent, 1005 when absent) and error
  };

  // Feeds one decoded frame; returns a message when one is complete.
  Message push(Frame frame);

 private:
  size_t max_message_;
  bool in_message_ = false;
  Opcode message_opcode_ = Opcode::text;
  std::string partial_;
};

}  // namespace tovu::realtime::ws
