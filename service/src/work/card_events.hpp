#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app_context.hpp"

namespace tovu::work {

// Item events on the channel of each placement's environment, after commit, leaving out the
// requester's socket. Payloads carry viewer-independent fields only. For a restricted item
// the people of the environment who may see it get the event and the others an id-only
// `card.deleted` {environment_id, pipeline_id, card_id, parent_card_id}; a private item never
// goes on an environment channel. The audience is read when the function is called: call it
// after the commit, outside the transaction.

// `card.created` {environment_id, pipeline_id, card, top, visibility} per placement.
void publish_card_created(AppContext& context, int64_t card_id, bool top,
                          const std::string& except_socket_id);
// `card.updated` {environment_id, pipeline_id, card, visibility} per placement.
void publish_card_updated(AppContext& context, int64_t card_id,
                          const std::string& except_socket_id);
// `card.moved` {environment_id, card_id, card, from: {pipeline_id}, to: {pipeline_id, position}}.
void publish_card_moved(AppContext& context, int64_t card_id, int64_t environment_id,
                        int64_t from_pipeline_id, int64_t to_pipeline_id, int64_t position,
                        const std::string& except_socket_id);
// `card.deleted` {environment_id, pipeline_id, card_id, parent_card_id} to everyone of the
// environment (an id says nothing).
void publish_card_deleted(AppContext& context, int64_t company_id, int64_t environment_id,
                          int64_t pipeline_id, int64_t card_id,
                          std::optional<int64_t> parent_card_id,
                          const std::string& except_socket_id);
// `card.history_appended` {card_id, card_uuid, entry} per placement, to those who see the item.
void publish_history_appended(AppContext& context, int64_t card_id, const nlohmann::json& entry,
                              const std::string& except_socket_id);
// `cards.batch-updated` {environment_id, action}: one per environment and bulk request.
void publish_cards_batch_updated(AppContext& context, int64_t company_id, int64_t environment_id,
                                 const std::string& action, const std::string& except_socket_id);
// `input-card.created|updated|deleted` {environment_id, input_card} on the environment's channel.
void publish_input_card_event(AppContext& context, int64_t company_id, int64_t environment_id,
                              const std::string& event, const nlohmann::json& input_card,
                              const std::string& except_socket_id);

}  // namespace tovu::work
