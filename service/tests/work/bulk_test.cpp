/*
 * End-to-end tests of the bulk item endpoints and of assignee and label changes, run against a
 * live service through ItemFixture. A Selection fixture builds a mix of items: two the "edit"
 * person may change, and others that should be refused. Table-driven tests send each request, then
 * read the database directly to check that only the permitted items changed. Further tests cover
 * request validation, refusal of one item in a batch, realtime batch events, and the permission
 * rules for assignees and labels.
 */
#include <functional>

#include <gtest/gtest.h>

#include "item_steps.hpp"
#include "realtime_client.hpp"

namespace tovu::testing {
namespace {

using nlohmann::json;

class BulkTest : public ItemFixture {
 protected:
  // Two items "edit" may change, one hidden from them, one trashed, one of another company.
  struct Selection {
    json environment;
    int64_t section = 0;
    json first, second, hidden, trashed, foreign;
    std::vector<int64_t> ids() const {
      // The visible items sit at the two ends, so the success and failure lists also show that
      // request order is kept; 987654 is expected to be answered "not found" like the inaccessible
      // items.
      return {first["id"], hidden["id"], trashed["id"], foreign["id"], 987654, second["id"]};
    }
  };
  Selection selection() {
    Selection s;
    s.environment = make_environment("public");
    s.section = add_section(s.environment, "Fila")["id"];
    s.first = add_item(Person::owner, s.environment, s.section, "Um");
    s.second = add_item(Person::owner, s.environment, s.section, "Dois");
    s.hidden = add_item(Person::owner, s.environment, s.section, "Oculto");
    // Hidden from the "edit" person by restrict(), so that item is invisible to the caller rather
    // than forbidden.
    restrict(s.hidden["id"]);
    s.trashed = add_item(Person::owner, s.environment, s.section, "Lixo");
    // Moved to the trash by the owner beforehand (no destroy flag), so the bulk call meets an item
    // that exists but is trashed.
    auto trashed =
        call(Person::owner, "POST", "/card/bulk-delete", {{"card_ids", {s.trashed["id"]}}});
    EXPECT_EQ(trashed.status, 200) << trashed.body;
    // The outsider creates an environment, section and item in the other company, giving an item
    // whose id is real but belongs elsewhere.
    auto elsewhere = call(Person::outsider, "POST", "/environment",
                          {{"name", "Fora"},
                           {"enterprise_id", other_company_id()},
                           {"permission", "private"},
                           {"photo", ""},
                           {"color", "#3b82f6"},
                           {"folder_id", nullptr}});
    EXPECT_EQ(elsewhere.status, 201) << elsewhere.body;
    const json foreign_environment = elsewhere.json()["environment"];
    auto foreign_section = call(Person::outsider, "POST", "/pipeline",
                                {{"name", "Fora"},
                                 {"environment_id", foreign_environment["id"]},
                                 {"color", "#3b82f6"},
                                 {"hide", 0}});
    EXPECT_EQ(foreign_section.status, 201) << foreign_section.body;
    s.foreign = add_item(Person::outsider, foreign_environment,
                         foreign_section.json()["pipeline"]["id"], "Alheio");
    return s;
  }
  std::string column(const json& card, const std::string& name) {
    // Returns "NULL" both when the column is NULL and when no row matches, so probes can compare
    // plain strings.
    return sql_value(service_.data_dir(),
                     "SELECT " + name + " FROM cards WHERE id = " + id_text(card))
        .value_or("NULL");
  }
};

// Every action over the same mixed selection: the two visible items change, the rest fail with
// "not found" and stay as they were.
TEST_F(BulkTest, EachActionChangesOnlyWhatTheCallerMayChange) {
  // Each row pairs an action with a probe. The probe reads one fact that the action should change,
  // and `changed` is that fact's expected value on the two visible items.
  struct Row {
    std::string method;
    std::string path;
    std::function<json(BulkTest&, const Selection&)> body;
    std::function<std::string(BulkTest&, const json& card)> probe;  // a fact the action changes
    std::string changed;
  };
  const std::vector<Row> rows = {
      {"PUT", "/card/bulk-priority",
       [](BulkTest&, const Selection&) {
         return json{{"priority", "alta"}};
       },
       [](BulkTest& t, const json& card) { return t.column(card, "priority"); }, "Alta"},
      {"PUT", "/card/bulk-due-date",
       [](BulkTest&, const Selection&) {
         return json{{"due_date", "25/12/2026"}};
       },
       [](BulkTest& t, const json& card) { return t.column(card, "due_date"); },
       "2026-12-25 00:00:00"},
      {"PUT", "/card/bulk-finish",
       [](BulkTest&, const Selection&) {
         return json{{"date_conclusion", "2026-12-25 10:00:00"}, {"progress", nullptr}};
       },
       [](BulkTest& t, const json& card) { return t.column(card, "date_conclusion"); },
       "2026-12-25 10:00:00"},
      {"POST", "/card/bulk-delete",
       [](BulkTest&, const Selection&) {
         return json{{"destroy", true}};
       },
       [](BulkTest& t, const json& card) {
         // The probe only tells live from trashed, because deleted_at holds the time of deletion,
         // which the test cannot predict.
         return t.column(card, "deleted_at") == "NULL" ? "live" : "trashed";
       },
       "trashed"},
      {"POST", "/card/bulk-responsables",
       [](BulkTest& t, const Selection&) {
         return json{{"user_ids", {t.as(Person::view).id}}, {"mode", "add"}};
       },
       [](BulkTest& t, const json& card) {
         return std::to_string(
             t.count("SELECT COUNT(*) FROM card_responsables WHERE card_id = " + id_text(card)));
       },
       "1"},
      {"POST", "/card/bulk-labels",
       [](BulkTest& t, const Selection& s) {
         auto label = t.call(
             Person::owner, "POST", "/label-card",
             {{"name", "Bug"}, {"color", "#d32f2f"}, {"environment_id", s.environment["id"]}});
         // The label is created inside the body builder because it must belong to the selection's
         // environment, which is new for every row.
         return json{{"label_card_ids", {label.json()["tag"]["id"]}}, {"mode", "add"}};
       },
       [](BulkTest& t, const json& card) {
         return std::to_string(
             t.count("SELECT COUNT(*) FROM card_labels WHERE card_id = " + id_text(card)));
       },
       "1"},
      {"PUT", "/card/bulk-move-environment",
       [](BulkTest& t, const Selection&) {
         // The destination is a fresh environment per row, and the probe reports the section name,
         // so "Chegada" shows the move landed in the chosen section.
         const json destination = t.make_environment("public", "Destino");
         return json{{"destination_environment_id", destination["id"]},
                     {"pipeline_id", t.add_section(destination, "Chegada")["id"]},
                     {"options", {{"copy_data", true}, {"copy_files", true}}}};
       },
       [](BulkTest& t, const json& card) {
         return sql_value(
                    t.service_.data_dir(),
                    "SELECT p.name FROM card_pivots c JOIN pipelines p ON p.id = c.pipeline_id "
                    "WHERE c.card_id = " +
                        id_text(card))
             .value_or("none");
       },
       "Chegada"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    // A fresh selection for each row keeps one action's effects from leaking into the next row's
    // expectations.
    const Selection s = selection();
    json body = row.body(*this, s);
    body["card_ids"] = s.ids();
    // The hidden and foreign items are probed before the call, since their values are whatever
    // setup left, not a known constant.
    const std::string hidden_before = row.probe(*this, s.hidden);
    const std::string foreign_before = row.probe(*this, s.foreign);
    auto answer = call(Person::edit, row.method, row.path, body);
    ASSERT_EQ(answer.status, 200) << answer.body;
    const json result = answer.json();
    // The two successes must come back in the order they were sent.
    EXPECT_EQ(result["success_ids"], json({s.first["id"], s.second["id"]}));
    std::vector<int64_t> failed;
    for (const auto& failure : result["failed"]) {
      failed.push_back(failure["id"]);
      EXPECT_EQ(failure["message"], "not found") << failure.dump();
    }
    // The failures come back in request order: hidden, trashed, foreign, then 987654.
    EXPECT_EQ(failed,
              (std::vector<int64_t>{s.hidden["id"], s.trashed["id"], s.foreign["id"], 987654}));
    EXPECT_EQ(row.probe(*this, s.first), row.changed);
    EXPECT_EQ(row.probe(*this, s.second), row.changed);
    EXPECT_EQ(row.probe(*this, s.hidden), hidden_before);
    EXPECT_EQ(row.probe(*this, s.foreign), foreign_before);
    // This endpoint also reports a "succeeded" list, which must hold the same two items.
    if (row.path == "/card/bulk-responsables")
      EXPECT_EQ(result["succeeded"].size(), 2u);
  }
}

// A refusal for one item leaves that item, and its subtree, exactly as it was.
TEST_F(BulkTest, AFailedItemChangesNothing) {
  const json environment = make_environment("public");
  const int64_t section = add_section(environment, "Fila")["id"];
  const json done = add_item(Person::owner, environment, section, "Pronto");
  const json blocked = add_item(Person::owner, environment, section, "Bloqueado");
  // The open subtask is the reason finishing "blocked" should be refused.
  const json open_child = add_subtask(environment, blocked["id"], "Aberta");
  auto answer = call(Person::edit, "PUT", "/card/bulk-finish",
                     {{"card_ids", {blocked["id"], done["id"]}},
                      {"date_conclusion", "2026-12-25 10:00:00"},
                      {"progress", nullptr}});
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.json()["success_ids"], json({done["id"]}));
  ASSERT_EQ(answer.json()["failed"].size(), 1u);
  EXPECT_EQ(answer.json()["failed"][0]["id"], blocked["id"]);
  // The subtask is checked as well, so the refusal must leave the whole subtree unfinished.
  EXPECT_EQ(column(blocked, "date_conclusion"), "NULL");
  EXPECT_EQ(column(open_child, "date_conclusion"), "NULL");
  // No status history row for the refused item shows that nothing was partly written and then left
  // behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_history WHERE card_id = " + id_text(blocked) +
                  " AND field = 'status'"),
            0);
}

