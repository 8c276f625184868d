/*
 * Unit tests for the realtime layer, from signing and channel naming up to whole client sessions.
 * Signatures, channel rules, the presence roster, core events and the WebSocket codec are tested
 * as free functions and small objects. ClientSession is driven through a FakePort, which records
 * what the session sends, listens to and closes, and through a RecordingBroker, which keeps
 * published envelopes instead of delivering them. The fixture passes its now_ to on_text, so the
 * per-second limits can be tested by moving time forward without sleeping.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/channel_rules.hpp"
#include "realtime/channel_name.hpp"
#include "realtime/client_session.hpp"
#include "realtime/core_events.hpp"
#include "realtime/events_api.hpp"
#include "realtime/presence_roster.hpp"
#include "realtime/signature.hpp"
#include "realtime/websocket_codec.hpp"

namespace tovu::realtime {
namespace {

using Json = nlohmann::json;

// The protocol's published example credentials.
constexpr const char* kKey = "271c8979086df088d0c2";
// The fixture's SessionConfig uses this same key and secret, so signatures built here with
// channel_auth are the ones the session expects.
constexpr const char* kSecret = "7ada5a610fc98c20e325";

TEST(RealtimeSignature, MatchesPublishedVectors) {
  struct Case {
    std::string name;
    std::string actual;
    std::string expected;
  };
  // A channel auth value is the key, a colon, and a 64-character hex signature over the string to
  // sign. That string is the socket id and channel joined by a colon, and for presence channels
  // the channel data is appended after one more colon.
  const std::vector<Case> cases = {
      {"private channel", channel_auth(kKey, kSecret, "1234.1234", "private-foobar"),
       "271c8979086df088d0c2:58df8b0c36d6982b82c3ecf6b4662e34fe8c25bba48f5369f135bf843651c3a4"},
      {"presence channel",
       channel_auth(kKey, kSecret, "1234.1234", "presence-foobar",
                    R"({"user_id":10,"user_info":{"name":"Mr. Channels"}})"),
       "271c8979086df088d0c2:31935e7d86dba64c2a90aed31fdc61869f9b22ba9d8863bba239c03ca481bc80"},
      {"RFC 4231 case 2", hmac_sha256_hex("Jefe", "what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"md5 of nothing", md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e"},
      {"private string to sign", channel_string_to_sign("1234.1234", "private-foobar"),
       "1234.1234:private-foobar"},
      {"presence string to sign", channel_string_to_sign("1.2", "presence-x", R"({"user_id":"7"})"),
       R"(1.2:presence-x:{"user_id":"7"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual, c.expected);
  }
  // Strings of a different length must be refused, as well as strings that differ in content.
  EXPECT_TRUE(equal_in_constant_time("abc", "abc"));
  EXPECT_FALSE(equal_in_constant_time("abc", "abd"));
  EXPECT_FALSE(equal_in_constant_time("abc", "abcd"));
}

// The HTTP API's published example request, then the same request with one thing wrong.
TEST(RealtimeEventsApi, ChecksRequestSignatures) {
  const EventsApiConfig config{"3", kKey, kSecret};
  const std::string body =
      R"({"name":"foo","channels":["project-3"],"data":"{\"some\":\"data\"}"})";
  // Turns seconds since the epoch, the unit of auth_timestamp, into a system_clock time point.
  const auto at = [](long long seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
  };
  // auth_signature comes last. The string to sign drops it and joins method, path and the rest of
  // the query with newlines, as the next check shows. body_md5 ties the signature to the body,
  // which is why one added space fails.
  const std::string signed_query =
      "auth_key=271c8979086df088d0c2&auth_timestamp=1353088179&auth_version=1.0"
      "&body_md5=ec365a775a4cd0599faeb73354201b6f"
      "&auth_signature=da454824c97ba181a32ccc17a72625ba02771f50b50e1e7430e47a1f3f457e6c";
  EXPECT_EQ(request_string_to_sign("POST", "/apps/3/events", signed_query),
            "POST\n/apps/3/events\nauth_key=271c8979086df088d0c2&auth_timestamp=1353088179"
            "&auth_version=1.0&body_md5=ec365a775a4cd0599faeb73354201b6f");

  struct Case {
    std::string name;
    std::string query;
    std::string body;
    long long now;
    bool accepted;
  };
  // Replaces the first occurrence of from and leaves the rest of the signed query as it was, so
  // each case breaks exactly one thing.
  auto replace = [&](std::string from, std::string to) {
    std::string query = signed_query;
    query.replace(query.find(from), from.size(), to);
    return query;
  };
  // A timestamp up to 600 s off is accepted; 601 s early or late is refused. The "no signature"
  // case renames the parameter, so the query carries no auth_signature at all.
  const std::vector<Case> cases = {
      {"as published", signed_query, body, 1353088179, true},
      {"ten minutes later", signed_query, body, 1353088179 + 600, true},
      {"too late", signed_query, body, 1353088179 + 601, false},
      {"too early", signed_query, body, 1353088179 - 601, false},
      {"other body", signed_query, body + " ", 1353088179, false},
      {"other key", replace("auth_key=278d", "auth_key=378d"), body, 1353088179, false},
      {"other version", replace("auth_version=1.0", "auth_version=2.0"), body, 1353088179, false},
      {"forged signature", replace("auth_signature=da45", "auth_signature=ea45"), body, 1353088179,
       false},
      {"no signature", replace("&auth_signature=", "&x="), body, 1353088179, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto refusal =
        check_request_signature(config, "POST", "/apps/3/events", c.query, c.body, at(c.now));
    // An empty optional means the request was accepted; otherwise the optional holds the reason
    // for the refusal, which is printed when a case fails.
    EXPECT_EQ(!refusal.has_value(), c.accepted) << refusal.value_or("");
  }
}

TEST(RealtimeChannelName, KindsAndValidity) {
  struct Case {
    std::string channel;
    ChannelKind kind;
    bool valid;
  };
  // The kind comes from the name's prefix alone, so an empty or invalid name still reports
  // public_channel. Validity is a separate check: spaces, slashes, an empty name and a
  // 201-character name are all refused.
  const std::vector<Case> cases = {
      {"updates", ChannelKind::public_channel, true},
      {"private-user.12", ChannelKind::private_channel, true},
      {"private-enterprise.3.user.12", ChannelKind::private_channel, true},
      {"presence-enterprise.3", ChannelKind::presence_channel, true},
      {"private-encrypted-x", ChannelKind::encrypted_channel, true},
      {"a=b@c,d;e_f-g", ChannelKind::public_channel, true},
      {"", ChannelKind::public_channel, false},
      {"with space", ChannelKind::public_channel, false},
      {"slash/inside", ChannelKind::public_channel, false},
      {std::string(201, 'a'), ChannelKind::public_channel, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    EXPECT_EQ(channel_kind(c.channel), c.kind);
    EXPECT_EQ(is_valid_channel_name(c.channel), c.valid);
  }
  // A socket id is digits, a dot, then digits; no empty part, no third part, no letter, and
  // nothing after them, not even a space or a colon suffix.
  for (std::string id : {"1.2", "123456.987654321"})
    EXPECT_TRUE(is_valid_socket_id(id)) << id;
  for (std::string id : {"", "1", "1.", ".1", "1.2.3", "a.1", "1.2 ", "1234.1234:x"})
    EXPECT_FALSE(is_valid_socket_id(id)) << id;
}

TEST(RealtimePresenceRoster, CountsMembersPerUser) {
  PresenceRoster roster;
  const std::string channel = "presence-enterprise.1";
  // join returns whether this is the user's first connection on the channel, along with the
  // roster. Ana's second join adds a connection but leaves count at 1.
  EXPECT_TRUE(roster.join(channel, "7", {{"name", "Ana"}}).first);
  const auto second = roster.join(channel, "7", {{"name", "Ana"}});
  EXPECT_FALSE(second.first);
  EXPECT_EQ(second.roster["count"], 1);
  EXPECT_TRUE(roster.join(channel, "9", {{"name", "Bia"}}).first);

  const Json listed = roster.roster(channel);
  EXPECT_EQ(listed["ids"], Json::array({"7", "9"}));
  EXPECT_EQ(listed["hash"]["9"]["name"], "Bia");
  EXPECT_EQ(listed["count"], 2);
  // The roster keeps one entry per user but counts connections, here Ana's two joins.
  EXPECT_EQ(roster.connection_count(channel, "7"), 2u);

  // leave returns true only when the user's last connection on the channel goes; an unknown user
  // or channel gives false.
  EXPECT_FALSE(roster.leave(channel, "7"));  // one of Ana's two connections
  EXPECT_TRUE(roster.leave(channel, "7"));
  EXPECT_FALSE(roster.leave(channel, "7"));  // already gone
  EXPECT_FALSE(roster.leave("presence-other", "9"));
  EXPECT_EQ(roster.member_count(channel), 1u);
  EXPECT_TRUE(roster.leave(channel, "9"));
  // A channel left empty still answers with a roster whose count is 0.
  EXPECT_EQ(roster.roster(channel)["count"], 0);
}

// User 7, member of companies 3 and 4, with a role in company 3's environment 10.
struct MemberOfThreeAndFour : auth::ChannelAccess {
  int64_t user_id() const override { return 7; }
  // Stands in for the access lookup, so may_join is tested on channel names alone.
  bool is_company_member(int64_t company_id) const override {
    return company_id == 3 || company_id == 4;
  }
  bool has_environment_role(int64_t company_id, int64_t environment_id) const override {
    return company_id == 3 && environment_id == 10;
  }
};

TEST(RealtimeChannelRules, LetInOnlyWhoMayJoin) {
  struct Case {
    std::string channel;
    bool allowed;
  };
  // Ids must match exactly in plain decimal, so a leading zero, a minus sign, a trailing part or
  // an empty id is refused. Environment channels need a role in that company's environment and
  // exist only as private channels. Presence is allowed only on the enterprise channel itself.
  const std::vector<Case> cases = {
      {"private-user.7", true},
      {"private-user.8", false},
      {"private-user.07", false},
      {"private-user.7.x", false},
      {"private-user.", false},
      {"private-enterprise.3", true},
      {"private-enterprise.5", false},
      {"presence-enterprise.4", true},
      {"presence-enterprise.5", false},
      {"private-enterprise.3.user.7", true},
      {"private-enterprise.3.user.8", false},
      {"private-enterprise.5.user.7", false},
      {"private-enterprise.-3", false},
      {"private-enterprise.3.environment.10", true},
      {"private-enterprise.3.environment.1", false},
      {"private-enterprise.4.environment.10", false},
      {"private-enterprise.3.environment.010", false},
      {"presence-enterprise.3.environment.10", false},
      {"presence-enterprise.3.note.1", false},
      {"private-anything", false},
      {"updates", false},
  };
  const MemberOfThreeAndFour access;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    EXPECT_EQ(auth::may_join(c.channel, access), c.allowed);
  }
}

TEST(RealtimeCoreEvents, GoToTheirChannels) {
  struct Published {
    std::vector<std::string> channels;
    std::string event;
    Json payload;
    std::string except;
  };
  std::vector<Published> published;
  // PublishEvent takes the channels, the event name, the payload and a socket id to leave out; the
  // recorder keeps all four.
  const PublishEvent publish = [&](const auto& channels, const auto& event, const auto& payload,
                                   const auto& except) {
    published.push_back({channels, event, payload, except});
  };
  // The role change goes to the whole company channel, with "1.2" passed as the socket to leave
  // out.
  publish_member_role_updated(publish, 3, 7, "manager", "1.2");
  // This update goes only to user 7's own channel inside company 3. Only removed and the suggested
  // company's uuid are checked.
  publish_company_role_updated(publish, 3, 7, {nullptr, true, false, {{"uuid", "u-4"}}}, "");
  ASSERT_EQ(published.size(), 2u);
  EXPECT_EQ(published[0].channels, std::vector<std::string>{"private-enterprise.3"});
  EXPECT_EQ(published[0].event, "enterprise.member.role.updated");
  EXPECT_EQ(published[0].payload, Json({{"user_id", 7}, {"role", "manager"}}));
  EXPECT_EQ(published[0].except, "1.2");
  EXPECT_EQ(published[1].channels, std::vector<std::string>{"private-enterprise.3.user.7"});
  EXPECT_EQ(published[1].event, "enterprise.role.updated");
  EXPECT_EQ(published[1].payload["removed"], true);
  EXPECT_EQ(published[1].payload["suggested_enterprise"]["uuid"], "u-4");
  EXPECT_EQ(user_channel(7), "private-user.7");
  EXPECT_EQ(company_presence_channel(3), "presence-enterprise.3");
}

// Builds a client frame as a browser sends it: the mask bit set in the length byte, and each
// payload byte XORed with a fixed four-byte mask. Lengths under 126 fit in seven bits; longer ones
// use 126 followed by a 16-bit big-endian length, so this helper only covers payloads up to 65535
// bytes. For example, "hi" becomes 0x81, 0x82, the four mask bytes, then 'h'^0x12 and 'i'^0x34.
std::string masked_frame(uint8_t first_byte, std::string_view payload) {
  std::string frame;
  frame.push_back(static_cast<char>(first_byte));
  const uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
  if (payload.size() < 126) {
    frame.push_back(static_cast<char>(0x80 | payload.size()));
  } else {
    frame.push_back(static_cast<char>(0x80 | 126));
    frame.push_back(static_cast<char>(payload.size() >> 8));
    frame.push_back(static_cast<char>(payload.size() & 0xFF));
  }
  frame.append(reinterpret_cast<const char*>(mask), 4);
  for (size_t i = 0; i < payload.size(); ++i)
    frame.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
  return frame;
}

TEST(RealtimeWebSocketCodec, EncodesServerFrames) {
  // The accept key is derived from the client's key as the WebSocket standard defines, and this
  // pair is a fixed input with its expected output.
  EXPECT_EQ(ws::accept_key("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  struct Case {
    size_t payload;
    size_t header;
  };
  // Server frames are unmasked. The header is 2 bytes up to 125 bytes of payload, 4 bytes (126
  // plus a 16-bit length) up to 65535, and 10 bytes (127 plus a 64-bit length) from 65536 on.
  for (const auto& c : std::vector<Case>{{0, 2}, {125, 2}, {126, 4}, {65535, 4}, {65536, 10}}) {
    SCOPED_TRACE(c.payload);
    const std::string frame = ws::encode_frame(ws::Opcode::text, std::string(c.payload, 'x'));
    EXPECT_EQ(frame.size(), c.payload + c.header);
    // 0x81 means a final frame carrying the text opcode.
    EXPECT_EQ(static_cast<uint8_t>(frame[0]), 0x81);
  }
  const std::string close = ws::encode_close(4201, "Pong reply not received");
  EXPECT_EQ(static_cast<uint8_t>(close[0]), 0x88);
  // After the two header bytes, the close payload starts with the code in big-endian order.
  EXPECT_EQ((static_cast<uint8_t>(close[2]) << 8) | static_cast<uint8_t>(close[3]), 4201);
}

TEST(RealtimeWebSocketCodec, DecodesClientFrames) {
  using Status = ws::DecodeResult::Status;
  struct Case {
    std::string name;
    std::string input;
    Status status;
    uint16_t close_code;
  };
  std::string unmasked = masked_frame(0x81, "hi");
  // Clears the mask bit and keeps the same bytes, so the frame arrives unmasked, which a server
  // must refuse.
  unmasked[1] = static_cast<char>(unmasked[1] & 0x7F);
  // decode_frame is given a limit of 1000 bytes, so 1001 gives kCloseTooBig. The partial-payload
  // case stops at 8 bytes: 2 of header, 4 of mask, and 2 of the 5 payload bytes. The error cases
  // set a reserved bit, use an unassigned opcode, send a ping without FIN, and send a ping over
  // the 125 bytes allowed for control frames.
  const std::vector<Case> cases = {
      {"text", masked_frame(0x81, "hello"), Status::frame, 0},
      {"partial header", masked_frame(0x81, "hello").substr(0, 1), Status::need_more, 0},
      {"partial payload", masked_frame(0x81, "hello").substr(0, 8), Status::need_more, 0},
      {"unmasked", unmasked, Status::error, ws::kCloseProtocolError},
      {"reserved bit", masked_frame(0xC1, "x"), Status::error, ws::kCloseProtocolError},
      {"unknown opcode", masked_frame(0x83, "x"), Status::error, ws::kCloseProtocolError},
      {"fragmented ping", masked_frame(0x09, "x"), Status::error, ws::kCloseProtocolError},
      {"long ping", masked_frame(0x89, std::string(126, 'x')), Status::error,
       ws::kCloseProtocolError},
      {"over the limit", masked_frame(0x81, std::string(1001, 'x')), Status::error,
       ws::kCloseTooBig},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = ws::decode_frame(c.input, 1000);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.close_code, c.close_code);
    if (c.status == Status::frame) {
      EXPECT_EQ(result.frame.payload, "hello");
      // consumed covers the whole input, because the input holds exactly one frame.
      EXPECT_EQ(result.consumed, c.input.size());
    }
  }
}

TEST(RealtimeWebSocketCodec, AssemblesFragmentedMessages) {
  using Kind = ws::MessageAssembler::Message::Kind;
  // An assembled message may be at most 10 bytes long.
  ws::MessageAssembler assembler(10);
  auto push = [&](ws::Opcode opcode, bool fin, std::string payload) {
    return assembler.push({opcode, fin, std::move(payload)});
  };
  // A text frame without FIN starts a message, and nothing is returned until a continuation frame
  // with FIN completes it.
  EXPECT_EQ(push(ws::Opcode::text, false, "ab").kind, Kind::none);
  EXPECT_EQ(push(ws::Opcode::ping, true, "p").kind, Kind::ping);  // control frames interleave
  const auto whole = push(ws::Opcode::continuation, true, "cd");
  EXPECT_EQ(whole.kind, Kind::text);
  EXPECT_EQ(whole.payload, "abcd");

  // With no message under way, a continuation frame is an error.
  EXPECT_EQ(push(ws::Opcode::continuation, true, "x").kind, Kind::error);  // nothing to continue
  EXPECT_EQ(push(ws::Opcode::binary, true, "b").kind, Kind::binary);
  EXPECT_EQ(push(ws::Opcode::text, false, "123456").kind, Kind::none);
  // The 6 bytes already held plus these 5 make 11, over the limit of 10, so the message is refused
  // with kCloseTooBig.
  const auto too_big = push(ws::Opcode::continuation, true, "7890x");
  EXPECT_EQ(too_big.kind, Kind::error);
  EXPECT_EQ(too_big.close_code, ws::kCloseTooBig);

  ws::MessageAssembler fresh(10);
  // The two payload bytes are the close code in big-endian order, read here as 1000.
  const auto close = fresh.push({ws::Opcode::close, true, std::string("\x03\xe8", 2)});
  EXPECT_EQ(close.kind, Kind::close);
  EXPECT_EQ(close.close_code, 1000);
}

TEST(RealtimeWebSocketCodec, RefusesTextThatIsNotUtf8AndCloseCodesNoPeerSends) {
  using Kind = ws::MessageAssembler::Message::Kind;
  // Puts the code into two big-endian bytes and appends the reason to form a close payload.
  const auto close_frame = [](uint16_t code, std::string reason = "") {
    return ws::Frame{
        ws::Opcode::close, true,
        std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)} + reason};
  };
  struct Case {
    std::string name;
    std::vector<ws::Frame> frames;
    Kind kind;  // of the last message
    uint16_t close_code;
  };
  // UTF-8 is checked on the whole message, so a character split over two frames passes, while the
  // same truncated bytes in one final frame fail with 1007. An empty close body is reported as
  // 1005, yet a peer that sends 1005 itself is refused with 1002, as are codes outside the ranges
  // the cases accept.
  const std::vector<Case> cases = {
      {"text", {{ws::Opcode::text, true, "olá"}}, Kind::text, 0},
      {"a character split over two frames",
       {{ws::Opcode::text, false, "ol\xc3"}, {ws::Opcode::continuation, true, "\xa1"}},
       Kind::text,
       0},
      {"a stray continuation byte", {{ws::Opcode::text, true, "a\x80"}}, Kind::error, 1007},
      {"a truncated character", {{ws::Opcode::text, true, "ol\xc3"}}, Kind::error, 1007},
      {"an encoded surrogate", {{ws::Opcode::text, true, "\xed\xa0\x80"}}, Kind::error, 1007},
      {"an overlong encoding", {{ws::Opcode::text, true, "\xc0\xaf"}}, Kind::error, 1007},
      {"binary is not checked", {{ws::Opcode::binary, true, "\xff"}}, Kind::binary, 0},
      {"close 1000", {close_frame(1000)}, Kind::close, 1000},
      {"close 1001 with a reason", {close_frame(1001, "até logo")}, Kind::close, 1001},
      {"close 3000", {close_frame(3000)}, Kind::close, 3000},
      {"close 4999", {close_frame(4999)}, Kind::close, 4999},
      {"close without a code", {{ws::Opcode::close, true, ""}}, Kind::close, 1005},
      {"close 0", {close_frame(0)}, Kind::error, 1002},
      {"close 999", {close_frame(999)}, Kind::error, 1002},
      {"close 1004", {close_frame(1004)}, Kind::error, 1002},
      {"close 1005", {close_frame(1005)}, Kind::error, 1002},
      {"close 1006", {close_frame(1006)}, Kind::error, 1002},
      {"close 1015", {close_frame(1015)}, Kind::error, 1002},
      {"close 2999", {close_frame(2999)}, Kind::error, 1002},
      {"close 5000", {close_frame(5000)}, Kind::error, 1002},
      {"close with a reason not in UTF-8", {close_frame(1000, "\xff")}, Kind::error, 1007},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new assembler, so no case inherits a half-built message.
    ws::MessageAssembler assembler(100);
    ws::MessageAssembler::Message last;
    for (const auto& frame : c.frames)
      last = assembler.push(frame);
    EXPECT_EQ(last.kind, c.kind);
    EXPECT_EQ(last.close_code, c.close_code);
  }
}

// A session's surroundings, recorded.
struct FakePort : SessionPort {
  // Each sent text is parsed on arrival, so a session that sent something other than JSON makes
  // the test throw.
  void send(std::string text) override { sent.push_back(Json::parse(text)); }
  void listen(const std::string& channel) override { listening.push_back(channel); }
  void stop_listening(const std::string& channel) override { stopped.push_back(channel); }
  void close(uint16_t code, std::string_view) override { closed_with = code; }

  // The last message the session sent, with a string `data` decoded.
  Json last() const {
    // Precondition: the session has sent at least one message, because back() needs one. Decoding
    // a string data field lets tests index into it directly.
    Json message = sent.back();
    if (message.contains("data") && message["data"].is_string())
      message["data"] = Json::parse(message["data"].get<std::string>());
    return message;
  }

  std::vector<Json> sent;
  std::vector<std::string> listening;
  std::vector<std::string> stopped;
  // Stays 0 until the session closes the connection.
  int closed_with = 0;
};

// An in-process broker whose events are recorded instead of delivered.
struct RecordingBroker : InProcessBroker {
  // Replaces delivery with recording; roster() still comes from InProcessBroker, and the presence
  // tests read it.
  void publish(const Envelope& envelope) override { published.push_back(envelope); }
  std::vector<Envelope> published;
};

class RealtimeSessionTest : public ::testing::Test {
 protected:
  struct Client {
    FakePort port;
    std::unique_ptr<ClientSession> session;
  };

  // Client lives behind a unique_ptr, so port keeps its address when the Client is returned.
  // open() sends the greeting, so port.last() has a message right away.
  std::unique_ptr<Client> connect(const std::string& socket_id) {
    auto client = std::make_unique<Client>();
    client->session = std::make_unique<ClientSession>(config_, socket_id, client->port, broker_);
    client->session->open();
    return client;
  }

  // Every message is stamped with the fixture's now_, never with the real clock.
  void send(Client& client, const Json& message) { client.session->on_text(message.dump(), now_); }

  void subscribe(Client& client, const std::string& channel, std::string channel_data = {},
                 std::string auth = {}) {
    const std::string& socket_id = client.session->socket_id();
    // A given auth, such as "none", is sent as it stands. Otherwise only channels that need
    // authorisation get signed, with the key and secret the session is configured with.
    if (auth.empty() && needs_authorisation(channel))
      auth = channel_auth(kKey, kSecret, socket_id, channel, channel_data);
    Json data = {{"channel", channel}, {"auth", auth}};
    if (!channel_data.empty())
      data["channel_data"] = channel_data;
    send(client, {{"event", "pusher:subscribe"}, {"data", data}});
  }

  // The 120 s is reported back in the greeting as activity_timeout.
  SessionConfig config_{kKey, kSecret, std::chrono::seconds(120)};
  RecordingBroker broker_;
  std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
};

TEST_F(RealtimeSessionTest, GreetsWithSocketIdAndTimeout) {
  auto client = connect("11.22");
  const Json greeting = client->port.last();
  EXPECT_EQ(greeting["event"], "pusher:connection_established");
  EXPECT_EQ(greeting["data"]["socket_id"], "11.22");
  EXPECT_EQ(greeting["data"]["activity_timeout"], 120);
  send(*client, {{"event", "pusher:ping"}, {"data", Json::object()}});
  EXPECT_EQ(client->port.last()["event"], "pusher:pong");
}

TEST_F(RealtimeSessionTest, SubscribesOnlyWithAValidSignature) {
  struct Case {
    std::string name;
    std::string channel;
    std::string auth;  // empty: signed correctly
    bool accepted;
  };
  // Each case uses a new session with socket id 1.1, so a signature made for socket 99.99, for
  // another channel, or with another key or secret cannot match. Encrypted channels are refused
  // even with a correct signature.
  const std::vector<Case> cases = {
      {"public", "updates", "", true},
      {"private, signed", "private-user.1", "", true},
      {"private, unsigned", "private-user.2", "none", false},
      {"private, other socket's signature", "private-user.3",
       channel_auth(kKey, kSecret, "99.99", "private-user.3"), false},
      {"private, other channel's signature", "private-user.4",
       channel_auth(kKey, kSecret, "1.1", "private-user.5"), false},
      {"private, other key", "private-user.6",
       channel_auth("otherkey", kSecret, "1.1", "private-user.6"), false},
      {"private, other secret", "private-user.7",
       channel_auth(kKey, "othersecret", "1.1", "private-user.7"), false},
      {"encrypted", "private-encrypted-x", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = connect("1.1");
    subscribe(*client, c.channel, {}, c.auth);
    const Json answer = client->port.last();
    EXPECT_EQ(answer["channel"], c.channel);
    EXPECT_EQ(answer["event"],
              c.accepted ? "pusher_internal:subscription_succeeded" : "pusher:subscription_error");
    // listen is called only for an accepted subscription, never for a refused one.
    EXPECT_EQ(client->port.listening.size(), c.accepted ? 1u : 0u);
  }
}

TEST_F(RealtimeSessionTest, PresenceAnnouncesEachUserOnce) {
  const std::string channel = "presence-enterprise.5";
  const std::string ana = R"({"user_id":7,"user_info":{"name":"Ana"}})";
  auto first = connect("1.1");
  auto second = connect("1.2");
  auto other = connect("1.3");

  // member_added is published only for a user's first connection, and member_removed only when the
  // last one leaves.
  subscribe(*first, channel, ana);
  ASSERT_EQ(broker_.published.size(), 1u);
  EXPECT_EQ(broker_.published[0].event, "pusher_internal:member_added");
  // The subscriber's own socket is left out of the announcement.
  EXPECT_EQ(broker_.published[0].except_socket_id, "1.1");
  // data_json holds a JSON string whose content is itself JSON, hence the two parses; the numeric
  // user_id 7 comes back as the string "7".
  EXPECT_EQ(Json::parse(Json::parse(broker_.published[0].data_json).get<std::string>()),
            Json::parse(R"({"user_id":"7","user_info":{"name":"Ana"}})"));

  subscribe(*second, channel, ana);  // Ana again, from another window
  EXPECT_EQ(broker_.published.size(), 1u);
  subscribe(*other, channel, R"({"user_id":"9","user_info":{"name":"Bia"}})");
  ASSERT_EQ(broker_.published.size(), 2u);

  const Json succeeded = other->port.last();
  EXPECT_EQ(succeeded["event"], "pusher_internal:subscription_succeeded");
  // Ana is counted once despite her two connections, so with Bia the count is 2.
  EXPECT_EQ(succeeded["data"]["presence"]["count"], 2);
  EXPECT_EQ(succeeded["data"]["presence"]["hash"]["7"]["name"], "Ana");

  first->session->on_closed();
  EXPECT_EQ(broker_.published.size(), 2u);  // Ana is still here in her other window
  // Unsubscribing the second window removes Ana's last connection, so only now is she announced as
  // gone.
  send(*second, {{"event", "pusher:unsubscribe"}, {"data", {{"channel", channel}}}});
  ASSERT_EQ(broker_.published.size(), 3u);
  EXPECT_EQ(broker_.published[2].event, "pusher_internal:member_removed");
  EXPECT_EQ(Json::parse(Json::parse(broker_.published[2].data_json).get<std::string>()),
            Json({{"user_id", "7"}}));
}

TEST_F(RealtimeSessionTest, RefusesPresenceWithoutUserId) {
  auto client = connect("1.1");
  subscribe(*client, "presence-x", R"({"user_info":{}})");
  EXPECT_EQ(client->port.last()["event"], "pusher:subscription_error");
  // A refused subscription leaves no member behind in the roster.
  EXPECT_EQ(broker_.roster().member_count("presence-x"), 0u);
}

TEST_F(RealtimeSessionTest, ClientEventsOnlyWhereAllowed) {
  auto client = connect("1.1");
  subscribe(*client, "updates");
  subscribe(*client, "private-room");
  subscribe(*client, "presence-room", R"({"user_id":"7"})");
  // Clears the member_added from the presence subscription, so only client events are counted.
  broker_.published.clear();
  const auto trigger = [&](const std::string& channel) {
    send(*client, {{"event", "client-typing"}, {"channel", channel}, {"data", {{"x", 1}}}});
  };
  // Client events go only to private or presence channels this session has joined; a public
  // channel or a channel it has not joined gets pusher:error.
  trigger("updates");
  EXPECT_EQ(client->port.last()["event"], "pusher:error");
  trigger("private-elsewhere");
  EXPECT_EQ(client->port.last()["event"], "pusher:error");
  EXPECT_TRUE(broker_.published.empty());

  trigger("private-room");
  trigger("presence-room");
  ASSERT_EQ(broker_.published.size(), 2u);
  EXPECT_EQ(broker_.published[0].except_socket_id, "1.1");
  EXPECT_EQ(broker_.published[0].data_json, R"({"x":1})");
  // user_id is filled in only on presence channels, taken from the subscriber's channel data.
  EXPECT_EQ(broker_.published[0].user_id, "");
  EXPECT_EQ(broker_.published[1].user_id, "7");

  // A payload of 10 KiB plus one byte is refused, so the limit lies at 10240 bytes or fewer.
  send(*client, {{"event", "client-big"},
                 {"channel", "private-room"},
                 {"data", std::string(10 * 1024 + 1, 'x')}});
  EXPECT_EQ(client->port.last()["event"], "pusher:error");
  EXPECT_EQ(broker_.published.size(), 2u);
}

TEST_F(RealtimeSessionTest, LimitsClientEventsPerSecond) {
  auto client = connect("1.1");
  subscribe(*client, "private-room");
  const Json event = {{"event", "client-x"}, {"channel", "private-room"}, {"data", 1}};
  // All twelve events arrive at the same instant: ten are published and the rest get error 4301.
  // 1001 ms later the budget is back, so the limit is ten per second.
  for (int i = 0; i < 12; ++i)
    client->session->on_text(event.dump(), now_);
  EXPECT_EQ(broker_.published.size(), 10u);
  EXPECT_EQ(client->port.last()["data"]["code"], 4301);
  client->session->on_text(event.dump(), now_ + std::chrono::milliseconds(1001));
  EXPECT_EQ(broker_.published.size(), 11u);
}

TEST_F(RealtimeSessionTest, BadInputIsAnsweredAndHarmless) {
  auto client = connect("1.1");
  struct Case {
    std::string name;
    std::string text;
    std::string answer;  // expected event of the answer, or empty for none
  };
  // A pong and an unsubscribe from a channel never joined get no answer; everything else malformed
  // gets exactly one pusher:error.
  const std::vector<Case> cases = {
      {"not JSON", "{nope", "pusher:error"},
      {"not an object", "[1,2]", "pusher:error"},
      {"no event", R"({"data":{}})", "pusher:error"},
      {"unknown event", R"({"event":"whatever"})", "pusher:error"},
      {"bad channel name", R"({"event":"pusher:subscribe","data":{"channel":"a b"}})",
       "pusher:error"},
      {"unsubscribe unknown", R"({"event":"pusher:unsubscribe","data":{"channel":"nope"}})", ""},
      {"pong", R"({"event":"pusher:pong","data":{}})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = client->port.sent.size();
    client->session->on_text(c.text, now_);
    if (c.answer.empty()) {
      EXPECT_EQ(client->port.sent.size(), before);
    } else {
      ASSERT_EQ(client->port.sent.size(), before + 1);
      EXPECT_EQ(client->port.last()["event"], c.answer);
    }
  }
  // Subscribing twice answers twice but listens once; data may come as a JSON string.
  send(*client, {{"event", "pusher:subscribe"}, {"data", Json({{"channel", "a"}}).dump()}});
  // The second subscribe to "a" is answered again, but the channel is listened to only once.
  send(*client, {{"event", "pusher:subscribe"}, {"data", {{"channel", "a"}}}});
  EXPECT_EQ(client->port.last()["event"], "pusher_internal:subscription_succeeded");
  EXPECT_EQ(client->port.listening, std::vector<std::string>{"a"});
  // None of the bad input closed the connection.
  EXPECT_EQ(client->port.closed_with, 0);
}

}  // namespace
}  // namespace tovu::realtime
