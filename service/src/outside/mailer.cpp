/*
 * Renders a Mail as a plain-text UTF-8 message with CRLF line ends, then either writes it as a
 * file into a folder or sends it over SMTP through libcurl. Both mailers call format_message and
 * differ only in where the bytes go. Every failure surfaces as an exception, which the job runner
 * turns into a retry.
 */
#include "outside/mailer.hpp"

#include <curl/curl.h>
#include <sodium.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "auth/crypto.hpp"

namespace tovu::outside {

namespace {

bool is_ascii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80)
      return false;
  }
  return true;
}

// RFC 2047 encoded word for a header that holds non-ASCII text.
std::string encode_header(const std::string& text) {
  // ASCII text passes unchanged; otherwise the whole value becomes one base64 word, e.g. "Olá" (4
  // bytes) encodes to T2zDoQ== and yields =?UTF-8?B?T2zDoQ==?=.
  if (is_ascii(text))
    return text;
  std::string encoded(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(),
                    reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The libsodium length counts a terminating NUL; trimming at it leaves only the base64 text, 8
  // of the 9 bytes in the example above.
  encoded.resize(encoded.find('\0'));
  return "=?UTF-8?B?" + encoded + "?=";
}

std::string header_safe(std::string text) {
  // A line break in a header value would start a new header.
  for (char& c : text) {
    if (c == '\r' || c == '\n')
      c = ' ';
  }
  return text;
}

std::string rfc5322_date() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  // Always UTC with a fixed +0000 offset, which matches the broken-down time from gmtime_r.
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return text;
}

// Drops every CR and writes each LF as CRLF, so "a\r\nb" and "a\nb" both become "a\r\nb", and a
// lone CR disappears.
std::string crlf_lines(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\r\n";
    else if (c != '\r')
      out += c;
  }
  return out;
}

}  // namespace

std::string format_message(const Mail& mail, const std::string& from) {
  std::string message;
  message += "From: " + header_safe(from) + "\r\n";
  message += "To: " + header_safe(mail.to) + "\r\n";
  // Only the subject is encoded; From and To are only freed of line breaks.
  message += "Subject: " + encode_header(header_safe(mail.subject)) + "\r\n";
  message += "Date: " + rfc5322_date() + "\r\n";
  message += "Message-ID: <" + auth::random_token(12) + "@tovu.local>\r\n";
  message += "MIME-Version: 1.0\r\n";
  message += "Content-Type: text/plain; charset=utf-8\r\n";
  message += "Content-Transfer-Encoding: 8bit\r\n\r\n";
  message += crlf_lines(mail.text);
  // An empty body needs nothing here, since the message already ends with the blank line after the
  // headers.
  if (!message.ends_with("\r\n"))
    message += "\r\n";
  return message;
}

OutboxMailer::OutboxMailer(std::filesystem::path folder, std::string from)
    : folder_(std::move(folder)), from_(std::move(from)) {
  std::filesystem::create_directories(folder_);
}

void OutboxMailer::send(const Mail& mail) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // Names sort by time; the random part keeps two mails of the same microsecond apart.
  const std::string name = std::to_string(micros) + "-" + auth::random_token(6) + ".eml";
  // Writing under a .tmp name and renaming after the stream closes means the .eml name only
  // appears for a complete file.
  const auto temporary = folder_ / (name + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary);
    out << format_message(mail, from_);
    if (!out)
      throw std::runtime_error("cannot write mail to " + temporary.string());
  }
  std::filesystem::rename(temporary, folder_ / name);
}

SmtpMailer::SmtpMailer(std::string url, std::string from)
    : url_(std::move(url)), from_(std::move(from)) {}

void SmtpMailer::send(const Mail& mail) {
  struct Upload {
    std::string data;
    size_t offset = 0;
  } upload{format_message(mail, from_)};
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl)
    throw std::runtime_error("curl_easy_init failed");
  curl_slist* recipients = curl_slist_append(nullptr, mail.to.c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> guard(recipients,
                                                                    curl_slist_free_all);
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from_.c_str());
  curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients);
  // Asks libcurl to switch to TLS when the server offers it.
  curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
  curl_easy_setopt(
      handle, CURLOPT_READFUNCTION,
      +[](char* buffer, size_t size, size_t count, void* user) -> size_t {
        auto* state = static_cast<Upload*>(user);
        const size_t room = size * count;
        const size_t left = state->data.size() - state->offset;
        const size_t n = left < room ? left : room;
        state->data.copy(buffer, n, state->offset);
        state->offset += n;
        return n;
      });
  // upload and recipients are locals, which is enough because curl_easy_perform runs the whole
  // transfer before returning.
  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK)
    throw std::runtime_error(std::string("SMTP delivery failed: ") + curl_easy_strerror(code));
}

}  // namespace tovu::outside
