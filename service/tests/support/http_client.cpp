/*
 * Performs one blocking request per call on a fresh libcurl easy handle, freed with its header
 * list on return. The response body and headers are gathered through two callbacks into an
 * HttpResult. A transport failure throws, while any HTTP status, errors included, is returned.
 */
#include "http_client.hpp"

#include <curl/curl.h>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace tovu::testing {

namespace {

size_t collect_body(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

size_t collect_header(char* data, size_t size, size_t count, void* target) {
  std::string line(data, size * count);
  const size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    std::string value = line.substr(colon + 1);
    // Trims leading spaces and trailing CR, LF and spaces. The status line and the blank line end
    // have no colon and are skipped. A header that repeats keeps only its last value.
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of("\r\n ") + 1);
    (*static_cast<std::map<std::string, std::string>*>(target))[name] = value;
  }
  return size * count;
}

}  // namespace

HttpResult http_request(const std::string& method, const std::string& url, const std::string& body,
                        const std::vector<std::string>& headers,
                        const std::string& source_address) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl)
    throw std::runtime_error("curl_easy_init failed");
  curl_slist* list = nullptr;
  for (const auto& header : headers)
    list = curl_slist_append(list, header.c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(list,
                                                                          curl_slist_free_all);
  HttpResult result;
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  // CUSTOMREQUEST sends the method text as given. HEAD also needs NOBODY so libcurl does not wait
  // for a body.
  curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (method == "HEAD")
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  // POST and PUT always carry a body, even an empty one. The explicit size makes libcurl take the
  // length from the string instead of counting up to a NUL.
  if (!body.empty() || method == "POST" || method == "PUT") {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, collect_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &result.headers);
  // Caps the whole transfer at 20 s, so a hung service becomes a thrown error.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, 20L);
  if (!source_address.empty())
    curl_easy_setopt(handle, CURLOPT_INTERFACE, ("host!" + source_address).c_str());
  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK)
    throw std::runtime_error(std::string("HTTP: ") + curl_easy_strerror(code));
  // CURLINFO_RESPONSE_CODE writes a long, which matches the type of HttpResult::status.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
  return result;
}

}  // namespace tovu::testing
