#pragma once

#include <string>

#include "outside/mailer.hpp"

namespace tovu::core {

// The mails of sign-up, password reset and account recovery, in Portuguese or English by the
// `lang` the request carried ("en..." is English, anything else Portuguese).
outside::Mail verification_mail(const std::string& lang, const std::string& to,
                                const std::string& name, const std::string& code,
                                const std::string& link);
outside::Mail phone_code_mail(const std::string& lang, const std::string& to,
                              const std::string& phone, const std::string& code);
outside::Mail reset_password_mail(const std::string& lang, const std::string& to,
                                  const std::string& code, const std::string& link);
outside::Mail recovery_mail(const std::string& lang, const std::string& to, const std::string& code,
                            const std::string& link);

}  // namespace tovu::core
