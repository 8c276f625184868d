/*
 * Exercises the item (card) routes of the service over HTTP and over a realtime socket. The tests
 * cover who can read, list, find and change an item, which bodies creation and update accept, and
 * which events each listener receives. CardsTest adds helpers on top of WorkFixture: one creates a
 * section, one creates an item in it, one reads the titles on a section's first page, and one
 * searches the company picker. Each test builds its own environment and sections through these
 * helpers before it asserts anything. Expected outcomes sit in tables whose rows a loop runs one
 * by one under SCOPED_TRACE, so a failure names its row.
 */
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "realtime_client.hpp"
#include "work_fixture.hpp"

namespace tovu::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Renders a record's numeric "id" as the text used in route paths; get<int64_t> throws when the id
// is not a number, so a bad record fails the test instead of building a wrong path.
std::string id_of(const json& record) {
  return std::to_string(record["id"].get<int64_t>());
}

// Helpers act through WorkFixture::call with a chosen Person. They return either the parsed record
// or the raw reply, so tests can check successes and refusals alike.
class CardsTest : public WorkFixture {
 protected:
  // Creates a shown section (hide 0) in the environment as the owner. A status other than 201 is
  // recorded as a failure, but the test goes on and reads "pipeline" from whatever body came back.
  json add_section(const json& environment, const std::string& name) {
    auto created = call(Person::owner, "POST", "/pipeline",
                        {{"name", name},
                         {"enterprise_id", environment["enterprise_id"]},
                         {"environment_id", environment["id"]},
                         {"color", "#3b82f6"},
                         {"hide", 0},
                         {"photo", ""}});
    EXPECT_EQ(created.status, 201) << created.body;
    return created.json()["pipeline"];
  }

  // Creates an item as `person`; answers the whole reply.
  HttpResult create(Person person, const json& environment, const json& section, json body) {
    // The environment and section always come from the arguments and overwrite any in body, so a
    // case that needs a foreign pipeline_id must post by hand, as the refused-creation loop does.
    body["environment_id"] = environment["id"];
    body["pipeline_id"] = section["id"];
    // A default title keeps bodies that test other fields from being refused for lacking one; a
    // title already in body is kept.
    if (!body.contains("title"))
      body["title"] = "Tarefa";
    return call(person, "POST", "/card", body);
  }

  // Like create, but expects 201 and returns only the "card" record; callers use it where a
  // refusal is not what is under test.
  json create_card(Person person, const json& environment, const json& section,
                   const json& body = json::object()) {
    auto created = create(person, environment, section, body);
    EXPECT_EQ(created.status, 201) << created.body;
    return created.json()["card"];
  }

  // The titles of a section's first page as `person` reads it; nothing when refused.
  std::optional<std::vector<std::string>> page_titles(Person person, const json& section) {
    // per_page=100 is larger than the number of items any test here puts in one section, so an
    // item missing from the first page is hidden, not pushed to a later page.
    auto page = call(person, "GET", "/pipeline/cards/" + id_of(section) + "?per_page=100");
    // Any non-200 status becomes nullopt, so the caller can tell a refused page from a page that
    // merely lacks an item.
    if (page.status != 200)
      return std::nullopt;
    std::vector<std::string> titles;
    const json body = page.json();
    for (const auto& placement : body["data"])
      titles.push_back(placement["card"]["title"]);
    return titles;
  }

  // Searches the company item picker for title and reports an exact title match. The search is
  // partial ("Sigil" finds "Sigilosa" below), so the results are compared title by title.
  bool found_by_search(Person person, const std::string& title) {
    // The outsider belongs to the other company, so it searches that company's picker, where this
    // company's items must never show; every other person searches this company's picker.
    const int64_t company = person == Person::outsider ? other_company_id() : company_id();
    auto found =
        call(person, "GET", "/card/all-card/" + std::to_string(company) + "?search=" + title);
    EXPECT_EQ(found.status, 200) << found.body;
    const json body = found.json();
    for (const auto& card : body["card"]["data"]) {
      if (card["title"] == title)
        return true;
    }
    return false;
  }
};

