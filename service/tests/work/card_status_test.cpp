/*
 * Tests PUT /card/finish, which sets or clears a card's conclusion and progress timestamps, and
 * the rule that a card cannot be completed while descendants are still open. A fixture builds a
 * parent with a mixed tree of open, done and restricted subtasks and checklist entries. The tests
 * check the refusal body that lists pending items, the paged pending-children listing,
 * finish-all-pending, date parsing, and the access matrix.
 */
#include <gtest/gtest.h>

#include "item_steps.hpp"

namespace tovu::testing {
namespace {

using nlohmann::json;

// A fixed moment in the stored text form; completion later expects it back unchanged.
constexpr const char* kNow = "2026-03-10 14:30:00";

class CardStatusTest : public ItemFixture {
 protected:
  // Both fields are sent on every call. A null conclusion with a progress value starts the card,
  // and both null reopens it.
  HttpResult finish(Person person, const json& card, const json& date_conclusion,
                    const json& progress) {
    return call(
        person, "PUT", "/card/finish",
        {{"card_id", card["id"]}, {"date_conclusion", date_conclusion}, {"progress", progress}});
  }
  // ASSERT_EQ in a void helper returns only from the helper, so the calling test carries on after
  // a failure.
  void complete(const json& card) {
    ASSERT_EQ(finish(Person::owner, card, kNow, nullptr).status, 200);
  }

  // A null title is shown as "(hidden)", which is how a restricted item appears to someone who
  // cannot see it.
  std::vector<std::string> item_titles(const json& kind) {
    std::vector<std::string> names;
    for (const auto& item : kind["items"])
      names.push_back(item["title"].is_null() ? "(hidden)" : item["title"].get<std::string>());
    return names;
  }

  // A parent with, by depth then position: subtasks S1 (open), S2 (done), S3 (open,
  // restricted), checklist entries K1..K3 (open) and K4 (done); below S1 the subtask G and the
  // checklist entry L, both open; below S2 the open subtask R.
  json parent_with_pending(const json& environment, int64_t section) {
    const json parent = add_item(Person::owner, environment, section, "Pai");
    const int64_t id = parent["id"];
    const json s1 = add_subtask(environment, id, "S1");
    const json s2 = add_subtask(environment, id, "S2");
    // S2 is completed before R is added beneath it, so R stays open under a done parent.
    complete(s2);
    const json s3 = add_subtask(environment, id, "S3");
    restrict(s3["id"]);
    for (const std::string title : {"K1", "K2", "K3"})
      add_subtask(environment, id, title, true);
    complete(add_subtask(environment, id, "K4", true));
    add_subtask(environment, s1["id"], "G");
    add_subtask(environment, s1["id"], "L", true);
    add_subtask(environment, s2["id"], "R");
    return parent;
  }
};

TEST_F(CardStatusTest, CompletionWithOpenDescendantsIsRefusedWithTheFirstThreeByDepth) {
  const json environment = make_environment("public");
  const int64_t section = add_section(environment, "Fila")["id"];
  const json parent = parent_with_pending(environment, section);
  struct Row {
    Person person;
    int64_t subtasks;
    std::vector<std::string> first_subtasks;
    int64_t checklists;
    std::vector<std::string> first_checklists;
  };
  // Four open subtasks: S1, S3, G, and R, which counts even though S2 is done. Four open checklist
  // entries: K1..K3 and L. The first three by depth then position are S1 and S3 at depth 1, then G
  // at depth 2, ahead of R. L at depth 2 falls behind K1..K3.
  const std::vector<Row> rows = {
      {Person::owner, 4, {"S1", "S3", "G"}, 4, {"K1", "K2", "K3"}},
      // S3 is hidden from "edit": it still blocks and counts, without its title.
      {Person::edit, 4, {"S1", "(hidden)", "G"}, 4, {"K1", "K2", "K3"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(person_name(row.person));
    auto refused = finish(row.person, parent, kNow, nullptr);
    ASSERT_EQ(refused.status, 422) << refused.body;
    const json body = refused.json();
    EXPECT_EQ(body["error"], "pending_items");
    EXPECT_TRUE(body["message"].is_string());
    EXPECT_EQ(body["pending"]["subtasks"]["count"], row.subtasks);
    EXPECT_EQ(item_titles(body["pending"]["subtasks"]), row.first_subtasks);
    EXPECT_EQ(body["pending"]["checklists"]["count"], row.checklists);
    EXPECT_EQ(item_titles(body["pending"]["checklists"]), row.first_checklists);
    // Listed items carry their depth, a responsibles array and a priority key.
    const json first = body["pending"]["subtasks"]["items"][0];
    EXPECT_EQ(first["depth"], 1);
    EXPECT_TRUE(first["responsibles"].is_array());
    EXPECT_TRUE(first.contains("priority"));
    EXPECT_EQ(body["pending"]["subtasks"]["items"][2]["depth"], 2);
  }
  // The general update completes only under the same rule.
  auto updated =
      call(Person::owner, "PUT", "/card/" + id_text(parent), {{"date_conclusion", kNow}});
  ASSERT_EQ(updated.status, 422) << updated.body;
  EXPECT_EQ(updated.json()["error"], "pending_items");
  EXPECT_EQ(updated.json()["pending"]["subtasks"]["count"], 4);
  // The parent still has no conclusion after both refusals.
  EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE title = 'Pai' AND date_conclusion IS NULL"), 1);
}

TEST_F(CardStatusTest, StartAndReopenNeverRefuseAndCompletionFollowsConcludeAll) {
  const json environment = make_environment("public");
  const int64_t section = add_section(environment, "Fila")["id"];
  const json parent = parent_with_pending(environment, section);
  const std::string id = id_text(parent);

  // Starting is never blocked by open children. A day/month/year progress value is accepted and
  // returned in year-month-day form.
  auto started = finish(Person::edit, parent, nullptr, "10/03/2026 09:15:00");
  ASSERT_EQ(started.status, 200) << started.body;
  EXPECT_EQ(started.json()["card"]["progress"], "2026-03-10 09:15:00");
  EXPECT_TRUE(started.json()["card"]["date_conclusion"].is_null());

  auto reopened = finish(Person::edit, parent, nullptr, nullptr);
  ASSERT_EQ(reopened.status, 200) << reopened.body;
  EXPECT_TRUE(reopened.json()["card"]["progress"].is_null());

  // Total 8 is four subtasks plus four checklist entries. With three per page that makes three
  // pages, and page 3 holds the remaining two.
  auto pending = call(Person::edit, "GET", "/card/" + id + "/pending-children?per_page=3&page=3");
  ASSERT_EQ(pending.status, 200) << pending.body;
  EXPECT_EQ(pending.json()["total"], 8);
  EXPECT_EQ(pending.json()["last_page"], 3);
  EXPECT_EQ(pending.json()["data"].size(), 2u);

  auto concluded =
      call(Person::edit, "POST", "/card/" + id + "/finish-all-pending", json::object());
  ASSERT_EQ(concluded.status, 200) << concluded.body;
  EXPECT_TRUE(concluded.json()["message"].is_string());
  // Afterwards no child card anywhere in the database is left without a conclusion.
  EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE parent_card_id IS NOT NULL AND "
                  "date_conclusion IS NULL"),
            0);
  EXPECT_EQ(call(Person::edit, "GET", "/card/" + id + "/pending-children").json()["total"], 0);

  auto completed = finish(Person::edit, parent, kNow, nullptr);
  ASSERT_EQ(completed.status, 200) << completed.body;
  EXPECT_EQ(completed.json()["card"]["date_conclusion"], kNow);
  // The parent ends with three status 'alter' entries after its three successful finish calls.
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_history WHERE card_id = " + id +
                  " AND type = 'alter' AND field = 'status'"),
            3);
}

