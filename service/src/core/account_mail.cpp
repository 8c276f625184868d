/*
 * Builds the mails for the account flows. Each function picks English or Portuguese with the same
 * prefix test on `lang`, then returns a Mail brace-built from the recipient, a subject and a
 * plain-text body with the code and, where one is given, the link spliced in.
 */
#include "core/account_mail.hpp"

namespace tovu::core {

namespace {

// This is a case-sensitive prefix test. "en" and "en-GB" count as English, while "EN", "pt-BR" or
// an empty string fall through to Portuguese.
bool english(const std::string& lang) {
  return lang.rfind("en", 0) == 0;
}

}  // namespace

outside::Mail verification_mail(const std::string& lang, const std::string& to,
                                const std::string& name, const std::string& code,
                                const std::string& link) {
  // The "10 minutes" in these texts matches kCodeLifetime in account_routes.cpp. If one changes
  // without the other, the mail misstates the expiry.
  if (english(lang)) {
    return {to, "Your Tovu verification code: " + code,
            "Hello, " + name + "!\n\nYour verification code is: " + code +
                "\n\nOr confirm your address with this link:\n" + link +
                "\n\nThe code expires in 10 minutes.\n"};
  }
  return {to, "Seu código de verificação do Tovu: " + code,
          "Olá, " + name + "!\n\nSeu código de verificação é: " + code +
              "\n\nOu confirme seu endereço por este link:\n" + link +
              "\n\nO código expira em 10 minutos.\n"};
}

// This mail goes to an e-mail address, not the phone: change_phone sends it to the caller's stored
// email and quotes the new number in both the subject and the body.
outside::Mail phone_code_mail(const std::string& lang, const std::string& to,
                              const std::string& phone, const std::string& code) {
  if (english(lang)) {
    return {to, "Tovu code for " + phone + ": " + code,
            "Your code to confirm the phone " + phone + " is: " + code + "\n"};
  }
  return {to, "Código do Tovu para " + phone + ": " + code,
          "Seu código para confirmar o telefone " + phone + " é: " + code + "\n"};
}

outside::Mail reset_password_mail(const std::string& lang, const std::string& to,
                                  const std::string& code, const std::string& link) {
  if (english(lang)) {
    return {to, "Reset your Tovu password",
            "Your password reset code is: " + code + "\n\nOr choose a new password here:\n" + link +
                "\n\nThe code expires in 10 minutes. If you did not ask for it, ignore "
                "this mail.\n"};
  }
  return {to, "Redefina sua senha do Tovu",
          "Seu código para redefinir a senha é: " + code + "\n\nOu escolha uma nova senha aqui:\n" +
              link + "\n\nO código expira em 10 minutos. Se você não pediu, ignore este e-mail.\n"};
}

outside::Mail recovery_mail(const std::string& lang, const std::string& to, const std::string& code,
                            const std::string& link) {
  if (english(lang)) {
    return {to, "Recover your Tovu account",
            "Your account recovery code is: " + code + "\n\nOr recover it with this link:\n" +
                link + "\n\nThe code expires in 10 minutes.\n"};
  }
  return {to, "Recupere sua conta do Tovu",
          "Seu código para recuperar a conta é: " + code + "\n\nOu recupere por este link:\n" +
              link + "\n\nO código expira em 10 minutos.\n"};
}

}  // namespace tovu::core