// Who sees a restricted and a private item: reading it, finding it in its section's page and
// in the company's item picker.
TEST_F(CardsTest, RestrictedAndPrivateItemsReachOnlyThoseWhoMaySeeThem) {
  // A private environment: the table below expects a company member with no role there to get 403,
  // while the listed person gets in through the explicit "view" permission granted next.
  const json environment = make_environment("private");
  const json section = add_section(environment, "A fazer");
  const SignedIn listed = add_company_member("listed@example.com", "Pessoa listada");
  call(Person::owner, "POST", "/permission-environment",
       {{"environment_id", environment["id"]}, {"user_id", listed.id}, {"permission", "view"}});

  // Made by "edit" with "comment" as assignee; restricted to the listed person.
  const json restricted =
      create_card(Person::edit, environment, section,
                  {{"title", "Sigilosa"}, {"responsables", {as(Person::comment).id}}});
  // complete_access restricts the item to the listed person alone; the table then expects even its
  // creator and its assignee to get 403 when reading it.
  auto hidden = call(Person::complete_access, "PUT", "/card/" + id_of(restricted) + "/visibility",
                     {{"restricted", true}, {"allowed_user_ids", {listed.id}}});
  ASSERT_EQ(hidden.status, 200) << hidden.body;
  // An open item in the same section. Every row that gets a page must see it, which shows that a
  // missing "Sigilosa" comes from the restriction and not from an empty page.
  create_card(Person::edit, environment, section, {{"title", "Aberta"}});
  // A private item made by "edit" for "comment". The table expects only these two to read or find
  // it, not even the owner or complete_access.
  auto made_private = call(
      Person::edit, "POST", "/card/create-private-card",
      {{"title", "Pessoal"}, {"enterprise_id", company_id()}, {"user_id", as(Person::comment).id}});
  ASSERT_EQ(made_private.status, 201) << made_private.body;
  const json private_card = made_private.json()["card"];

  // Reads with a raw token rather than a Person, so the listed member, who has no Person value, is
  // checked the same way as everyone else.
  const auto read_as = [&](const SignedIn& who, const json& card) {
    return api_.get("/card/" + id_of(card), who.token).status;
  };
  // One person's expectations: the read status and listing of the restricted item, then the read
  // status and search result of the private item.
  struct Row {
    std::string who;
    std::optional<Person> person;  // none: the listed person
    long restricted_read;
    bool restricted_listed;  // in the page and the picker
    long private_read;
    bool private_found;
  };
  // The outsider expects 404 on both items, so another company's item reads as not existing rather
  // than forbidden; everyone inside the company who may not see an item gets 403.
  const std::vector<Row> rows = {
      {"creator (edit)", Person::edit, 403, false, 200, true},
      {"assignee (comment)", Person::comment, 403, false, 200, true},
      {"listed (view)", std::nullopt, 200, true, 403, false},
      {"complete_access", Person::complete_access, 200, true, 403, false},
      {"owner", Person::owner, 200, true, 403, false},
      {"view", Person::view, 403, false, 403, false},
      {"company member without a role", Person::company_member, 403, false, 403, false},
      {"other company", Person::outsider, 404, false, 404, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.who);
    // A row without a Person is the listed member, so it falls back to the SignedIn made above.
    const SignedIn& who = row.person ? as(*row.person) : listed;
    EXPECT_EQ(read_as(who, restricted), row.restricted_read);
    EXPECT_EQ(read_as(who, private_card), row.private_read);
    // page_titles and found_by_search take a Person, so the listed member's listings are checked
    // here with its token. The page total of 2 counts "Sigilosa" and "Aberta" but not the private
    // "Pessoal", and the picker search for "Sigil" returns exactly the restricted item.
    if (!row.person) {
      auto page = api_.get("/pipeline/cards/" + id_of(section), listed.token);
      ASSERT_EQ(page.status, 200);
      EXPECT_EQ(page.json()["total"], 2);
      auto picker = api_.get("/card/all-card/" + std::to_string(company_id()) + "?search=Sigil",
                             listed.token);
      ASSERT_EQ(picker.status, 200);
      EXPECT_EQ(picker.json()["card"]["data"].size(), 1u);
      continue;
    }
    const auto titles = page_titles(*row.person, section);
    // A refused page (nullopt) only fits a row that does not expect the restricted item to be
    // listed. When a page comes back, the open item must be in it and the private item never is.
    if (titles) {
      const bool in_page = std::find(titles->begin(), titles->end(), "Sigilosa") != titles->end();
      EXPECT_EQ(in_page, row.restricted_listed);
      EXPECT_NE(std::find(titles->begin(), titles->end(), "Aberta"), titles->end());
      EXPECT_EQ(std::find(titles->begin(), titles->end(), "Pessoal"), titles->end());
    } else {
      EXPECT_FALSE(row.restricted_listed) << "no page, yet expected to list the item";
    }
    // The picker has to agree with the page: the restricted item is found by exactly the people
    // who see it in the section, and the private item by exactly those who may read it.
    EXPECT_EQ(found_by_search(*row.person, "Sigilosa"), row.restricted_listed);
    EXPECT_EQ(found_by_search(*row.person, "Pessoal"), row.private_found);
  }
}

