#include "work/work_migrations.hpp"

namespace tovu::work {

std::vector<db::Migration> work_migrations() {
  return {
      {100, "workspace hierarchy", R"sql(
CREATE TABLE work_folders (
  id INTEGER PRIMARY KEY,
  enterprise_id INTEGER NOT NULL REFERENCES enterprises(id) ON DELETE CASCADE,
  parent_id INTEGER REFERENCES work_folders(id) ON DELETE SET NULL,
  name TEXT NOT NULL,
  emoji TEXT NOT NULL DEFAULT '',
  color TEXT NOT NULL DEFAULT '',
  created_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX work_folders_company ON work_folders(enterprise_id, parent_id);
CREATE TABLE environments (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  enterprise_id INTEGER NOT NULL REFERENCES enterprises(id) ON DELETE CASCADE,
  folder_id INTEGER REFERENCES work_folders(id) ON DELETE SET NULL,
  name TEXT NOT NULL,
  photo TEXT NOT NULL DEFAULT '',
  color TEXT NOT NULL DEFAULT '',
  permission TEXT NOT NULL DEFAULT 'public' CHECK (permission IN ('public', 'private')),
  only_member INTEGER NOT NULL DEFAULT 0,
  lead INTEGER NOT NULL DEFAULT 1,
  card_painel_size TEXT,
  annex_grid_size TEXT,
  wp_distribution_type TEXT,
  wp_selected_users TEXT NOT NULL DEFAULT '[]',
  created_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
  deleted_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX environments_company ON environments(enterprise_id, deleted_at);
CREATE INDEX environments_folder ON environments(folder_id);
CREATE TABLE environment_members (
  environment_id INTEGER NOT NULL REFERENCES environments(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  role TEXT NOT NULL CHECK (role IN ('owner', 'complete_access', 'edit', 'comment', 'view')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (environment_id, user_id)
);
CREATE INDEX environment_members_user ON environment_members(user_id);
CREATE TABLE pipelines (
  id INTEGER PRIMARY KEY,
  environment_id INTEGER NOT NULL REFERENCES environments(id) ON DELETE CASCADE,
  enterprise_id INTEGER NOT NULL REFERENCES enterprises(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  sort INTEGER NOT NULL,
  color TEXT NOT NULL DEFAULT '',
  photo TEXT NOT NULL DEFAULT '',
  hide INTEGER NOT NULL DEFAULT 0,
  only_responsable_card INTEGER NOT NULL DEFAULT 0,
  column_order TEXT NOT NULL DEFAULT '[]',
  deleted_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX pipelines_environment ON pipelines(environment_id, deleted_at, sort);
CREATE TABLE environment_labels (
  id INTEGER PRIMARY KEY,
  environment_id INTEGER NOT NULL REFERENCES environments(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  color TEXT NOT NULL DEFAULT '',
  sort INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX environment_labels_environment ON environment_labels(environment_id);
CREATE TABLE environment_field_visibility (
  environment_id INTEGER NOT NULL REFERENCES environments(id) ON DELETE CASCADE,
  field TEXT NOT NULL,
  view_option TEXT NOT NULL CHECK (view_option IN ('BOTH', 'CARD', 'DETAIL', 'NONE')),
  updated_at TEXT NOT NULL,
  PRIMARY KEY (environment_id, field)
);
CREATE TABLE environment_views (
  id INTEGER PRIMARY KEY,
  environment_id INTEGER NOT NULL REFERENCES environments(id) ON DELETE CASCADE,
  all_view_id INTEGER NOT NULL CHECK (all_view_id BETWEEN 1 AND 4),
  created_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL,
  UNIQUE (environment_id, all_view_id)
);
CREATE TABLE environment_favorites (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  environment_id INTEGER NOT NULL REFERENCES environments(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  PRIMARY KEY (user_id, environment_id)
);
CREATE TABLE sidebar_styles (
  enterprise_id INTEGER NOT NULL REFERENCES enterprises(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  style TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (enterprise_id, user_id)
);
)sql"},
  };
}

}  // namespace tovu::work