TEST_F(BulkTest, RefusesBadSelectionsAsAWhole) {
  const json environment = make_environment("public");
  const int64_t section = add_section(environment, "Fila")["id"];
  const json card = add_item(Person::owner, environment, section, "Um");
  // Ids 1 to 1001; the whole request is expected to be refused, not just the extra id.
  std::vector<int64_t> too_many(1001);
  for (size_t i = 0; i < too_many.size(); ++i)
    too_many[i] = static_cast<int64_t>(i + 1);
  struct Row {
    std::string name;
    json body;
    std::string message;  // "" when any
  };
  const std::vector<Row> rows = {
      {"1001 ids", {{"card_ids", too_many}, {"priority", "alta"}}, ""},
      {"zero id", {{"card_ids", {card["id"], 0}}, {"priority", "alta"}}, ""},
      {"negative id", {{"card_ids", {-4}}, {"priority", "alta"}}, ""},
      {"text id", {{"card_ids", {"1 OR 1=1"}}, {"priority", "alta"}}, ""},
      {"no ids", {{"priority", "alta"}}, ""},
      {"empty ids", {{"card_ids", json::array()}, {"priority", "alta"}}, ""},
      {"unknown priority", {{"card_ids", {card["id"]}}, {"priority", "máxima"}}, ""},
      {"selection by filter",
       {{"pipeline_id", section}, {"filters", {{"search", "x"}}}, {"priority", "alta"}},
       "selection by filter is not available yet"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto answer = call(Person::owner, "PUT", "/card/bulk-priority", row.body);
    EXPECT_EQ(answer.status, 422) << answer.body;
    if (!row.message.empty())
      EXPECT_EQ(answer.json()["message"], row.message);
  }
  // The valid card's priority is still unset after every row, so no refused request applied any
  // part of itself.
  EXPECT_EQ(column(card, "priority"), "NULL");
}

// One batch event per environment touched, never one per item, and none to the requester.
TEST_F(BulkTest, AnnouncesOneBatchPerEnvironment) {
  const json environment = make_environment("private");
  const int64_t section = add_section(environment, "Fila")["id"];
  std::vector<int64_t> ids;
  for (const std::string title : {"Um", "Dois", "Três"})
    ids.push_back(add_item(Person::owner, environment, section, title)["id"]);
  // The channel name combines the company id and the environment id, the same channel the service
  // announces this environment's events on.
  const std::string channel =
      "private-enterprise." + std::to_string(company_id()) + ".environment." + id_text(environment);
  const std::string secret = realtime_secret(service_.data_dir());
  RealtimeClient member(service_.base_url());
  RealtimeClient requester(service_.base_url());
  member.subscribe(channel, secret);
  requester.subscribe(channel, secret);
  // X-Socket-ID carries the requester's socket, which the test expects the service to leave out of
  // the broadcast.
  auto answer =
      api_.call("PUT", "/card/bulk-priority", {{"card_ids", ids}, {"priority", "baixa"}},
                as(Person::owner).token,
                {"X-Enterprise-Id: " +
                     sql_value(service_.data_dir(), "SELECT uuid FROM enterprises WHERE id = " +
                                                        std::to_string(company_id()))
                         .value_or(""),
                 "X-Socket-ID: " + requester.socket_id()});
  ASSERT_EQ(answer.status, 200) << answer.body;
  // The three items share one environment, so the member should see exactly one batch event.
  const auto batch = member.next("cards.batch-updated", std::chrono::seconds(20), channel);
  ASSERT_TRUE(batch);
  EXPECT_EQ((*batch)["environment_id"], environment["id"]);
  EXPECT_EQ((*batch)["action"], "priority");
  // A later marker event proves the channel was read past the batch.
  auto marker =
      call(Person::owner, "POST", "/label-card",
           {{"name", "Marca"}, {"color", "#d32f2f"}, {"environment_id", environment["id"]}});
  ASSERT_EQ(marker.status, 201) << marker.body;
  // The marker is sent after the batch, so once it arrives every earlier event has been read, and
  // the zero-timeout checks below show what was never sent.
  ASSERT_TRUE(member.next("environment.tags.updated", std::chrono::seconds(20), channel));
  EXPECT_FALSE(member.next("cards.batch-updated", std::chrono::milliseconds(0), channel));
  EXPECT_FALSE(member.next("card.updated", std::chrono::milliseconds(0), channel));
  // The requester receives the marker, which was sent without its socket id, proving it was
  // connected; yet it never got the batch.
  ASSERT_TRUE(requester.next("environment.tags.updated", std::chrono::seconds(20), channel));
  EXPECT_FALSE(requester.next("cards.batch-updated", std::chrono::milliseconds(0), channel));
}

TEST_F(BulkTest, AssigneesAndLabelsNeedEditAndBelongToTheItem) {
  const json environment = make_environment("private");
  const json elsewhere = make_environment("private", "Outro");
  const int64_t section = add_section(environment, "Fila")["id"];
  const json card = add_item(Person::owner, environment, section, "Um");
  const std::string id = id_text(card);
  // A company member with no role in this environment.
  auto stranger = add_company_member("estranho@example.com", "Estranho");
  auto foreign_label =
      call(Person::owner, "POST", "/label-card",
           {{"name", "Fora"}, {"color", "#d32f2f"}, {"environment_id", elsewhere["id"]}});
  auto own_label =
      call(Person::owner, "POST", "/label-card",
           {{"name", "Dentro"}, {"color", "#d32f2f"}, {"environment_id", environment["id"]}});
  struct Row {
    std::string name;
    Person person;
    std::string method;
    std::string path;
    json body;
    long status;
  };
  // The rows run in order and build on each other: after them the card has only "edit" as assignee
  // and one label, which the checks below rely on.
  const std::vector<Row> rows = {
      {"assign a member of the environment",
       Person::edit,
       "POST",
       "/responsablecard",
       {{"card_id", card["id"]}, {"user_id", as(Person::view).id}},
       200},
      {"assign without a role there",
       Person::edit,
       "POST",
       "/responsablecard",
       {{"card_id", card["id"]}, {"user_id", stranger.id}},
       422},
      {"assign as comment",
       Person::comment,
       "POST",
       "/responsablecard",
       {{"card_id", card["id"]}, {"user_id", as(Person::edit).id}},
       403},
      {"assign from another company",
       Person::outsider,
       "POST",
       "/responsablecard",
       {{"card_id", card["id"]}, {"user_id", as(Person::outsider).id}},
       404},
      {"assign with a text id",
       Person::edit,
       "POST",
       "/responsablecard",
       {{"card_id", card["id"]}, {"user_id", "1; DROP TABLE users"}},
       422},
      {"hand over",
       Person::edit,
       "POST",
       "/responsablecard/moveResponsability/" + id,
       {{"to_users", {as(Person::edit).id, as(Person::comment).id}}},
       200},
      {"hand over to a stranger",
       Person::edit,
       "POST",
       "/responsablecard/moveResponsability/" + id,
       {{"to_users", {stranger.id}}},
       422},
      {"remove an assignee", Person::edit, "DELETE",
       "/responsablecard/" + id + "/user/" + std::to_string(as(Person::comment).id), nullptr, 200},
      {"label of another environment",
       Person::edit,
       "POST",
       "/label-card-active",
       {{"card_id", card["id"]},
        {"label_card_id", foreign_label.json()["tag"]["id"]},
        {"active", 1}},
       422},
      {"label of the item's environment",
       Person::edit,
       "POST",
       "/label-card-active",
       {{"card_id", card["id"]}, {"label_card_id", own_label.json()["tag"]["id"]}, {"active", 1}},
       200},
      {"label as view",
       Person::view,
       "POST",
       "/label-card-active",
       {{"card_id", card["id"]}, {"label_card_id", own_label.json()["tag"]["id"]}, {"active", 1}},
       403},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto answer = call(row.person, row.method, row.path, row.body);
    EXPECT_EQ(answer.status, row.status) << answer.body;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_responsables WHERE card_id = " + id), 1);
  // The query returns the only assignee's user id, which must be "edit" after "comment" was
  // removed.
  EXPECT_EQ(count("SELECT user_id FROM card_responsables WHERE card_id = " + id),
            as(Person::edit).id);
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_history WHERE card_id = " + id +
                  " AND field = 'responsible'"),
            5);  // add view; remove view, add edit, add comment; remove comment
  // The single label association's id, used to delete that association directly.
  const int64_t association = count("SELECT id FROM card_labels WHERE card_id = " + id);
  EXPECT_EQ(
      call(Person::view, "DELETE", "/label-card-active/" + std::to_string(association)).status,
      403);
  EXPECT_EQ(
      call(Person::edit, "DELETE", "/label-card-active/" + std::to_string(association)).status,
      200);
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_labels WHERE card_id = " + id), 0);
  EXPECT_EQ(
      count("SELECT COUNT(*) FROM card_history WHERE card_id = " + id + " AND field = 'label'"), 2);
}

}  // namespace
}  // namespace tovu::testing