// Events of a restricted item reach only those who may see it; the others get an id-only
// removal, and a private item never goes on the environment's channel.
TEST_F(CardsTest, RestrictedItemEventsReachOnlyItsViewers) {
  const json environment = make_environment("private");
  const json section = add_section(environment, "A fazer");
  const json card = create_card(Person::edit, environment, section, {{"title", "Antes"}});
  // The channel name joins the company id and the environment id. Both sockets subscribe to the
  // same channel and differ only in the user_id sent with the subscription.
  const std::string channel =
      "private-enterprise." + std::to_string(company_id()) + ".environment." + id_of(environment);
  // The secret comes from the running service's data directory and is handed to subscribe for the
  // private channel.
  const std::string secret = realtime_secret(service_.data_dir());
  const auto listen = [&](RealtimeClient& client, Person person) {
    client.subscribe(channel, secret, {{"user_id", std::to_string(as(person).id)}});
  };
  RealtimeClient viewer(service_.base_url());
  RealtimeClient manager(service_.base_url());
  listen(viewer, Person::view);
  listen(manager, Person::complete_access);

  // The owner restricts the item without listing anyone. The checks below expect complete_access
  // to still hear its updates in full while view gets only removals.
  auto hidden =
      call(Person::owner, "PUT", "/card/" + id_of(card) + "/visibility", {{"restricted", true}});
  ASSERT_EQ(hidden.status, 200) << hidden.body;
  auto renamed = call(Person::owner, "PUT", "/card/" + id_of(card), {{"title", "Segredo"}});
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  // Made without any environment_id; the checks below expect its title never to appear on this
  // environment's channel.
  auto private_made = call(Person::edit, "POST", "/card/create-private-card",
                           {{"title", "Particular"}, {"enterprise_id", company_id()}});
  ASSERT_EQ(private_made.status, 201);
  // An open item made last: once both sockets have it, everything before has arrived.
  create_card(Person::edit, environment, section, {{"title", "Marcador"}});

  // Waits up to 20 seconds on each socket for the marker. Events on one channel arrive in order,
  // so once the marker is in, the earlier rename and private-item events, if sent, are already
  // queued and can be read with no wait.
  for (RealtimeClient* client : {&viewer, &manager}) {
    auto marker = client->next("card.created", 20s, channel);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->at("data")["card"]["card"]["title"], "Marcador");
  }
  // The manager hears the rename in full.
  auto heard = manager.next("card.updated", 0ms, channel);
  bool renamed_heard = false;
  while (heard) {
    renamed_heard = renamed_heard || heard->at("data")["card"]["card"]["title"] == "Segredo";
    heard = manager.next("card.updated", 0ms, channel);
  }
  EXPECT_TRUE(renamed_heard);
  // The view socket got removals and never the title, nor the private item.
  auto removal = viewer.next("card.deleted", 0ms, channel);
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->at("data"), json({{"environment_id", environment["id"]},
                                       {"pipeline_id", section["id"]},
                                       {"card_id", card["id"]},
                                       {"parent_card_id", nullptr}}));
  // Every other queued message of these kinds is scanned as serialized text, so neither title may
  // appear anywhere in a message, not just in a title field.
  for (const char* event : {"card.updated", "card.history_appended", "card.created"}) {
    while (auto message = viewer.next(event, 0ms, channel)) {
      EXPECT_EQ(message->dump().find("Segredo"), std::string::npos) << event;
      EXPECT_EQ(message->dump().find("Particular"), std::string::npos) << event;
    }
  }
}

