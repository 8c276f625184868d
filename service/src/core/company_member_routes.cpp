/*
 * Lists a company's members. The handler checks that the company exists and that the caller
 * belongs to it, then maps each row selected with kMemberUserColumns through member_user.
 */
#include "core/company_member_routes.hpp"

#include "auth/session.hpp"
#include "core/user_record.hpp"
#include "http/http_error.hpp"

namespace tovu::core {

using http::HttpError;
using http::Request;
using http::Response;
using nlohmann::json;

// Reads only the aliases that kMemberUserColumns defines. The photo fills both profile keys with
// the same value or null, and the avatar is built from the name, the id and the membership's icon
// color.
json member_user(const db::Row& row) {
  const auto photo = row.optional_text("member_photo");
  const int64_t id = row.integer("member_id");
  const std::string name = row.text("member_name");
  return {
      {"id", id},
      {"name", name},
      {"email", row.text("member_email")},
      {"role", row.text("member_company_role")},
      {"profile_photo_path", photo ? json(*photo) : json(nullptr)},
      {"profile_picture", photo ? json(*photo) : json(nullptr)},
      {"color_icon_enterprise", avatar_record(name, id, row.optional_text("member_icon_color"))}};
}

namespace {

Response company_members(AppContext& context, Request& request) {
  const auto caller = auth::authenticate(context, request);
  const auto company_id = http::parse_id(request.param("company_id"));
  auto& db = context.db();
  auto read = db.read_transaction();
  // An id that does not parse, and an unknown or deleted company, both answer 404. Only an
  // existing company reaches the 403 membership check.
  const auto company =
      company_id ? db.query_one("SELECT id FROM enterprises WHERE id = ? AND deleted_at IS NULL",
                                {*company_id})
                 : std::nullopt;
  if (!company)
    throw HttpError(404, "Empresa não encontrada.");
  if (!auth::company_role(context, caller.user.id, *company_id))
    throw HttpError(403, "Você não tem acesso a esta empresa.");
  json users = json::array();
  // Deleted users are left out. Ordering is by lowercased name with id breaking ties, so people
  // with equal names keep a stable order.
  for (const auto& row : db.query(std::string("SELECT ") + kMemberUserColumns +
                                      " FROM enterprise_members m JOIN users u ON u.id = "
                                      "m.user_id WHERE m.enterprise_id = ? AND u.deleted_at IS "
                                      "NULL ORDER BY LOWER(u.name), u.id",
                                  {*company_id})) {
    users.push_back({{"user", member_user(row)}});
  }
  return Response::json({{"users", users}});
}

}  // namespace

void register_company_member_routes(http::Router& router, AppContext& context) {
  router.get("/api/enterprise/all-users/{company_id}", bind_context(context, company_members));
}

}  // namespace tovu::core
