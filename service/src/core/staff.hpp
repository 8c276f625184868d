#pragma once

#include <iosfwd>
#include <string>

#include "app_context.hpp"
#include "http/router.hpp"

namespace tovu::core {

// Staff sign-in for the administration panel. Staff tokens are separate from user tokens and
// expire; user tokens are refused here and staff tokens on user endpoints.
void register_staff_auth_routes(http::Router& router, AppContext& context);

struct StaffMember {
  int64_t id = 0;
  std::string name;
  std::string email;
};
// The staff member of the request's bearer token; 401 otherwise.
StaffMember require_staff(AppContext& context, const http::Request& request);

// `tovu-service staff add EMAIL [NAME]`: creates (or re-keys) a staff account with the password
// read from standard input. Answers the process exit status.
int add_staff_command(db::Database& database, const std::string& email, const std::string& name,
                      std::istream& password_input);

}  // namespace tovu::core
