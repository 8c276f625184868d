#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.hpp"

namespace tovu::work {

// The item fields whose visibility an environment sets, with the label the settings show.
struct NativeField {
  std::string_view key;
  std::string_view label;
};
inline constexpr std::array<NativeField, 11> kNativeFields = {{
    {"title", "Título"},
    {"email", "E-mail"},
    {"phone", "Telefone"},
    {"description", "Descrição"},
    {"priority", "Prioridade"},
    {"due_date", "Data de entrega"},
    {"created_at", "Data de criação"},
    {"status_changed_at", "Última atualização"},
    {"date_conclusion", "Data de conclusão"},
    {"labels", "Etiquetas"},
    {"responsables", "Responsáveis"},
}};

// The Environment record the client reads, as `viewer` sees it: with `user_permission`
// ({role_environment}: their effective role or null) and `can_manage` (they own it). Without a
// viewer, both are left out: the record shared on channels, where each reader keeps their own.
// Trashed environments are included (deleted_at set); access is the caller's to check.
//
// The list forms read every environment, breadcrumb and field setting in a fixed number of
// queries, whatever the number of environments. Records come in the order of `ids`; unknown
// ids are skipped.
std::vector<nlohmann::json> environment_records(db::Connection& db, std::optional<int64_t> viewer,
                                                const std::vector<int64_t>& ids);
std::optional<nlohmann::json> environment_record(db::Connection& db, std::optional<int64_t> viewer,
                                                 int64_t environment_id);

// What `viewer` may see in a company: every environment, not trashed, where they hold a role,
// ordered by name. With `search`, only names containing it (case aside; wildcards are literal).
std::vector<nlohmann::json> visible_environment_records(db::Connection& db, int64_t viewer,
                                                        int64_t company_id,
                                                        const std::string& search = {});

}  // namespace tovu::work