// What creation and updates accept, and what they refuse with 422.
TEST_F(CardsTest, CreateAndUpdateReadEveryFormAndRefuseBadValues) {
  // Two public environments; the second supplies a section that belongs elsewhere, which both
  // creation and update must refuse.
  const json environment = make_environment("public");
  const json section = add_section(environment, "A fazer");
  const json other_environment = make_environment("public", "Outro");
  const json foreign_section = add_section(other_environment, "Lá");

  // Creation: top first, else last; date_conclusion ignored; due date in canonical forms.
  const json first = create_card(Person::edit, environment, section,
                                 {{"title", "Primeira"},
                                  {"due_date", "05/03/2024"},
                                  {"date_conclusion", "2024-03-05 00:00:00"}});
  // The day-first "05/03/2024" is stored as "2024-03-05 00:00:00", and "date" holds its date part.
  // The date_conclusion sent at creation is dropped and reads back null.
  EXPECT_EQ(first["due_date"], "2024-03-05 00:00:00");
  EXPECT_EQ(first["date"], "2024-03-05");
  EXPECT_TRUE(first["date_conclusion"].is_null());
  // user_id is the person who posted, here "edit".
  EXPECT_EQ(first["user_id"], as(Person::edit).id);
  create_card(Person::edit, environment, section, {{"title", "Última"}});
  // Created after "Primeira" and "Última" but with top set, so the section page in the reply lists
  // Topo, Primeira, Última, with a total of 3; without top the new item would go last.
  auto topped = create(Person::edit, environment, section, {{"title", "Topo"}, {"top", true}});
  ASSERT_EQ(topped.status, 201);
  std::vector<std::string> order;
  const json answer = topped.json();
  for (const auto& placement : answer["pipeline_data"]["card_pivot"]["data"])
    order.push_back(placement["card"]["title"]);
  EXPECT_EQ(order, (std::vector<std::string>{"Topo", "Primeira", "Última"}));
  EXPECT_EQ(answer["pipeline_data"]["card_pivot"]["total"], 3);

  struct CreateCase {
    std::string name;
    json body;
    std::string field;  // the field the 422 names
  };
  const std::vector<CreateCase> refused_creations = {
      {"section of another environment", {{"pipeline_id", foreign_section["id"]}}, "pipeline_id"},
      {"impossible due date", {{"due_date", "31/02/2024"}}, "due_date"},
      {"unknown priority", {{"priority", "altíssima"}}, "priority"},
      {"assignee of another company",
       {{"responsables", {as(Person::outsider).id}}},
       "responsables"},
      {"assignees not a list", {{"responsables", "1,2"}}, "responsables"},
  };
  for (const auto& c : refused_creations) {
    SCOPED_TRACE(c.name);
    auto refused = create(Person::edit, environment, section, c.body);
    // create overwrites pipeline_id with the test's own section, so the foreign-section case is
    // rebuilt and posted by hand to keep the foreign pipeline_id.
    if (c.body.contains("pipeline_id")) {
      json body = c.body;
      body["environment_id"] = environment["id"];
      body["title"] = "x";
      refused = call(Person::edit, "POST", "/card", body);
    }
    ASSERT_EQ(refused.status, 422) << refused.body;
    // Besides the status, the field must be named under "errors", so a 422 raised for some other
    // reason does not pass.
    EXPECT_TRUE(refused.json()["errors"].contains(c.field)) << refused.body;
  }

  struct UpdateCase {
    std::string name;
    json body;
    long status;
    std::string field;  // the field read back
    json expected;
  };
  const std::string path = "/card/" + id_of(first);
  const std::vector<UpdateCase> updates = {
      {"title", {{"title", "Renomeada"}}, 200, "title", "Renomeada"},
      {"only the keys sent change", {{"email", "Ana@Example.com"}}, 200, "title", "Renomeada"},
      {"e-mail lower-cased", {{"phone", "5511999990000"}}, 200, "email", "ana@example.com"},
      {"priority without case or accent", {{"priority", "MEDIA"}}, 200, "priority", "Média"},
      {"priority in English", {{"priority", "high"}}, 200, "priority", "Alta"},
      {"unknown priority", {{"priority", "quase"}}, 422, "priority", "Alta"},
      {"priority cleared", {{"priority", nullptr}}, 200, "priority", nullptr},
      {"due date day first", {{"due_date", "13/01/2025"}}, 200, "due_date", "2025-01-13 00:00:00"},
      {"the day follows the due date", {{"title", "Renomeada"}}, 200, "date", "2025-01-13"},
      {"due date with time",
       {{"due_date", "01-02-2025 10:30"}},
       200,
       "due_date",
       "2025-02-01 10:30:00"},
      {"ISO due date",
       {{"due_date", "2025-02-03T08:00:00.000Z"}},
       200,
       "due_date",
       "2025-02-03 08:00:00"},
      {"impossible due date", {{"due_date", "30/02/2025"}}, 422, "due_date", "2025-02-03 08:00:00"},
      {"trailing text", {{"due_date", "03/02/2025 lixo"}}, 422, "due_date", "2025-02-03 08:00:00"},
      {"due date cleared", {{"due_date", nullptr}}, 200, "date", nullptr},
      {"completed",
       {{"date_conclusion", "2025-02-03 09:00:00"}},
       200,
       "date_conclusion",
       "2025-02-03 09:00:00"},
      {"reopened", {{"date_conclusion", nullptr}}, 200, "date_conclusion", nullptr},
      {"section of another environment",
       {{"pipeline_id", foreign_section["id"]}},
       422,
       "pipeline_id",
       section["id"]},
      {"itself as parent", {{"parent_card_id", first["id"]}}, 422, "parent_card_id", nullptr},
      {"a title too long", {{"title", std::string(300, 'a')}}, 422, "title", "Renomeada"},
  };
  for (const auto& c : updates) {
    SCOPED_TRACE(c.name);
    auto updated = call(Person::edit, "PUT", path, c.body);
    EXPECT_EQ(updated.status, c.status) << updated.body;
    auto read = call(Person::edit, "GET", path);
    ASSERT_EQ(read.status, 200);
    // The read is made even after a refused update, so the expected value is the one stored before
    // that request.
    EXPECT_EQ(read.json()["card"][c.field], c.expected);
  }

  // Parents: a cycle is refused, a hidden parent is refused as unknown.
  const json child = create_card(Person::edit, environment, section,
                                 {{"title", "Filha"}, {"parent_card_id", first["id"]}});
  // The new child comes back with its parent embedded, showing the title renamed by the updates
  // above.
  EXPECT_EQ(child["parent"]["title"], "Renomeada");
  // Making "first" a child of its own child would form a cycle and is refused with 422.
  EXPECT_EQ(call(Person::edit, "PUT", path, {{"parent_card_id", child["id"]}}).status, 422);
  // An item in the other environment, made by the owner; moving the child under it answers 200,
  // which leaves "first" with no subtasks for the check further down.
  const json other_card = create_card(Person::owner, other_environment, foreign_section);
  EXPECT_EQ(
      call(Person::edit, "PUT", "/card/" + id_of(child), {{"parent_card_id", other_card["id"]}})
          .status,
      200);

  // Content: a JSON array of at most 1 MiB.
  struct ContentCase {
    std::string name;
    json content;
    long status;
  };
  // The same block is sent as a string and as parsed JSON, and both are accepted. The refused
  // cases after them leave it stored, so the read-back below equals block. The oversized case
  // holds one string of 1024*1024 characters, which pushes the array past 1 MiB once brackets and
  // quotes are added.
  const std::string block = R"([{"type":"paragraph","children":[{"text":"oi"}]}])";
  const std::vector<ContentCase> contents = {
      {"array as text", block, 200},
      {"array as JSON", json::parse(block), 200},
      {"not an array", R"({"type":"paragraph"})", 422},
      {"not JSON", "texto solto", 422},
      {"over 1 MiB", "[\"" + std::string(1024 * 1024, 'a') + "\"]", 422},
  };
  for (const auto& c : contents) {
    SCOPED_TRACE(c.name);
    auto written = call(Person::edit, "PUT", "/card/content",
                        {{"card_id", first["id"]}, {"content", c.content}});
    // Only the first 200 characters are printed, since the reply to the oversized body may be
    // long.
    EXPECT_EQ(written.status, c.status) << written.body.substr(0, 200);
  }
  auto read = call(Person::edit, "GET", "/card/get-with-relatition/" + id_of(first));
  ASSERT_EQ(read.status, 200);
  // Content comes back as a string holding JSON, so it is parsed before it is compared with block.
  EXPECT_EQ(json::parse(read.json()["card"]["content"].get<std::string>()), json::parse(block));
  EXPECT_EQ(read.json()["card"]["subtasks_count"], 0) << "the child moved under another parent";

  // Deleting always trashes, with the subtree.
  const json grandchild = create_card(Person::edit, environment, section,
                                      {{"title", "Neta"}, {"parent_card_id", child["id"]}});
  // destroy=true is sent, yet the rows stay in the table with deleted_at set: the child and its
  // grandchild are trashed together and both then read as 404.
  ASSERT_EQ(call(Person::edit, "DELETE", "/card/" + id_of(child) + "?destroy=true").status, 200);
  EXPECT_EQ(call(Person::edit, "GET", "/card/" + id_of(grandchild)).status, 404);
  // sql_value answers text, hence the string "2" for the count of trashed rows among the two ids.
  EXPECT_EQ(sql_value(service_.data_dir(),
                      "SELECT COUNT(*) FROM cards WHERE deleted_at IS NOT NULL AND id IN (" +
                          id_of(child) + ", " + id_of(grandchild) + ")"),
            "2");
}

