#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace tovu::outside {

struct Mail {
  std::string to;
  std::string subject;
  std::string text;  // plain text body, UTF-8
};

// Mail delivery is outside the product; this is the seam.
class Mailer {
 public:
  virtual ~Mailer() = default;
  // Throws on failure.
  virtual void send(const Mail& mail) = 0;
};

// Writes every mail as one RFC 5322 file into a folder (the data directory's outbox/), where
// people and tests read codes and links.
class OutboxMailer : public Mailer {
 public:
  OutboxMailer(std::filesystem::path folder, std::string from);
  void send(const Mail& mail) override;

 private:
  std::filesystem::path folder_;
  std::string from_;
};

// Sends through an SMTP server (smtp:// or smtps:// URL, credentials in the URL's user part).
class SmtpMailer : public Mailer {
 public:
  SmtpMailer(std::string url, std::string from);
  void send(const Mail& mail) override;

 private:
  std::string url_;
  std::string from_;
};

std::string format_message(const Mail& mail, const std::string& from);

}  // namespace tovu::outside
