/*
 * Looks up company invitations by uuid and turns one into a membership. Both public functions use
 * the same query, so an invitation counts only while its status is pending, its expiry is after
 * the current timestamp and its company is not soft-deleted.
 */
#include "core/invitations.hpp"

#include "core/user_record.hpp"
#include "db/clock.hpp"
#include "http/text_rules.hpp"

namespace tovu::core {

namespace {

std::optional<db::Row> pending_invitation(db::Connection& db, const std::string& uuid) {
  return db.query_one(
      "SELECT i.id, i.enterprise_id, i.email, i.role FROM enterprise_invitations i "
      "JOIN enterprises e ON e.id = i.enterprise_id "
      "WHERE i.uuid = ? AND i.status = 'pending' AND i.expires_at > ? AND e.deleted_at IS NULL",
      {uuid, db::now_timestamp()});
}

}  // namespace

std::optional<std::string> invited_email(db::Connection& db, const std::string& invitation_uuid) {
  auto row = pending_invitation(db, invitation_uuid);
  if (!row)
    return std::nullopt;
  return row->text("email");
}

std::optional<nlohmann::json> accept_invitation(db::Connection& db, int64_t user_id,
                                                const std::string& user_email,
                                                const std::string& invitation_uuid) {
  auto invitation = pending_invitation(db, invitation_uuid);
  // Both addresses are normalised before comparing; an invitation for another account answers
  // nothing and writes nothing.
  if (!invitation ||
      http::normalise_email(invitation->text("email")) != http::normalise_email(user_email))
    return std::nullopt;
  const int64_t company_id = invitation->integer("enterprise_id");
  const auto now = db::now_timestamp();
  // A user who already belongs keeps the existing role, since the conflict does nothing, yet the
  // invitation is still marked accepted below.
  db.execute(
      "INSERT INTO enterprise_members (enterprise_id, user_id, role, created_at) VALUES (?, ?, ?, "
      "?) ON CONFLICT (enterprise_id, user_id) DO NOTHING",
      {company_id, user_id, invitation->text("role"), now});
  db.execute("UPDATE enterprise_invitations SET status = 'accepted' WHERE id = ?",
             {invitation->integer("id")});
  auto company =
      db.query_one(std::string("SELECT ") + kCompanyColumns + " FROM enterprises e WHERE e.id = ?",
                   {company_id});
  // The row is dereferenced unchecked because pending_invitation has just joined this same
  // company, so it exists.
  return company_record(*company);
}

}  // namespace tovu::core