// Who may call each item route, on an item in an environment of each visibility.
TEST_F(CardsTest, AccessToItemRoutes) {
  // Makes a fresh section and item as the owner in the given environment. Each operation calls it,
  // so every request acts on its own new records and no row depends on another.
  const auto item_in = [](WorkFixture& fixture, const json& environment) {
    auto section = fixture
                       .call(Person::owner, "POST", "/pipeline",
                             {{"name", "S"},
                              {"enterprise_id", environment["enterprise_id"]},
                              {"environment_id", environment["id"]},
                              {"color", ""},
                              {"hide", 0},
                              {"photo", ""}})
                       .json()["pipeline"];
    auto card = fixture
                    .call(Person::owner, "POST", "/card",
                          {{"title", "Item"},
                           {"environment_id", environment["id"]},
                           {"pipeline_id", section["id"]}})
                    .json()["card"];
    return std::pair{section, card};
  };
  // Keys match the operation names in the table below. Each lambda sets up its own target and then
  // makes one request as the given person. Each row names an operation, a visibility and seven
  // statuses in the column order of the comment over the table. A member without a role may read
  // and create in a public environment but not in a private one, and the outsider's 404 holds in
  // every row.
  const std::map<std::string, Operation> operations = {
      {"read",
       [&](WorkFixture& f, Person p, const json& e) {
         return f.call(p, "GET", "/card/" + id_of(item_in(f, e).second));
       }},
      {"page",
       [&](WorkFixture& f, Person p, const json& e) {
         return f.call(p, "GET", "/pipeline/cards/" + id_of(item_in(f, e).first));
       }},
      {"create",
       [&](WorkFixture& f, Person p, const json& e) {
         // Only the section is used here; the item that item_in also makes is left alone.
         auto section = item_in(f, e).first;
         return f.call(
             p, "POST", "/card",
             {{"title", "Nova"}, {"environment_id", e["id"]}, {"pipeline_id", section["id"]}});
       }},
      {"update",
       [&](WorkFixture& f, Person p, const json& e) {
         return f.call(p, "PUT", "/card/" + id_of(item_in(f, e).second), {{"title", "Outro"}});
       }},
      {"visibility",
       [&](WorkFixture& f, Person p, const json& e) {
         return f.call(p, "PUT", "/card/" + id_of(item_in(f, e).second) + "/visibility",
                       {{"restricted", false}});
       }},
      {"delete",
       [&](WorkFixture& f, Person p, const json& e) {
         return f.call(p, "DELETE", "/card/" + id_of(item_in(f, e).second));
       }},
  };
  //                owner complete edit comment view member outsider
  expect_access(
      {
          {"read", "private", {200, 200, 200, 200, 200, 403, 404}},
          {"read", "public", {200, 200, 200, 200, 200, 200, 404}},
          {"page", "private", {200, 200, 200, 200, 200, 403, 404}},
          {"create", "private", {201, 201, 201, 403, 403, 403, 404}},
          {"create", "public", {201, 201, 201, 403, 403, 201, 404}},
          {"update", "private", {200, 200, 200, 403, 403, 403, 404}},
          {"visibility", "private", {200, 200, 403, 403, 403, 403, 404}},
          {"delete", "private", {200, 200, 200, 403, 403, 403, 404}},
      },
      operations);
}

