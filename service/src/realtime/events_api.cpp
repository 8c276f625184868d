/*
 * Serves the HTTP events API. Each request is checked against the app id in its path and a signed
 * query string, each event in its body is checked against the configured limits, and then it is
 * handed to the broker. parse_query feeds both the signature check and the string to sign, so both
 * read the query the same way. read_publication throws HttpError at the first bad field. A batch
 * is checked in full before any event is published.
 */
#include "realtime/events_api.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "http/http_error.hpp"
#include "realtime/channel_name.hpp"
#include "realtime/signature.hpp"

namespace tovu::realtime {

namespace {

using Json = nlohmann::json;
using http::HttpError;

// Splits on '&' and then on the first '='. Keys are percent-decoded and lower-cased; in values,
// '+' becomes a space before decoding. A key without '=' gets an empty value, empty pairs are
// skipped, and a repeated key keeps its last value. Example: "A=1&&b=x+y&a=2" gives {a: "2", b: "x
// y"}.
std::map<std::string, std::string> parse_query(std::string_view query_string) {
  std::map<std::string, std::string> params;
  while (!query_string.empty()) {
    const size_t amp = query_string.find('&');
    std::string_view pair = query_string.substr(0, amp);
    // npos means this was the last pair. substr(npos + 1) would wrap to substr(0) and loop
    // forever.
    query_string =
        amp == std::string_view::npos ? std::string_view() : query_string.substr(amp + 1);
    if (pair.empty())
      continue;
    const size_t eq = pair.find('=');
    std::string key = http::percent_decode(pair.substr(0, eq));
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string value;
    if (eq != std::string_view::npos) {
      value = std::string(pair.substr(eq + 1));
      std::replace(value.begin(), value.end(), '+', ' ');
      value = http::percent_decode(value);
    }
    params.insert_or_assign(std::move(key), std::move(value));
  }
  return params;
}

// A missing key reads as empty, so the checks compare against empty text rather than testing
// whether the key is there.
std::string get_or_empty(const std::map<std::string, std::string>& params, const char* key) {
  auto found = params.find(key);
  return found == params.end() ? std::string() : found->second;
}

struct Publication {
  std::vector<std::string> channels;
  std::string name;
  std::string data;
  std::string socket_id;
};

// One event of a request body, checked against the protocol's limits.
Publication read_publication(const Json& body, const EventsApiConfig& config) {
  if (!body.is_object())
    throw HttpError(400, "An event must be a JSON object");
  Publication publication;
  // A missing or non-string name leaves the name empty for the validity check below.
  if (auto name = body.find("name"); name != body.end() && name->is_string())
    publication.name = name->get<std::string>();
  if (!is_valid_event_name(publication.name))
    throw HttpError(400, "Invalid event name");
  // "channels" wins when both keys are present. A non-string "channel" is ignored, which leaves
  // the list empty, and the count check then refuses it.
  if (auto channels = body.find("channels"); channels != body.end()) {
    if (!channels->is_array())
      throw HttpError(400, "channels must be a list");
    for (const auto& channel : *channels) {
      if (!channel.is_string())
        throw HttpError(400, "Invalid channel name");
      publication.channels.push_back(channel.get<std::string>());
    }
  } else if (auto channel = body.find("channel"); channel != body.end() && channel->is_string()) {
    publication.channels.push_back(channel->get<std::string>());
  }
  // Example: with max_channels 100, both 0 and 101 channels give a 400.
  if (publication.channels.empty() || publication.channels.size() > config.max_channels)
    throw HttpError(400,
                    "An event goes to 1 to " + std::to_string(config.max_channels) + " channels");
  for (const auto& channel : publication.channels) {
    if (!is_valid_channel_name(channel))
      throw HttpError(400, "Invalid channel name");
  }
  // A string value is kept as its text. Any other JSON value is sent as its serialisation, so
  // {"a":1} becomes the text {"a":1}. The size limit applies to this text.
  if (auto data = body.find("data"); data != body.end())
    publication.data = data->is_string() ? data->get<std::string>() : data->dump();
  // The message rounds down: a max_payload of 10240 reads "10 KB".
  if (publication.data.size() > config.max_payload)
    throw HttpError(413, "Event data is over " + std::to_string(config.max_payload / 1024) + " KB");
  // A null socket_id leaves nobody out, just as a missing one does.
  if (auto socket_id = body.find("socket_id"); socket_id != body.end() && !socket_id->is_null()) {
    if (!socket_id->is_string() || !is_valid_socket_id(socket_id->get<std::string>()))
      throw HttpError(400, "Invalid socket_id");
    publication.socket_id = socket_id->get<std::string>();
  }
  return publication;
}

// The data text is encoded again as a JSON string, as Envelope wants for service events. Invalid
// UTF-8 is replaced instead of throwing. The trailing {} leaves user_id empty.
void publish(Broker& broker, Publication publication) {
  broker.publish({std::move(publication.channels),
                  std::move(publication.name),
                  Json(publication.data).dump(-1, ' ', false, Json::error_handler_t::replace),
                  std::move(publication.socket_id),
                  {}});
}

// The app id is checked first, so an unknown app gets a 404 before any signature work. A refused
// signature becomes a 401 that carries its reason.
void authenticate(const EventsApiConfig& config, const http::Request& request) {
  if (request.param("app_id") != config.app_id)
    throw HttpError(404, "Unknown application");
  if (auto refusal =
          check_request_signature(config, request.method, request.path, request.query_string,
                                  request.body, std::chrono::system_clock::now()))
    throw HttpError(401, *refusal);
}

}  // namespace

// The map from parse_query sorts the keys and drops duplicates, which gives a fixed order.
// Example: POST, "/apps/1/events" and "b=2&a=1&auth_signature=x" give
// "POST\n/apps/1/events\na=1&b=2".
std::string request_string_to_sign(std::string_view method, std::string_view path,
                                   std::string_view query_string) {
  std::string text;
  text.append(method).append("\n").append(path).append("\n");
  bool first = true;
  for (const auto& [key, value] : parse_query(query_string)) {
    if (key == "auth_signature")
      continue;
    if (!first)
      text.push_back('&');
    first = false;
    text.append(key).append("=").append(value);
  }
  return text;
}

std::optional<std::string> check_request_signature(const EventsApiConfig& config,
                                                   std::string_view method, std::string_view path,
                                                   std::string_view query_string,
                                                   std::string_view body,
                                                   std::chrono::system_clock::time_point now) {
  // The checks run in a fixed order, and the first failure is the reason returned.
  const auto params = parse_query(query_string);
  if (!equal_in_constant_time(get_or_empty(params, "auth_key"), config.app_key))
    return "Unknown auth_key";
  const std::string timestamp_text = get_or_empty(params, "auth_timestamp");
  long long timestamp = 0;
  // from_chars must consume the whole text, so "12x" is refused as well as an empty value.
  auto parsed = std::from_chars(timestamp_text.data(),
                                timestamp_text.data() + timestamp_text.size(), timestamp);
  if (timestamp_text.empty() || parsed.ec != std::errc() ||
      parsed.ptr != timestamp_text.data() + timestamp_text.size())
    return "Missing or invalid auth_timestamp";
  const long long now_seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // Example: with max_clock_skew at 600, a timestamp 601 seconds off in either direction is
  // refused.
  if (std::llabs(now_seconds - timestamp) > config.max_clock_skew.count())
    return "auth_timestamp is too far from the server's time";
  if (get_or_empty(params, "auth_version") != "1.0")
    return "auth_version must be 1.0";
  const std::string body_md5 = get_or_empty(params, "body_md5");
  // An empty body with no body_md5 skips the hash. Otherwise body_md5 must equal the body's MD5
  // hex, so a non-empty body sent without body_md5 is refused.
  if ((!body.empty() || !body_md5.empty()) && body_md5 != md5_hex(body))
    return "body_md5 does not match the body";
  const std::string expected =
      hmac_sha256_hex(config.app_secret, request_string_to_sign(method, path, query_string));
  if (!equal_in_constant_time(get_or_empty(params, "auth_signature"), expected))
    return "Invalid signature";
  return std::nullopt;
}

void register_events_api(http::Router& router, const EventsApiConfig& config, Broker& broker) {
  // Both handlers capture config and broker by reference, so both must outlive the router's
  // routes.
  router.post("/apps/{app_id}/events", [&config, &broker](http::Request& request) {
    authenticate(config, request);
    publish(broker, read_publication(request.json_body(), config));
    return http::Response::json(Json::object());
  });
  router.post("/apps/{app_id}/batch_events", [&config, &broker](http::Request& request) {
    authenticate(config, request);
    const Json body = request.json_body();
    auto batch = body.find("batch");
    // A missing, non-array, empty or oversized batch is refused before any event in it is read.
    if (batch == body.end() || !batch->is_array() || batch->empty() ||
        batch->size() > config.max_batch)
      throw HttpError(400, "batch holds 1 to " + std::to_string(config.max_batch) + " events");
    // Every event is checked before any is sent.
    std::vector<Publication> publications;
    for (const auto& event : *batch)
      publications.push_back(read_publication(event, config));
    Json answers = Json::array();
    // Each publication is moved out as it is published. answers gets one empty object per event,
    // in order.
    for (auto& publication : publications) {
      publish(broker, std::move(publication));
      answers.push_back(Json::object());
    }
    return http::Response::json({{"batch", std::move(answers)}});
  });
}

}  // namespace tovu::realtime
