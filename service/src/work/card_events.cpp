/*
 * Publishes real-time item events on environment channels so that people who may not see an item
 * receive only its removal. card_facts gathers the item's company, uuid, parent, visibility flags
 * with sorted allowed ids, and its placements in live environments. for_each_placement adds each
 * placement's record and runs a callback per placement. publish_to_audience sends nothing for
 * private items and one channel message when everyone may see the item. Otherwise it sends the
 * payload personally to viewers and a card.deleted removal to the rest. Deletions, batch updates
 * and input-card events go to the whole channel without that split.
 */
#include "work/card_events.hpp"

#include <functional>

#include "work/card_access.hpp"
#include "work/card_record.hpp"
#include "work/work_events.hpp"

namespace tovu::work {

namespace {

using nlohmann::json;

struct LivePlacement {
  int64_t pivot_id = 0;
  int64_t environment_id = 0;
  int64_t pipeline_id = 0;
};

struct CardFacts {
  int64_t company_id = 0;
  std::string uuid;
  std::optional<int64_t> parent_card_id;
  bool is_private = false;
  json visibility;
  std::vector<LivePlacement> placements;
};

// Answers none for an unknown id; trashed items are not filtered out here.
std::optional<CardFacts> card_facts(db::Connection& db, int64_t card_id) {
  auto row = db.query_one(
      "SELECT enterprise_id, uuid, parent_card_id, private, restricted FROM cards WHERE id = ?",
      {card_id});
  if (!row)
    return std::nullopt;
  CardFacts facts;
  facts.company_id = row->integer("enterprise_id");
  facts.uuid = row->text("uuid");
  facts.parent_card_id = row->optional_integer("parent_card_id");
  facts.is_private = row->integer("private") != 0;
  json allowed = json::array();
  for (const auto& user : db.query(
           "SELECT user_id FROM card_allowed_users WHERE card_id = ? ORDER BY user_id", {card_id}))
    allowed.push_back(user.integer("user_id"));
  // The restricted flag and sorted allowed ids travel with created and updated payloads.
  facts.visibility = {{"restricted", row->integer("restricted") != 0},
                      {"allowed_user_ids", allowed}};
  // Only placements in environments without deleted_at are kept, default environment first, so a
  // trashed environment receives no events.
  for (const auto& p : db.query(
           "SELECT p.id, p.environment_id, p.pipeline_id FROM card_pivots p JOIN environments e "
           "ON e.id = p.environment_id AND e.deleted_at IS NULL WHERE p.card_id = ? ORDER BY "
           "p.default_environment DESC, p.id",
           {card_id}))
    facts.placements.push_back(
        {p.integer("id"), p.integer("environment_id"), p.integer("pipeline_id")});
  return facts;
}

json deleted_payload(int64_t environment_id, int64_t pipeline_id, int64_t card_id,
                     std::optional<int64_t> parent_card_id) {
  // An absent parent becomes JSON null, so the key is always present.
  return {{"environment_id", environment_id},
          {"pipeline_id", pipeline_id},
          {"card_id", card_id},
          {"parent_card_id", parent_card_id ? json(*parent_card_id) : json(nullptr)}};
}

// Sends `event` with `payload` on the placement's environment channel to those who may see the
// item, and an id-only removal to the others there: one message per group.
void publish_to_audience(AppContext& context, db::Connection& db, int64_t card_id,
                         const CardFacts& facts, const LivePlacement& placement,
                         const std::string& event, const json& payload,
                         const std::string& except_socket_id) {
  // Private items get no environment-channel messages, so every event routed through here is
  // dropped for them.
  if (facts.is_private)
    return;
  const std::string channel = environment_channel(facts.company_id, placement.environment_id);
  // The audience is computed per placement, since the split depends on that environment's people.
  const auto audience = card_audience(db, card_id, placement.environment_id);
  if (audience.everyone) {
    context.publish({channel}, event, payload, except_socket_id);
    return;
  }
  if (!audience.viewers.empty()) {
    std::vector<std::pair<int64_t, json>> payloads;
    payloads.reserve(audience.viewers.size());
    // Every viewer receives the same payload; pairing it with each user id lets publish_personal
    // address people one by one.
    for (int64_t user_id : audience.viewers)
      payloads.emplace_back(user_id, payload);
    context.publish_personal({channel}, event, payloads, except_socket_id);
  }
  if (!audience.others.empty()) {
    // Others receive only ids. For example, with viewers {3} and others {5}, user 3 gets
    // card.created and user 5 gets card.deleted.
    const json removal = deleted_payload(placement.environment_id, placement.pipeline_id, card_id,
                                         facts.parent_card_id);
    std::vector<std::pair<int64_t, json>> payloads;
    payloads.reserve(audience.others.size());
    for (int64_t user_id : audience.others)
      payloads.emplace_back(user_id, removal);
    context.publish_personal({channel}, "card.deleted", payloads, except_socket_id);
  }
}

// Runs `each` for every live placement of the item with its shared placement record.
void for_each_placement(
    AppContext& context, int64_t card_id,
    const std::function<void(db::Connection&, const CardFacts&, const LivePlacement&,
                             const json& placement)>& each) {
  auto& db = context.db();
  auto facts = card_facts(db, card_id);
  // Unknown or private items run no callback.
  if (!facts || facts->is_private)
    return;
  for (const auto& placement : facts->placements) {
    // A placement with no record is skipped.
    auto record = placement_record(db, std::nullopt, placement.pivot_id);
    if (record)
      each(db, *facts, placement, *record);
  }
}

}  // namespace

void publish_card_created(AppContext& context, int64_t card_id, bool top,
                          const std::string& except_socket_id) {
  for_each_placement(context, card_id,
                     [&](db::Connection& db, const CardFacts& facts, const LivePlacement& at,
                         const json& placement) {
                       publish_to_audience(context, db, card_id, facts, at, "card.created",
                                           {{"environment_id", at.environment_id},
                                            {"pipeline_id", at.pipeline_id},
                                            {"card", placement},
                                            {"top", top},
                                            {"visibility", facts.visibility}},
                                           except_socket_id);
                     });
}

void publish_card_updated(AppContext& context, int64_t card_id,
                          const std::string& except_socket_id) {
  for_each_placement(context, card_id,
                     [&](db::Connection& db, const CardFacts& facts, const LivePlacement& at,
                         const json& placement) {
                       publish_to_audience(context, db, card_id, facts, at, "card.updated",
                                           {{"environment_id", at.environment_id},
                                            {"pipeline_id", at.pipeline_id},
                                            {"card", placement},
                                            {"visibility", facts.visibility}},
                                           except_socket_id);
                     });
}

void publish_card_moved(AppContext& context, int64_t card_id, int64_t environment_id,
                        int64_t from_pipeline_id, int64_t to_pipeline_id, int64_t position,
                        const std::string& except_socket_id) {
  for_each_placement(context, card_id,
                     [&](db::Connection& db, const CardFacts& facts, const LivePlacement& at,
                         const json& placement) {
                       // Only the placement in the environment where the move happened publishes;
                       // the item's other placements get nothing.
                       if (at.environment_id != environment_id)
                         return;
                       publish_to_audience(
                           context, db, card_id, facts, at, "card.moved",
                           {{"environment_id", environment_id},
                            {"card_id", card_id},
                            {"card", placement},
                            {"from", {{"pipeline_id", from_pipeline_id}}},
                            {"to", {{"pipeline_id", to_pipeline_id}, {"position", position}}}},
                           except_socket_id);
                     });
}

void publish_card_deleted(AppContext& context, int64_t company_id, int64_t environment_id,
                          int64_t pipeline_id, int64_t card_id,
                          std::optional<int64_t> parent_card_id,
                          const std::string& except_socket_id) {
  // No audience split here: the whole channel receives a payload that holds only ids.
  context.publish({environment_channel(company_id, environment_id)}, "card.deleted",
                  deleted_payload(environment_id, pipeline_id, card_id, parent_card_id),
                  except_socket_id);
}

void publish_history_appended(AppContext& context, int64_t card_id, const json& entry,
                              const std::string& except_socket_id) {
  auto& db = context.db();
  auto facts = card_facts(db, card_id);
  if (!facts)
    return;
  // Uses facts directly rather than placement records, so history reaches placements even when
  // their record is missing. Private items still stop in publish_to_audience.
  for (const auto& at : facts->placements)
    publish_to_audience(context, db, card_id, *facts, at, "card.history_appended",
                        {{"card_id", card_id}, {"card_uuid", facts->uuid}, {"entry", entry}},
                        except_socket_id);
}

void publish_cards_batch_updated(AppContext& context, int64_t company_id, int64_t environment_id,
                                 const std::string& action, const std::string& except_socket_id) {
  // Carries only the environment id and action, with no item data, and is not split by audience.
  context.publish({environment_channel(company_id, environment_id)}, "cards.batch-updated",
                  {{"environment_id", environment_id}, {"action", action}}, except_socket_id);
}

void publish_input_card_event(AppContext& context, int64_t company_id, int64_t environment_id,
                              const std::string& event, const json& input_card,
                              const std::string& except_socket_id) {
  // input_card goes to the whole channel unfiltered.
  context.publish({environment_channel(company_id, environment_id)}, event,
                  {{"environment_id", environment_id}, {"input_card", input_card}},
                  except_socket_id);
}

}  // namespace tovu::work