// Bodies from outside that try to reach past their rights or break the store.
TEST_F(CardsTest, HostileBodiesAreRefused) {
  // The owner sends every body below, so each refusal comes from the body's content, not from the
  // sender's rights.
  const json environment = make_environment("private");
  const json section = add_section(environment, "S");
  const json card = create_card(Person::owner, environment, section, {{"title", "Alvo"}});
  const json foreign = make_environment("private", "Outro");
  // A label in another environment of the same company, used to check that labels cannot be
  // attached across environments.
  const json foreign_label =
      call(Person::owner, "POST", "/label-card", {{"name", "L"}, {"environment_id", foreign["id"]}})
          .json()["tag"];
  struct Case {
    std::string name;
    std::string method;
    std::string path;
    json body;
    long status;
  };
  // Status per body: wrong references inside the company answer 422, references into another
  // company answer 404, and the SQL-looking title is accepted as plain text.
  const std::vector<Case> cases = {
      {"search with LIKE wildcards matches them literally", "GET",
       "/card/all-card/" + std::to_string(company_id()) + "?search=%25", nullptr, 200},
      {"another company's picker", "GET", "/card/all-card/" + std::to_string(other_company_id()),
       nullptr, 404},
      {"a label of another environment",
       "POST",
       "/card",
       {{"title", "x"},
        {"environment_id", environment["id"]},
        {"pipeline_id", section["id"]},
        {"label_card_ids", {foreign_label["id"]}}},
       422},
      {"a private item assigned outside the company",
       "POST",
       "/card/create-private-card",
       {{"title", "x"}, {"enterprise_id", company_id()}, {"user_id", as(Person::outsider).id}},
       422},
      {"a private item in another company",
       "POST",
       "/card/create-private-card",
       {{"title", "x"}, {"enterprise_id", other_company_id()}},
       404},
      {"a listed id without a role there",
       "PUT",
       "/card/" + id_of(card) + "/visibility",
       {{"allowed_user_ids", {as(Person::company_member).id}}},
       422},
      {"a body that is not an object", "PUT", "/card/" + id_of(card), json::array({1, 2}), 200},
      {"an id that is not a number", "PUT", "/card/abc", {{"title", "x"}}, 404},
      {"SQL in the title is only text",
       "PUT",
       "/card/" + id_of(card),
       {{"title", "x'); DROP TABLE cards; --"}},
       200},
      {"control characters in the title",
       "PUT",
       "/card/" + id_of(card),
       {{"title", std::string("a\x01b")}},
       422},
      {"per_page past the bound", "GET", "/pipeline/cards/" + id_of(section) + "?per_page=1000",
       nullptr, 422},
  };
  // The cases run in order on the same item, so later ones see the title set by earlier ones.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = call(Person::owner, c.method, c.path, c.body);
    EXPECT_EQ(result.status, c.status) << result.body;
  }
  // %25 is the URL encoding of "%". Matched literally, it finds no title here, since none of them
  // holds a percent sign.
  auto found =
      call(Person::owner, "GET", "/card/all-card/" + std::to_string(company_id()) + "?search=%25");
  EXPECT_TRUE(found.json()["card"]["data"].empty()) << "% matched every title";
  // The stored title is the one written by the SQL case; the control-character case after it was
  // refused and left it unchanged, and the cards table still answers the read.
  EXPECT_EQ(call(Person::owner, "GET", "/card/" + id_of(card)).json()["card"]["title"],
            "x'); DROP TABLE cards; --");
}

}  // namespace
}  // namespace tovu::testing