TEST_F(CardStatusTest, RefusesDatesThatAreNotMoments) {
  const json environment = make_environment("public");
  const int64_t section = add_section(environment, "Fila")["id"];
  const json card = add_item(Person::owner, environment, section, "A");
  struct Row {
    json date_conclusion;
    json progress;
    long status;
    json stored;  // date_conclusion afterwards
  };
  // Rows run in order on the same card. An impossible day, a word, month 13 in progress and a
  // number are all refused with nothing stored. A T-separated moment is accepted and stored with a
  // space. The final empty string is accepted and clears that stored value back to null.
  const std::vector<Row> rows = {
      {"31/02/2026 10:00:00", nullptr, 422, nullptr},
      {"ontem", nullptr, 422, nullptr},
      {nullptr, "2026-13-01 00:00:00", 422, nullptr},
      {42, nullptr, 422, nullptr},
      {"2026-02-28T10:00:00", nullptr, 200, "2026-02-28 10:00:00"},
      {"", nullptr, 200, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.date_conclusion.dump() + " / " + row.progress.dump());
    auto answer = finish(Person::owner, card, row.date_conclusion, row.progress);
    EXPECT_EQ(answer.status, row.status) << answer.body;
    const auto stored = sql_value(service_.data_dir(),
                                  "SELECT date_conclusion FROM cards WHERE id = " + id_text(card));
    // A missing or NULL column compares as json null.
    EXPECT_EQ(stored ? json(*stored) : json(nullptr), row.stored);
  }
}

TEST_F(CardStatusTest, StatusNeedsEdit) {
  const std::map<std::string, Operation> operations = {
      {"finish",
       [this](WorkFixture& fixture, Person person, const json& environment) {
         const json card =
             add_item(Person::owner, environment, add_section(environment, "F")["id"], "A");
         return fixture.call(
             person, "PUT", "/card/finish",
             {{"card_id", card["id"]}, {"date_conclusion", kNow}, {"progress", nullptr}});
       }},
      {"conclude all",
       [this](WorkFixture& fixture, Person person, const json& environment) {
         const json card =
             add_item(Person::owner, environment, add_section(environment, "F")["id"], "A");
         return fixture.call(person, "POST", "/card/" + id_text(card) + "/finish-all-pending",
                             json::object());
       }},
      {"pending list",
       [this](WorkFixture& fixture, Person person, const json& environment) {
         const json card =
             add_item(Person::owner, environment, add_section(environment, "F")["id"], "A");
         return fixture.call(person, "GET", "/card/" + id_text(card) + "/pending-children");
       }},
  };
  // owner, complete_access, edit, comment, view, company member, other company
  expect_access(
      {
          {"finish", "public", {200, 200, 200, 403, 403, 200, 404}},
          {"finish", "private", {200, 200, 200, 403, 403, 403, 404}},
          {"conclude all", "private", {200, 200, 200, 403, 403, 403, 404}},
          {"pending list", "private", {200, 200, 200, 200, 200, 403, 404}},
      },
      operations);
}

}  // namespace
}  // namespace tovu::testing
