/*
 * Tests the field endpoints end to end through FieldFixture's helpers. The tests cover who may
 * change field definitions and who may change values, how type names and option colours are
 * normalised, how values are checked per type, and that one value row is kept per item and field,
 * with history. They also cover type changes, subtask columns, the hidden-empty toggle, relation
 * pickers, malformed bodies and realtime broadcasts. Each test builds its own environments, items
 * and fields, then checks HTTP statuses and JSON bodies; a few checks read the service's data
 * directory with SQL. Most tests are driven by tables of Case rows, so a new case is usually one
 * more row.
 */
#include <gtest/gtest.h>

#include <thread>

#include "field_fixture.hpp"
#include "realtime_client.hpp"

namespace tovu::testing {
namespace {

using nlohmann::json;

// Empty subclass that gives this file's tests their own suite name while reusing FieldFixture's
// helpers.
class FieldsTest : public FieldFixture {};

TEST_F(FieldsTest, StructureNeedsCompleteAccessAndValuesNeedEdit) {
  // Captures the fixture so operation lambdas can make a fresh field in the environment they are
  // handed; extra is passed on to add_field, for example to ask for a select field.
  const auto with_field = [this](const json& environment, const json& extra = json::object()) {
    return add_field(environment, extra);
  };
  // Each operation sends one request as the given person against one environment, and
  // expect_access below runs them by name. Operations that need a field or an item build it inside
  // the lambda, so every run starts from its own objects. In the table, read definitions, create
  // field and write value are listed for both visibilities. Only read definitions and write value
  // differ between them, and only in the company member column. The other company column is 404 in
  // every row, never 403.
  const std::map<std::string, Operation> operations = {
      {"read definitions",
       [](WorkFixture& fixture, Person person, const json& environment) {
         return fixture.call(person, "GET", "/inputs/" + id_text(environment));
       }},
      {"create field",
       [this](WorkFixture&, Person person, const json& environment) {
         // Uses the fixture's create_field through this rather than the fixture argument; a number
         // field is the body being authorised.
         return create_field(person, environment, {{"name", "Orçamento"}, {"type", "number"}});
       }},
      {"add option",
       [&](WorkFixture& fixture, Person person, const json& environment) {
         // Options belong to select fields, so the option is attached to a fresh select field.
         const json field = with_field(environment, {{"type", "select"}});
         return fixture.call(
             person, "POST", "/option-select",
             {{"content", "Alta"}, {"input_card_id", field["id"]}, {"color", "#f00"}});
       }},
      {"hide field",
       [&](WorkFixture& fixture, Person person, const json& environment) {
         const json field = with_field(environment);
         // hide 1 with view_option BOTH is a body the endpoint accepts, so any refusal here comes
         // from the role.
         return fixture.call(person, "POST", "/inputs/hidden-input/" + id_text(field),
                             {{"hide", 1}, {"view_option", "BOTH"}});
       }},
      {"subtask column",
       [&](WorkFixture& fixture, Person person, const json& environment) {
         const json field = with_field(environment);
         return fixture.call(
             person, "POST", "/show-input-task",
             {{"environment_id", environment["id"]}, {"input_card_id", field["id"]}});
       }},
      {"hide empty fields",
       [](WorkFixture& fixture, Person person, const json& environment) {
         return fixture.call(person, "POST", "/hiddeninputnull",
                             {{"environment_id", environment["id"]}});
       }},
      {"write value",
       [&](WorkFixture&, Person person, const json& environment) {
         const json field = with_field(environment);
         // A value needs an item, so a new item is added in the same environment on every call.
         return write_value(person, add_card(environment, "Item"), field, {{"content", "oi"}});
       }},
      {"read values",
       [this](WorkFixture& fixture, Person person, const json& environment) {
         return fixture.call(person, "GET",
                             "/inputs/find-by-card-id/" + id_text(add_card(environment, "Item")));
       }},
      {"relation candidates",
       [](WorkFixture& fixture, Person person, const json& environment) {
         // The candidate list is asked for by environment id in the query string, not in the path.
         return fixture.call(person, "GET",
                             "/relation-input/cards?environment_id=" + id_text(environment));
       }},
  };
  // owner, complete_access, edit, comment, view, company member, other company
  expect_access(
      {
          {"read definitions", "public", {200, 200, 200, 200, 200, 200, 404}},
          {"read definitions", "private", {200, 200, 200, 200, 200, 403, 404}},
          {"create field", "public", {201, 201, 403, 403, 403, 403, 404}},
          {"create field", "private", {201, 201, 403, 403, 403, 403, 404}},
          {"add option", "private", {201, 201, 403, 403, 403, 403, 404}},
          {"hide field", "private", {200, 200, 403, 403, 403, 403, 404}},
          {"subtask column", "private", {200, 200, 403, 403, 403, 403, 404}},
          {"hide empty fields", "private", {200, 200, 403, 403, 403, 403, 404}},
          // A public environment gives every member of its company "edit".
          {"write value", "public", {200, 200, 200, 403, 403, 200, 404}},
          {"write value", "private", {200, 200, 200, 403, 403, 403, 404}},
          {"read values", "private", {200, 200, 200, 200, 200, 403, 404}},
          {"relation candidates", "private", {200, 200, 200, 200, 200, 403, 404}},
      },
      operations);
}

TEST_F(FieldsTest, TypeNamesAreMappedAndColoursNormalised) {
  // The second environment belongs to the same company and is the valid target for the relation
  // case.
  const json environment = make_environment("private");
  const json other = make_environment("private", "Outro");
  // An environment of the other company, created by its own member and made public, so only the
  // company boundary can explain the refusal below.
  const auto foreign =
      call(Person::outsider, "POST", "/environment",
           {{"name", "Alheio"}, {"enterprise_id", other_company_id()}, {"permission", "public"}});
  // Asserted because the relation check below reads this environment's id from the answer.
  ASSERT_EQ(foreign.status, 201) << foreign.body;
  struct Case {
    json sent;
    long status;
    std::string stored_type;
  };
  // Spaces and letter case are ignored, so " DateTime " is stored as datetime-local. "site" and
  // "WEBSITE" both become link, and the misspelling "relatition" is taken as relation. A relation
  // needs an existing environment: null or 999999 gives 422. Unknown, empty and non-string types
  // give 422 too.
  const std::vector<Case> cases = {
      {{{"type", " DateTime "}}, 201, "datetime-local"},
      {{{"type", "site"}}, 201, "link"},
      {{{"type", "WEBSITE"}}, 201, "link"},
      {{{"type", "relatition"}, {"relation_environment_id", other["id"]}}, 201, "relation"},
      {{{"type", "relation"}, {"relation_environment_id", nullptr}}, 422, ""},
      {{{"type", "relation"}, {"relation_environment_id", 999999}}, 422, ""},
      {{{"type", "currency"}}, 422, ""},
      {{{"type", ""}}, 422, ""},
      {{{"type", json::array({"text"})}}, 422, ""},
  };
  // Refused although that environment is public: a relation may only point inside the field's own
  // company.
  EXPECT_EQ(create_field(Person::owner, environment,
                         {{"type", "relation"},
                          {"relation_environment_id", foreign.json()["environment"]["id"]}})
                .status,
            422)
      << "an environment of another company";
  for (const auto& test : cases) {
    auto created = create_field(Person::owner, environment, test.sent);
    // The sent body is dumped into the message, because several rows share a status.
    EXPECT_EQ(created.status, test.status) << test.sent.dump() << ": " << created.body;
    // stored_type is only checked on success; refused rows leave it empty.
    if (test.status == 201)
      EXPECT_EQ(created.json()["input"]["type"], test.stored_type) << test.sent.dump();
  }

  struct Colour {
    std::string sent;
    std::string stored;
  };
  // Colours cover a short hex, a name, an invalid hex digit and an upper-case long hex.
  const json select = add_field(environment, {{"type", "select"},
                                              {"options",
                                               {{{"content", "A"}, {"color", "#ABC"}},
                                                {{"content", "B"}, {"color", "red"}},
                                                {{"content", "C"}, {"color", "#12345G"}},
                                                {{"content", "D"}, {"color", "#0A0B0C"}}}}});
  // Short hex is expanded and lowercased (#ABC to #aabbcc) and long hex is lowercased. The name
  // and the invalid hex are stored as an empty colour while their options are still kept.
  const std::vector<std::string> stored = {"#aabbcc", "", "", "#0a0b0c"};
  // Asserted first so the index loop below never reads past the returned options.
  ASSERT_EQ(select["option_selects"].size(), stored.size()) << select.dump();
  for (size_t i = 0; i < stored.size(); ++i)
    EXPECT_EQ(select["option_selects"][i]["color"], stored[i]) << i;
  // An option whose content is only spaces refuses the whole field.
  EXPECT_EQ(
      create_field(Person::owner, environment,
                   {{"type", "select"}, {"options", {{{"content", "  "}, {"color", "#000"}}}}})
          .status,
      422)
      << "a blank option";
  // A view role may read definitions. The select field is the newest field that was accepted,
  // because the blank-option field was refused, so it must list last.
  auto listed = call(Person::view, "GET", "/inputs/" + id_text(environment)).json()["inputs"];
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back()["id"], select["id"]) << "sorted by sort, then id";
  // All four options come back, including the two whose colour was emptied.
  EXPECT_EQ(listed.back()["option_selects"].size(), 4u);
}

TEST_F(FieldsTest, ValuesAreCheckedByType) {
  const json environment = make_environment("private");
  const json elsewhere = make_environment("private", "Clientes");
  const json card = add_card(environment, "Contrato");
  // The second environment supplies relation targets: one visible item and one that is restricted
  // below.
  const json linked = add_card(elsewhere, "Banco Azul");
  const json hidden = add_card(elsewhere, "Sigiloso");
  // Restricted so that the edit person, who writes the values, is expected not to see this item.
  restrict(hidden);
  const json in_home = add_card(environment, "Mesmo ambiente");
  const json select = add_field(
      environment, {{"type", "select"}, {"options", {{{"content", "Alta"}, {"color", "#f00"}}}}});
  // A second select field, so its option id can be offered to the first field and must be refused.
  const json other_select = add_field(
      environment, {{"type", "select"}, {"options", {{{"content", "Outra"}, {"color", "#0f0"}}}}});
  const json relation =
      add_field(environment, {{"type", "relation"}, {"relation_environment_id", elsewhere["id"]}});
  // Both select fields were made with a single option, so index 0 is that option.
  const auto option_of = [](const json& field) { return field["option_selects"][0]["id"]; };

  struct Case {
    std::string name;
    json field;
    json body;
    long status;
    std::string stored;  // the value's content, or the field a 422 names
  };
  // The rows show that a comma decimal ("12,5") and a minus sign are kept as sent, while an
  // exponent is refused. "null" clears a value, and empty text is stored as "null". An ISO date is
  // rewritten as day/month/year, and seconds are added to a moment. Impossible dates are refused.
  // Select and relation writes store "null" as content and keep their reference apart. Every row
  // writes to the same item; only the select and relation rows reuse a field.
  const std::vector<Case> cases = {
      {"number", add_field(environment, {{"type", "number"}}), {{"content", "12,5"}}, 200, "12,5"},
      {"negative number",
       add_field(environment, {{"type", "number"}}),
       {{"content", "-3"}},
       200,
       "-3"},
      {"exponent",
       add_field(environment, {{"type", "number"}}),
       {{"content", "1e5"}},
       422,
       "content"},
      {"letters as number",
       add_field(environment, {{"type", "number"}}),
       {{"content", "abc"}},
       422,
       "content"},
      {"number cleared",
       add_field(environment, {{"type", "number"}}),
       {{"content", "null"}},
       200,
       "null"},
      {"day",
       add_field(environment, {{"type", "date"}}),
       {{"content", "05/03/2024"}},
       200,
       "05/03/2024"},
      {"day in ISO form",
       add_field(environment, {{"type", "date"}}),
       {{"content", "2024-03-05"}},
       200,
       "05/03/2024"},
      {"31 February",
       add_field(environment, {{"type", "date"}}),
       {{"content", "31/02/2024"}},
       422,
       "content"},
      {"not a day",
       add_field(environment, {{"type", "date"}}),
       {{"content", "amanhã"}},
       422,
       "content"},
      {"moment",
       add_field(environment, {{"type", "datetime-local"}}),
       {{"content", "05/03/2024 14:30"}},
       200,
       "05/03/2024 14:30:00"},
      {"moment on day 32",
       add_field(environment, {{"type", "datetime-local"}}),
       {{"content", "32/01/2024 10:00:00"}},
       422,
       "content"},
      {"text", add_field(environment, {{"type", "text"}}), {{"content", "Olá"}}, 200, "Olá"},
      {"text cleared",
       add_field(environment, {{"type", "text"}}),
       {{"content", "null"}},
       200,
       "null"},
      {"empty text", add_field(environment, {{"type", "text"}}), {{"content", ""}}, 200, "null"},
      {"own option", select, {{"option_select_id", option_of(select)}}, 200, "null"},
      {"another field's option",
       select,
       {{"option_select_id", option_of(other_select)}},
       422,
       "option_select_id"},
      {"visible linked item",
       relation,
       {{"relation_card_id", linked["id"]}, {"relation_environment_id", elsewhere["id"]}},
       200,
       "null"},
      {"item of another environment",
       relation,
       {{"relation_card_id", in_home["id"]}, {"relation_environment_id", environment["id"]}},
       422,
       "relation_card_id"},
      {"item hidden from the writer",
       relation,
       {{"relation_card_id", hidden["id"]}, {"relation_environment_id", elsewhere["id"]}},
       422,
       "relation_card_id"},
      {"file through add-content",
       add_field(environment, {{"type", "file"}}),
       {{"content", "a.pdf"}},
       422,
       "content"},
      {"content as an object",
       add_field(environment, {{"type", "text"}}),
       {{"content", {{"x", 1}}}},
       422,
       "content"},
      {"content with a NUL",
       add_field(environment, {{"type", "text"}}),
       {{"content", std::string("a\0b", 3)}},
       422,
       "content"},
      {"content too long",
       add_field(environment, {{"type", "text"}}),
       {{"content", std::string(20'000, 'a')}},
       422,
       "content"},
  };
  // The select rows run in table order, so the own-option write lands before the refused
  // foreign-option write on the same field.
  for (const auto& test : cases) {
    auto written = write_value(Person::edit, card, test.field, test.body);
    // ASSERT stops the loop at the first wrong status, since the checks below read the stored
    // value.
    ASSERT_EQ(written.status, test.status) << test.name << ": " << written.body;
    if (test.status == 422) {
      EXPECT_TRUE(written.json()["errors"].contains(test.stored))
          << test.name << ": " << written.body;
      // A refused write must leave either no row or a cleared one; select and relation fields
      // already hold "null" as content after an earlier accepted write.
      EXPECT_TRUE(value_of(card, test.field).is_null() ||
                  value_of(card, test.field)["content"] == "null")
          << test.name << ": a refused value is not stored";
      continue;
    }
    const json value = value_of(card, test.field, Person::edit);
    EXPECT_EQ(value["content"], test.stored) << test.name;
    // The answer's content_input is the stored row, so its id must match the id read back.
    EXPECT_EQ(written.json()["content_input"]["id"], value["id"]) << test.name;
  }
  // Still "Alta" after the refused write of the other field's option, so that refusal did not
  // replace the chosen option.
  const json chosen = value_of(card, select);
  EXPECT_EQ(chosen["option_select"]["content"], "Alta");
  const json link = value_of(card, relation, Person::edit);
  // The relation value exposes the linked item's title to the writer while it is visible to them.
  EXPECT_EQ(link["relation_card"]["title"], "Banco Azul");
  EXPECT_EQ(link["relation_environment_id"], elsewhere["id"]);

  // A field of an environment the item is not in.
  const json stranger = add_field(elsewhere, {{"type", "text"}});
  // The field belongs to the second environment, while the item lives in the first.
  EXPECT_EQ(write_value(Person::edit, card, stranger, {{"content", "x"}}).status, 422);

  // Once the linked item is restricted, people who may not see it see no title.
  restrict(linked);
  // Read as the edit person, who may no longer see the linked item, so relation_card comes back
  // null.
  const json seen = value_of(card, relation, Person::edit);
  EXPECT_TRUE(seen["relation_card"].is_null()) << seen.dump();
  // The owner still sees the same link with its title, so the link itself was kept.
  EXPECT_EQ(value_of(card, relation, Person::owner)["relation_card"]["title"], "Banco Azul");
}

TEST_F(FieldsTest, OneValuePerItemAndFieldWhateverContentIdSays) {
  // A public environment, so the edit person can write here.
  const json environment = make_environment("public");
  const json field = add_field(environment, {{"type", "text"}});
  const json first = add_card(environment, "Primeiro");
  const json second = add_card(environment, "Segundo");
  const auto first_value = write_value(Person::edit, first, field, {{"content", "A"}});
  ASSERT_EQ(first_value.status, 200) << first_value.body;
  const json first_id = first_value.json()["content_input"]["id"];

  // Another item's value id is ignored: the second item gets its own row.
  const auto aimed =
      write_value(Person::edit, second, field, {{"content", "B"}, {"content_id", first_id}});
  ASSERT_EQ(aimed.status, 200) << aimed.body;
  EXPECT_NE(aimed.json()["content_input"]["id"], first_id);
  EXPECT_EQ(value_of(first, field)["content"], "A");
  EXPECT_EQ(value_of(second, field)["content"], "B");

  // First values written at once by several people still make one row.
  const json third = add_card(environment, "Terceiro");
  // Pre-sized so that each thread writes only its own element and no thread resizes the vector.
  std::vector<long> statuses(8);
  {
    // The jthreads join when this block ends, so every status is set before the loop below reads
    // them.
    std::vector<std::jthread> writers;
    for (size_t i = 0; i < statuses.size(); ++i)
      writers.emplace_back([&, i] {
        statuses[i] =
            write_value(Person::edit, third, field, {{"content", "v" + std::to_string(i)}}).status;
      });
  }
  for (long status : statuses)
    EXPECT_EQ(status, 200);
  // All eight first writes must land in one row for the third item and this field, not one row
  // each.
  EXPECT_EQ(query_number(service_.data_dir(),
                         "SELECT COUNT(*) FROM content_inputs WHERE card_id = " + id_text(third) +
                             " AND input_card_id = " + id_text(field)),
            1);

  // Each change is one history entry with the field's name and the texts before and after.
  ASSERT_EQ(write_value(Person::edit, first, field, {{"content", "C"}}).status, 200);
  // The field was added without a name, so the label is the name it got from add_field. Entries
  // are ordered newest first, so the A to C change is the one compared.
  EXPECT_EQ(
      sql_value(service_.data_dir(),
                "SELECT old_value || '>' || new_value || '@' || field_label FROM card_history "
                "WHERE card_id = " +
                    id_text(first) + " AND type = 'field_changed' ORDER BY id DESC"),
      "A>C@Campo");
  EXPECT_EQ(write_value(Person::edit, first, field, {{"content", "C"}}).status, 200);
  // Two entries: the first write of "A" and the change to "C". Writing "C" a second time adds
  // none.
  EXPECT_EQ(query_number(service_.data_dir(), "SELECT COUNT(*) FROM card_history WHERE card_id = " +
                                                  id_text(first) + " AND type = 'field_changed'"),
            2)
      << "writing the same value again changes nothing";

  // Clearing removes the value.
  auto cleared = call(Person::comment, "DELETE", "/inputs/delete-content/" + first_id.dump());
  EXPECT_EQ(cleared.status, 403) << cleared.body;
  cleared = call(Person::edit, "DELETE", "/inputs/delete-content/" + first_id.dump());
  EXPECT_EQ(cleared.status, 200) << cleared.body;
  EXPECT_TRUE(value_of(first, field).is_null());
  // Someone from another company gets 404 for a real value id, the same answer as for a missing
  // one.
  EXPECT_EQ(call(Person::outsider, "DELETE",
                 "/inputs/delete-content/" + id_text(aimed.json()["content_input"]))
                .status,
            404);
}

TEST_F(FieldsTest, TypeChangesKeepValuesOrAreRefusedWithTheirCount) {
  const json environment = make_environment("private");
  const json other = make_environment("private", "Outro");
  const json card = add_card(environment, "Item");
  const json second = add_card(environment, "Outro item");
  struct Case {
    std::string from;
    std::string value;
    json change;
    long status;
    std::string content_after;  // when kept
  };
  // Text, number and link convert freely and keep their content, even "abc" under number. Date to
  // datetime appends 00:00:00. Converting to or from a date kind is refused while values exist,
  // and so is an unknown type.
  const std::vector<Case> cases = {
      {"text", "abc", {{"type", "number"}}, 200, "abc"},
      {"number", "42", {{"type", "site"}}, 200, "42"},
      {"link", "https://a.b", {{"type", "text"}}, 200, "https://a.b"},
      {"date", "05/03/2024", {{"type", "datetime"}}, 200, "05/03/2024 00:00:00"},
      {"text", "abc", {{"type", "date"}}, 422, ""},
      {"date", "05/03/2024", {{"type", "text"}}, 422, ""},
      {"datetime-local", "05/03/2024 10:00", {{"type", "date"}}, 422, ""},
      {"text", "abc", {{"type", "unknown-kind"}}, 422, ""},
  };
  for (const auto& test : cases) {
    // A fresh field per row, named after its starting type, so one row's values never reach the
    // next.
    const json field = add_field(environment, {{"type", test.from}, {"name", test.from}});
    ASSERT_EQ(write_value(Person::owner, card, field, {{"content", test.value}}).status, 200);
    // Two items hold a value, so a refusal that carries a count must report 2.
    ASSERT_EQ(write_value(Person::owner, second, field, {{"content", test.value}}).status, 200);
    auto changed =
        call(Person::complete_access, "PUT", "/environment/input/" + id_text(field), test.change);
    ASSERT_EQ(changed.status, test.status)
        << test.from << " " << test.change.dump() << ": " << changed.body;
    if (test.status == 200) {
      EXPECT_EQ(value_of(card, field)["content"], test.content_after) << test.from;
      EXPECT_EQ(value_of(second, field)["content"], test.content_after) << test.from;
    } else {
      // The datetime-local value was stored with seconds appended, so that row expects the longer
      // form.
      EXPECT_EQ(value_of(card, field)["content"],
                test.value == "05/03/2024 10:00" ? "05/03/2024 10:00:00" : test.value)
          << test.from << ": nothing changed";
      // A refusal either reports how many values block the change or names type as the invalid
      // member; the test accepts either form.
      if (changed.json().contains("count"))
        EXPECT_EQ(changed.json()["count"], 2) << changed.body;
      else
        EXPECT_TRUE(changed.json()["errors"].contains("type")) << changed.body;
    }
  }
  // Type changed on an empty field: allowed. A relation field that links items keeps its
  // environment unless its links are gone.
  const json empty = add_field(environment, {{"type", "text"}});
  // With no values stored, even a text to select change is allowed.
  EXPECT_EQ(call(Person::owner, "PUT", "/environment/input/" + id_text(empty), {{"type", "select"}})
                .status,
            200);
  const json linked = add_card(other, "Alvo");
  const json relation =
      add_field(environment, {{"type", "relation"}, {"relation_environment_id", other["id"]}});
  ASSERT_EQ(write_value(Person::owner, card, relation, {{"relation_card_id", linked["id"]}}).status,
            200);
  // Moving the relation to another environment is refused while one item still links through it,
  // and count reports that single link.
  auto moved = call(Person::owner, "PUT", "/environment/input/" + id_text(relation),
                    {{"relation_environment_id", environment["id"]}});
  EXPECT_EQ(moved.status, 422) << moved.body;
  EXPECT_EQ(moved.json()["count"], 1);
  // An edit role may write values but may not change a definition, not even its name.
  EXPECT_EQ(
      call(Person::edit, "PUT", "/environment/input/" + id_text(relation), {{"name", "X"}}).status,
      403);
}

TEST_F(FieldsTest, SubtaskColumnsAndHiddenEmptyFieldsKeepTheirShapes) {
  const json environment = make_environment("private");
  const json text = add_field(environment, {{"type", "text"}, {"name", "Resumo"}});
  const json file = add_field(environment, {{"type", "file"}, {"name", "Anexo"}});
  const std::string query = "?environment_id=" + id_text(environment);
  // Before any column is chosen, the list is an empty array rather than null, and a view role may
  // read it.
  EXPECT_EQ(call(Person::view, "GET", "/show-input-task" + query).json()["showInputSubtask"],
            json::array());
  auto shown = call(Person::owner, "POST", "/show-input-task",
                    {{"environment_id", environment["id"]}, {"input_card_id", text["id"]}});
  ASSERT_EQ(shown.status, 200) << shown.body;
  const json columns =
      call(Person::view, "GET", "/show-input-task" + query).json()["showInputSubtask"];
  // Exactly one column, and it carries the field's own record under input_card with its name.
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0]["input_card_id"], text["id"]);
  EXPECT_EQ(columns[0]["input_card"]["name"], "Resumo");
  // A text field may become a column; a file field is refused.
  EXPECT_EQ(call(Person::owner, "POST", "/show-input-task",
                 {{"environment_id", environment["id"]}, {"input_card_id", file["id"]}})
                .status,
            422)
      << "file fields are never columns";
  // Removal takes the environment and the field in the query string, and then the list is empty
  // again.
  ASSERT_EQ(call(Person::owner, "DELETE",
                 "/show-input-task/delete" + query + "&input_card_id=" + id_text(text))
                .status,
            200);
  EXPECT_EQ(call(Person::view, "GET", "/show-input-task" + query).json()["showInputSubtask"],
            json::array());

  const std::string hidden = "/hiddeninputnull" + query;
  // The hidden-empty state reads false before anything is stored.
  EXPECT_EQ(call(Person::view, "GET", hidden).json()["ishidden"], false);
  auto hide =
      call(Person::owner, "POST", "/hiddeninputnull", {{"environment_id", environment["id"]}});
  ASSERT_EQ(hide.status, 200) << hide.body;
  const json state = call(Person::view, "GET", hidden).json();
  EXPECT_EQ(state["ishidden"], true);
  // The stored setting's id sits nested under id.id in the state answer and is used as the path
  // for deletion.
  const std::string id = state["id"]["id"].dump();
  // Only the owner may remove the setting: edit gets 403, and afterwards the state is false again.
  EXPECT_EQ(call(Person::edit, "DELETE", "/hiddeninputnull/" + id).status, 403);
  EXPECT_EQ(call(Person::owner, "DELETE", "/hiddeninputnull/" + id).status, 200);
  EXPECT_EQ(call(Person::view, "GET", hidden).json()["ishidden"], false);

  auto visibility = call(Person::owner, "POST", "/inputs/hidden-input/" + id_text(text),
                         {{"hide", 0}, {"view_option", "ONLY_DETAIL"}});
  ASSERT_EQ(visibility.status, 200) << visibility.body;
  // hide 0 together with a named view_option is accepted, and the answer echoes the option.
  EXPECT_EQ(visibility.json()["input"]["view_option"], "ONLY_DETAIL");
  // EVERYWHERE is not one of the accepted view options.
  EXPECT_EQ(call(Person::owner, "POST", "/inputs/hidden-input/" + id_text(text),
                 {{"hide", 0}, {"view_option", "EVERYWHERE"}})
                .status,
            422);
}

TEST_F(FieldsTest, RelationPickersListOnlyVisibleItemsAndEscapeTheSearch) {
  const json environment = make_environment("private");
  // The titles come in pairs, so a search that treated % or _ as a wildcard would also return
  // "1000 itens" or "axb".
  add_card(environment, "100% pronto");
  add_card(environment, "1000 itens");
  add_card(environment, "a_b");
  add_card(environment, "axb");
  // Restricted, so only the owner among the people searching should find it.
  restrict(add_card(environment, "100% secreto"));
  struct Case {
    Person person;
    std::string search;
    std::vector<std::string> titles;
  };
  // An empty search lists every item the edit person may see: four, without the restricted one.
  const std::vector<Case> cases = {
      {Person::edit, "100%", {"100% pronto"}},
      {Person::owner, "100%", {"100% pronto", "100% secreto"}},
      {Person::edit, "a_b", {"a_b"}},
      {Person::edit, "", {"1000 itens", "100% pronto", "a_b", "axb"}},
  };
  for (const auto& test : cases) {
    // "%" must be percent-encoded as %25 to reach the server literally; the other terms are plain
    // URL characters.
    auto found =
        call(test.person, "GET",
             "/relation-input/cards?environment_id=" + id_text(environment) + "&searchTerm=" +
                 (test.search == "100%" ? std::string("100%25") : test.search) + "&page=1");
    ASSERT_EQ(found.status, 200) << found.body;
    std::vector<std::string> titles;
    const json found_body = found.json();
    for (const auto& item : found_body["data"]) {
      titles.push_back(item["title"]);
      EXPECT_TRUE(item.contains("uuid"));
    }
    // Both lists are sorted, because only the set of titles is checked, not their order.
    std::sort(titles.begin(), titles.end());
    auto expected = test.titles;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(titles, expected) << person_name(test.person) << " searching " << test.search;

    // The card-light listing must honour the same search and visibility. Its titles are gathered
    // from every pipeline's paginated data.
    auto light = call(test.person, "GET",
                      "/pipeline/card-light/" + id_text(environment) + "?searchTerm=" +
                          (test.search == "100%" ? std::string("100%25") : test.search));
    ASSERT_EQ(light.status, 200) << light.body;
    std::vector<std::string> light_titles;
    const json light_body = light.json();
    for (const auto& section : light_body["environment"]["pipelines"])
      for (const auto& item : section["cards_paginated"]["data"])
        light_titles.push_back(item["title"]);
    std::sort(light_titles.begin(), light_titles.end());
    EXPECT_EQ(light_titles, expected) << "card-light, " << person_name(test.person);
  }
}

TEST_F(FieldsTest, HostileBodiesAreRefusedAndStoredTextStaysText) {
  const json environment = make_environment("private");
  const json select =
      add_field(environment, {{"type", "select"}, {"options", {{{"content", "A"}}}}});
  struct Case {
    std::string name;
    std::string method;
    std::string path;
    json body;
    long status;
  };
  // Every row is a wrong JSON type or a size or character limit: a NUL in a name, options as a
  // string, an id as text, a 100000-character option, an array flag and a fractional item id.
  const std::vector<Case> cases = {
      {"field name with a NUL",
       "POST",
       "/environment/input",
       {{"name", std::string("a\0b", 3)}, {"type", "text"}, {"environment_id", environment["id"]}},
       422},
      {"options as text",
       "POST",
       "/environment/input",
       {{"name", "S"},
        {"type", "select"},
        {"options", "A,B"},
        {"environment_id", environment["id"]}},
       422},
      {"environment id as text",
       "POST",
       "/environment/input",
       {{"name", "S"}, {"type", "text"}, {"environment_id", "1 OR 1=1"}},
       422},
      {"a huge option",
       "POST",
       "/option-select",
       {{"content", std::string(100'000, 'x')}, {"input_card_id", select["id"]}},
       422},
      {"visibility as an array",
       "POST",
       "/inputs/hidden-input/" + id_text(select),
       {{"hide", json::array({1})}},
       422},
      {"item id as a float",
       "PUT",
       "/inputs/add-content",
       {{"card_id", 1.5}, {"input_card_id", select["id"]}},
       422},
  };
  for (const auto& test : cases) {
    // Sent as the owner, so each 422 comes from the body and not from a permission check.
    auto answer = call(Person::owner, test.method, test.path, test.body);
    EXPECT_EQ(answer.status, test.status) << test.name << ": " << answer.body;
  }
  // SQL-looking text is a name like any other.
  const json named = add_field(environment, {{"name", "x'); DROP TABLE input_cards; --"}});
  // The name comes back exactly as sent.
  EXPECT_EQ(named["name"], "x'); DROP TABLE input_cards; --");
  // Two fields, the select one and the named one, so no hostile row created a field and the table
  // still answers.
  EXPECT_EQ(call(Person::owner, "GET", "/inputs/" + id_text(environment)).json()["inputs"].size(),
            2u);
}

// Definitions and values changed by one person reach the others on the environment's channel,
// never the requester's own socket.
TEST_F(FieldsTest, ChangesReachTheEnvironmentChannel) {
  const json environment = make_environment("private");
  const json card = add_card(environment, "Contrato");
  // The private channel name is built from the company id and the environment id.
  const std::string channel =
      "private-enterprise." + std::to_string(company_id()) + ".environment." + id_text(environment);
  // The secret comes from the service's data directory and lets both clients sign their
  // subscription to the private channel.
  const std::string secret = realtime_secret(service_.data_dir());
  RealtimeClient member(service_.base_url());
  RealtimeClient requester(service_.base_url());
  member.subscribe(channel, secret);
  requester.subscribe(channel, secret);
  // Every request is sent as the owner with the requester socket's id in X-Socket-ID, which marks
  // that socket as the one to leave out of broadcasts.
  const auto from_requester = [&](const std::string& method, const std::string& path,
                                  const json& body) {
    auto result = api_.call(method, path, body, as(Person::owner).token,
                            {"X-Socket-ID: " + requester.socket_id()});
    // Any status below 300 counts as success, since the calls answer 200 or 201.
    EXPECT_LT(result.status, 300) << path << ": " << result.body;
    return result.json();
  };

  const json field = from_requester(
      "POST", "/environment/input",
      {{"name", "Valor"}, {"type", "number"}, {"environment_id", environment["id"]}})["input"];
  // Waits up to twenty seconds for the named event on this channel.
  auto created = member.next("input-card.created", std::chrono::seconds(20), channel);
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ((*created)["data"]["input_card"]["name"], "Valor");
  EXPECT_EQ((*created)["data"]["environment_id"], environment["id"]);

  from_requester("PUT", "/environment/input/" + id_text(field), {{"name", "Preço"}});
  auto renamed = member.next("input-card.updated", std::chrono::seconds(20), channel);
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ((*renamed)["data"]["input_card"]["name"], "Preço");

  // The value write is made after the rename, so the history entry carries the new field name.
  from_requester("PUT", "/inputs/add-content",
                 {{"card_id", card["id"]}, {"input_card_id", field["id"]}, {"content", "10"}});
  auto updated = member.next("card.updated", std::chrono::seconds(20), channel);
  ASSERT_TRUE(updated.has_value());
  EXPECT_EQ((*updated)["data"]["card"]["id"], card["id"]);
  auto entry = member.next("card.history_appended", std::chrono::seconds(20), channel);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ((*entry)["data"]["entry"]["field_label"], "Preço");
  EXPECT_EQ((*entry)["data"]["entry"]["new_value"], "10");

  from_requester("DELETE", "/environment/input/" + id_text(field), nullptr);
  auto deleted = member.next("input-card.deleted", std::chrono::seconds(20), channel);
  ASSERT_TRUE(deleted.has_value());
  EXPECT_EQ((*deleted)["data"]["input_card"]["id"], field["id"]);
  // Checked last, after the member has received all five events, with no wait: the requester's
  // socket must have none of them.
  for (const char* event : {"input-card.created", "input-card.updated", "card.updated",
                            "card.history_appended", "input-card.deleted"})
    EXPECT_FALSE(requester.next(event, std::chrono::milliseconds(0), channel)) << event;
}

}  // namespace
}  // namespace tovu::testing
