#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "db/database.hpp"

namespace tovu::core {

// What a one-time code is for. Codes are stored hashed, expire, and allow a few wrong tries.
namespace purpose {
inline constexpr const char* kVerifyEmail = "verify_email";
inline constexpr const char* kVerifyPhone = "verify_phone";
inline constexpr const char* kExchange = "exchange";  // the verification link's sign-in code
inline constexpr const char* kResetPassword = "reset_password";
inline constexpr const char* kRecoverAccount = "recover_account";
}  // namespace purpose

inline constexpr int kMaxCodeAttempts = 5;

enum class CodeStatus { ok, invalid, expired, exhausted };

struct CodeCheck {
  CodeStatus status = CodeStatus::invalid;
  int64_t user_id = 0;
  int64_t code_id = 0;
  std::string target;
};

// Stores a new code, replacing the user's unused codes of the same purpose.
void store_code(db::Connection& db, int64_t user_id, const std::string& purpose,
                const std::string& code, std::chrono::seconds lifetime,
                const std::string& target = "");

// Checks the user's current code of that purpose; a wrong one counts an attempt.
CodeCheck check_user_code(db::Connection& db, int64_t user_id, const std::string& purpose,
                          const std::string& code);
// Finds a code by its value alone (reset codes and link tokens).
CodeCheck check_code(db::Connection& db, const std::string& purpose, const std::string& code);
void mark_code_used(db::Connection& db, int64_t code_id);

}  // namespace tovu::core
