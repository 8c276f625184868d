/*
 * Defines the core schema as an ordered list of migrations, each with a version number, a label
 * and a block of SQL. Version 1 creates user accounts with their hashed access tokens and one-time
 * codes, plus separate staff accounts whose tokens expire. Version 2 adds companies, their
 * members, invitations, each user's last and pending company, and per-company layout preferences.
 * Version 3 adds presence connections and notification preferences, and version 4 adds desktop
 * releases and their assets. Rows owned by a user or company cascade on delete, author and
 * last-company references are set to null, and timestamps are kept as TEXT.
 */
#include "core/core_migrations.hpp"

namespace tovu::core {

// Versions ascend from 1 to 4, and each block refers to tables created by lower versions. For
// example, enterprise_members and user_enterprise_state reference users from version 1, so a block
// can only succeed once all lower versions have run.
std::vector<db::Migration> core_migrations() {
  // The composite primary keys carry rules used elsewhere. enterprise_members and
  // enterprise_preferences allow one row per company and user, which the ON CONFLICT upserts
  // target. release_assets allows one asset per release and target, with file names unique across
  // all releases. The role CHECK accepts only owner, manager or member. users and enterprises are
  // soft-deleted through deleted_at. The two one_time_codes indexes serve lookup by purpose and
  // hash, and by user and purpose.
  return {
      {1, "accounts", R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  email TEXT NOT NULL UNIQUE,
  phone TEXT,
  password_hash TEXT NOT NULL,
  email_verified_at TEXT,
  status TEXT NOT NULL DEFAULT 'online',
  away_type TEXT,
  profile_photo_path TEXT,
  first_name TEXT,
  last_name TEXT,
  about TEXT,
  url TEXT,
  company TEXT,
  timezone TEXT,
  language TEXT NOT NULL DEFAULT 'pt-BR',
  desktop_theme TEXT NOT NULL DEFAULT 'light',
  current_enterprise_id INTEGER,
  deleted_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE access_tokens (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL,
  last_used_at TEXT
);
CREATE INDEX access_tokens_user ON access_tokens(user_id);
CREATE TABLE one_time_codes (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  purpose TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  target TEXT,
  attempts INTEGER NOT NULL DEFAULT 0,
  expires_at TEXT NOT NULL,
  used_at TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX one_time_codes_lookup ON one_time_codes(purpose, code_hash);
CREATE INDEX one_time_codes_user ON one_time_codes(user_id, purpose);
CREATE TABLE staff_accounts (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE staff_tokens (
  id INTEGER PRIMARY KEY,
  staff_id INTEGER NOT NULL REFERENCES staff_accounts(id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL UNIQUE,
  expires_at TEXT NOT NULL,
  created_at TEXT NOT NULL
);
)sql"},
      {2, "companies", R"sql(
CREATE TABLE enterprises (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  description TEXT,
  photo TEXT,
  links TEXT,
  color TEXT,
  created_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
  deleted_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE enterprise_members (
  enterprise_id INTEGER NOT NULL REFERENCES enterprises(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  role TEXT NOT NULL CHECK (role IN ('owner', 'manager', 'member')),
  icon_color TEXT,
  created_at TEXT NOT NULL,
  PRIMARY KEY (enterprise_id, user_id)
);
CREATE INDEX enterprise_members_user ON enterprise_members(user_id);
CREATE TABLE enterprise_invitations (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  enterprise_id INTEGER NOT NULL REFERENCES enterprises(id) ON DELETE CASCADE,
  email TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('owner', 'manager', 'member')),
  status TEXT NOT NULL DEFAULT 'pending',
  invited_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
  expires_at TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE user_enterprise_state (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  last_enterprise_id INTEGER REFERENCES enterprises(id) ON DELETE SET NULL,
  pending_invite_enterprise_id INTEGER REFERENCES enterprises(id) ON DELETE SET NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE enterprise_preferences (
  enterprise_id INTEGER NOT NULL REFERENCES enterprises(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  layout TEXT NOT NULL,
  PRIMARY KEY (enterprise_id, user_id)
);
)sql"},
      {3, "presence and notification preferences", R"sql(
CREATE TABLE presence_connections (
  connection_id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  device TEXT NOT NULL,
  state TEXT NOT NULL,
  last_seen_at TEXT NOT NULL
);
CREATE INDEX presence_connections_user ON presence_connections(user_id);
CREATE INDEX presence_connections_seen ON presence_connections(last_seen_at);
CREATE TABLE user_notification_preferences (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  notifications TEXT NOT NULL
);
)sql"},
      {4, "desktop releases", R"sql(
CREATE TABLE releases (
  id INTEGER PRIMARY KEY,
  version TEXT NOT NULL UNIQUE,
  notes TEXT,
  status TEXT NOT NULL CHECK (status IN ('draft', 'published', 'archived')),
  is_critical INTEGER NOT NULL DEFAULT 0,
  published_at TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE release_assets (
  release_id INTEGER NOT NULL REFERENCES releases(id) ON DELETE CASCADE,
  target TEXT NOT NULL,
  file_name TEXT NOT NULL UNIQUE,
  signature TEXT NOT NULL,
  size INTEGER NOT NULL,
  PRIMARY KEY (release_id, target)
);
)sql"},
  };
}

}  // namespace tovu::core
