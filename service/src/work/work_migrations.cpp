/*
 * Supplies the work area's schema as two numbered SQL migrations. Migration 100 creates folders,
 * environments with their members, pipelines, labels, field visibility, views, favourites and
 * sidebar styles. Migration 101 creates cards, their placement in environments and pipelines,
 * responsables, card labels, allowed users, history, custom fields with their options and values,
 * and file uploads. Foreign keys cascade when an owner goes (company, environment, card) and set
 * null on optional links such as creator, folder or parent, so deleting a user leaves the folders,
 * environments and cards they created. Trashed rows keep a deleted_at, and several indexes include
 * it.
 */
#include "work/work_migrations.hpp"

namespace tovu::work {

// Several rules the service code relies on live in these constraints. environments.permission is
// only 'public' or 'private', which visible_environments tests. environment_views allows
// all_view_id 1 to 4, once per environment, and view_routes' ON CONFLICT depends on that pair.
// environment_members allows five role names and one row per user and environment. card_pivots
// places a card once per environment, and content_inputs holds one value per card and field.
// storage_key is unique in uploads and in content_input_files, so each stored file belongs to only
// one row of each.
std::vector<db::Migration> work_migrations() {
  // In migration 101, uploads are indexed on (used_at, expires_at), the two columns that tell a
  // spent token from one that expired unused. content_input_files rows carry the storage_key,
  // name, extension, size and content_input_id that file_json reads. They also repeat
  // input_card_id and card_id, so deleting a field or a card removes its file rows directly.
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
      {101, "work items and custom fields", R"sql(
CREATE TABLE cards (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  enterprise_id INTEGER NOT NULL REFERENCES enterprises(id) ON DELETE CASCADE,
  user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
  parent_card_id INTEGER REFERENCES cards(id) ON DELETE SET NULL,
  checklist INTEGER NOT NULL DEFAULT 0,
  private INTEGER NOT NULL DEFAULT 0,
  restricted INTEGER NOT NULL DEFAULT 0,
  title TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  content TEXT NOT NULL DEFAULT '',
  content_version INTEGER NOT NULL DEFAULT 0,
  annotation TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL DEFAULT '',
  phone_block INTEGER NOT NULL DEFAULT 0,
  priority TEXT CHECK (priority IN ('Urgente', 'Alta', 'Média', 'Baixa')),
  date TEXT,
  due_date TEXT,
  start_date TEXT,
  end_date TEXT,
  progress TEXT,
  date_conclusion TEXT,
  status_changed_at TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0,
  deleted_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX cards_company ON cards(enterprise_id, deleted_at);
CREATE INDEX cards_parent ON cards(parent_card_id, deleted_at);
CREATE INDEX cards_creator ON cards(user_id);
CREATE TABLE card_pivots (
  id INTEGER PRIMARY KEY,
  card_id INTEGER NOT NULL REFERENCES cards(id) ON DELETE CASCADE,
  environment_id INTEGER NOT NULL REFERENCES environments(id) ON DELETE CASCADE,
  pipeline_id INTEGER NOT NULL REFERENCES pipelines(id) ON DELETE CASCADE,
  sort_card INTEGER NOT NULL,
  default_environment INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (card_id, environment_id)
);
CREATE INDEX card_pivots_section ON card_pivots(pipeline_id, sort_card);
CREATE INDEX card_pivots_environment ON card_pivots(environment_id);
CREATE TABLE card_responsables (
  card_id INTEGER NOT NULL REFERENCES cards(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  PRIMARY KEY (card_id, user_id)
);
CREATE INDEX card_responsables_user ON card_responsables(user_id);
CREATE TABLE card_labels (
  id INTEGER PRIMARY KEY,
  card_id INTEGER NOT NULL REFERENCES cards(id) ON DELETE CASCADE,
  label_card_id INTEGER NOT NULL REFERENCES environment_labels(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  UNIQUE (card_id, label_card_id)
);
CREATE INDEX card_labels_label ON card_labels(label_card_id);
CREATE TABLE card_allowed_users (
  card_id INTEGER NOT NULL REFERENCES cards(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY (card_id, user_id)
);
CREATE TABLE card_history (
  id INTEGER PRIMARY KEY,
  card_id INTEGER NOT NULL REFERENCES cards(id) ON DELETE CASCADE,
  user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
  type TEXT NOT NULL,
  field TEXT NOT NULL DEFAULT '',
  old_value TEXT,
  new_value TEXT,
  field_label TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  params TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL
);
CREATE INDEX card_history_card ON card_history(card_id, id);
CREATE TABLE input_cards (
  id INTEGER PRIMARY KEY,
  environment_id INTEGER NOT NULL REFERENCES environments(id) ON DELETE CASCADE,
  enterprise_id INTEGER NOT NULL REFERENCES enterprises(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  type TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0,
  hide INTEGER NOT NULL DEFAULT 0,
  view_option TEXT NOT NULL DEFAULT 'BOTH' CHECK (view_option IN ('BOTH', 'ONLY_CARD', 'ONLY_DETAIL')),
  relation_environment_id INTEGER REFERENCES environments(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX input_cards_environment ON input_cards(environment_id, sort);
CREATE TABLE option_selects (
  id INTEGER PRIMARY KEY,
  input_card_id INTEGER NOT NULL REFERENCES input_cards(id) ON DELETE CASCADE,
  content TEXT NOT NULL,
  color TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX option_selects_input ON option_selects(input_card_id);
CREATE TABLE content_inputs (
  id INTEGER PRIMARY KEY,
  card_id INTEGER NOT NULL REFERENCES cards(id) ON DELETE CASCADE,
  input_card_id INTEGER NOT NULL REFERENCES input_cards(id) ON DELETE CASCADE,
  content TEXT NOT NULL DEFAULT 'null',
  option_select_id INTEGER REFERENCES option_selects(id) ON DELETE SET NULL,
  relation_card_id INTEGER REFERENCES cards(id) ON DELETE SET NULL,
  relation_environment_id INTEGER REFERENCES environments(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (card_id, input_card_id)
);
CREATE INDEX content_inputs_input ON content_inputs(input_card_id);
CREATE INDEX content_inputs_relation ON content_inputs(relation_card_id);
CREATE TABLE uploads (
  id INTEGER PRIMARY KEY,
  token_hash TEXT NOT NULL UNIQUE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  storage_key TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  extension TEXT NOT NULL DEFAULT '',
  size_bytes INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  used_at TEXT
);
CREATE INDEX uploads_expiry ON uploads(used_at, expires_at);
CREATE TABLE content_input_files (
  id INTEGER PRIMARY KEY,
  content_input_id INTEGER NOT NULL REFERENCES content_inputs(id) ON DELETE CASCADE,
  input_card_id INTEGER NOT NULL REFERENCES input_cards(id) ON DELETE CASCADE,
  card_id INTEGER NOT NULL REFERENCES cards(id) ON DELETE CASCADE,
  storage_key TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  extension TEXT NOT NULL DEFAULT '',
  size_bytes INTEGER NOT NULL,
  user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX content_input_files_value ON content_input_files(content_input_id);
CREATE TABLE subtask_input_columns (
  environment_id INTEGER NOT NULL REFERENCES environments(id) ON DELETE CASCADE,
  input_card_id INTEGER NOT NULL REFERENCES input_cards(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  PRIMARY KEY (environment_id, input_card_id)
);
CREATE TABLE environment_hidden_empty_inputs (
  id INTEGER PRIMARY KEY,
  environment_id INTEGER NOT NULL UNIQUE REFERENCES environments(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL
);
)sql"},
  };
}

}  // namespace tovu::work
