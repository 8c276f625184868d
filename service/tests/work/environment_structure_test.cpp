/*
 * Tests the parts of an environment that shape its boards, over HTTP. These are its sections
 * (pipelines) with their order and fields, its item labels, the visibility of its native fields,
 * and the events these changes send on the environment's realtime channel.
 * EnvironmentStructureTest wraps the routes in helpers that act as the owner, expect success and
 * return the parsed records. section_names also checks, on every call, that the sort values run 0,
 * 1, 2… in listing order. Each test makes its own environments, runs a table of requests and reads
 * the state back to show that refused requests changed nothing.
 */
#include <gtest/gtest.h>

#include "realtime_client.hpp"
#include "work_fixture.hpp"

namespace tovu::testing {
namespace {

using nlohmann::json;

// Turns a record's integer id into the text used in route paths; a non-numeric id throws and fails
// the test.
std::string id_of(const json& record) {
  return std::to_string(record["id"].get<int64_t>());
}

// Sections, labels and field visibility: the parts of an environment that shape its boards.
class EnvironmentStructureTest : public WorkFixture {
 protected:
  // hide is 0 or 1 in the tests below; the ordering test adds "H" with 1 so that the board treats
  // it as hidden.
  json add_section(const json& environment, const std::string& name, int hide = 0) {
    auto created = call(Person::owner, "POST", "/pipeline",
                        {{"name", name},
                         {"enterprise_id", environment["enterprise_id"]},
                         {"environment_id", environment["id"]},
                         {"color", "#3b82f6"},
                         {"hide", hide},
                         {"photo", ""}});
    EXPECT_EQ(created.status, 201) << created.body;
    return created.json()["pipeline"];
  }
  // The owner's list of every section, hidden ones included, in board order.
  json sections(const json& environment) {
    auto listed = call(Person::owner, "GET", "/pipeline/" + id_of(environment));
    EXPECT_EQ(listed.status, 200) << listed.body;
    return listed.json()["pipelines"];
  }
  // Section names in board order, and whether their sorts run 0..n-1 in that order.
  std::vector<std::string> section_names(const json& environment, bool shown_only = false) {
    std::vector<std::string> names;
    // Sorts must start at 0 and rise by one per section in listing order, so a move that leaves a
    // gap or a duplicate fails here even when the names are right.
    int64_t expected_sort = 0;
    for (const auto& section : sections(environment)) {
      EXPECT_EQ(section["sort"], expected_sort++) << section.dump();
      // shown_only drops sections with hide 1 from the names but still checks their sorts, since
      // hidden sections keep their place in the order.
      if (!shown_only || section["hide"] == 0)
        names.push_back(section["name"]);
    }
    return names;
  }
  // Labels are posted with sort 1; the label test still expects them back in creation order.
  json add_label(const json& environment, const std::string& name) {
    auto created = call(
        Person::owner, "POST", "/label-card",
        {{"name", name}, {"color", "#d32f2f"}, {"environment_id", environment["id"]}, {"sort", 1}});
    EXPECT_EQ(created.status, 201) << created.body;
    return created.json()["tag"];
  }
  // Takes the route, so the same name list can be read from both label routes.
  std::vector<std::string> label_names(const std::string& path) {
    auto listed = call(Person::owner, "GET", path);
    EXPECT_EQ(listed.status, 200) << listed.body;
    const json body = listed.json();
    std::vector<std::string> names;
    for (const auto& label : body["tags"])
      names.push_back(label["name"]);
    return names;
  }
  // The view option the environment record shows for a native field.
  std::string view_option(const json& environment, const std::string& key) {
    // Reads the environment by uuid. When no native field has the key, "missing" comes back, which
    // no case expects, so an unknown key fails the comparison.
    auto read = call(Person::owner, "GET",
                     "/environment/" + environment["uuid"].get<std::string>() + "/uuid?_t=1");
    EXPECT_EQ(read.status, 200) << read.body;
    const json body = read.json();
    for (const auto& field : body["environment"]["fields"]["native_fields"]) {
      if (field["key"] == key)
        return field["view_option"];
    }
    return "missing";
  }
  // Always sent as the owner, so a refusal in the visibility test comes from the body alone.
  HttpResult set_visibility(const json& environment, const json& body) {
    return call(Person::owner, "PUT", "/environment/" + id_of(environment) + "/field-visibility",
                body);
  }
};

TEST_F(EnvironmentStructureTest, ReadsNeedViewAndChangesNeedCompleteAccess) {
  // Each operation runs once per person and visibility. Reads follow the environment's visibility,
  // so a member without a role reads only public ones, while every structural change needs the
  // owner or complete_access even in a public environment. Each row gives seven statuses in the
  // order of the comment over the table.
  const std::map<std::string, Operation> operations = {
      {"read sections",
       [](WorkFixture& fixture, Person person, const json& environment) {
         return fixture.call(person, "GET", "/pipeline/" + id_of(environment));
       }},
      {"create section",
       [](WorkFixture& fixture, Person person, const json& environment) {
         return fixture.call(person, "POST", "/pipeline",
                             {{"name", "Nova"},
                              {"environment_id", environment["id"]},
                              {"color", "#abc"},
                              {"hide", 0}});
       }},
      {"move section",
       [this](WorkFixture& fixture, Person person, const json& environment) {
         // The two sections are added as the owner before the request, so there is a "B" to move
         // to sort 0 whoever the person is.
         add_section(environment, "A");
         const json moved = add_section(environment, "B");
         return fixture.call(person, "POST", "/pipeline/order/" + id_of(moved),
                             {{"sort", 0}, {"environment_id", environment["id"]}});
       }},
      {"read labels",
       [](WorkFixture& fixture, Person person, const json& environment) {
         return fixture.call(person, "GET", "/labels-card/" + id_of(environment));
       }},
      {"create label",
       [](WorkFixture& fixture, Person person, const json& environment) {
         return fixture.call(
             person, "POST", "/label-card",
             {{"name", "Urgente"}, {"color", "#d32f2f"}, {"environment_id", environment["id"]}});
       }},
      {"field visibility",
       [](WorkFixture& fixture, Person person, const json& environment) {
         return fixture.call(person, "PUT",
                             "/environment/" + id_of(environment) + "/field-visibility",
                             {{"field", "priority"}, {"view_option", "CARD"}});
       }},
  };
  // owner, complete_access, edit, comment, view, company member, other company
  expect_access(
      {
          {"read sections", "public", {200, 200, 200, 200, 200, 200, 404}},
          {"read sections", "private", {200, 200, 200, 200, 200, 403, 404}},
          {"create section", "public", {201, 201, 403, 403, 403, 403, 404}},
          {"create section", "private", {201, 201, 403, 403, 403, 403, 404}},
          {"move section", "public", {200, 200, 403, 403, 403, 403, 404}},
          {"move section", "private", {200, 200, 403, 403, 403, 403, 404}},
          {"read labels", "public", {200, 200, 200, 200, 200, 200, 404}},
          {"read labels", "private", {200, 200, 200, 200, 200, 403, 404}},
          {"create label", "public", {201, 201, 403, 403, 403, 403, 404}},
          {"create label", "private", {201, 201, 403, 403, 403, 403, 404}},
          {"field visibility", "public", {200, 200, 403, 403, 403, 403, 404}},
          {"field visibility", "private", {200, 200, 403, 403, 403, 403, 404}},
      },
      operations);
}

TEST_F(EnvironmentStructureTest, OrderMovesAmongEverySectionHiddenOnesIncluded) {
  struct Case {
    std::string moved;
    int64_t sort;
    std::vector<std::string> all;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"A", 3, {"H", "B", "C", "A"}, {"B", "C", "A"}},
      {"C", 0, {"C", "A", "H", "B"}, {"C", "A", "B"}},
      {"A", 99, {"H", "B", "C", "A"}, {"B", "C", "A"}},  // past the end: last
      {"C", -7, {"C", "A", "H", "B"}, {"C", "A", "B"}},  // before the start: first
      {"H", 3, {"A", "B", "C", "H"}, {"A", "B", "C"}},   // a hidden one moves too
      {"B", 2, {"A", "H", "B", "C"}, {"A", "B", "C"}},   // to its own place
  };
  // Each case starts from a new environment with sections A, H, B, C at sorts 0 to 3, with H
  // hidden. One section is moved as complete_access, then the full order and the shown order are
  // checked. Moving A to 3 takes it out and puts it after C, giving H, B, C, A. Sorts past either
  // end are clamped, so 99 acts as 3 and -7 as 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moved + " to " + std::to_string(c.sort));
    const json environment = make_environment("public");
    std::map<std::string, json> by_name;
    for (const std::string name : {"A", "H", "B", "C"})
      by_name[name] = add_section(environment, name, name == "H" ? 1 : 0);
    auto moved = call(Person::complete_access, "POST", "/pipeline/order/" + id_of(by_name[c.moved]),
                      {{"sort", c.sort},
                       {"enterprise_id", environment["enterprise_id"]},
                       {"environment_id", environment["id"]}});
    ASSERT_EQ(moved.status, 200) << moved.body;
    // The reply lists all four sections, the hidden one included.
    EXPECT_EQ(moved.json()["pipelines"].size(), 4u);
    EXPECT_EQ(section_names(environment), c.all);
    EXPECT_EQ(section_names(environment, true), c.shown);
  }
}

TEST_F(EnvironmentStructureTest, SectionsBelongToTheirEnvironment) {
  // Requests sent as the owner that name a section, environment or company not its own. Mismatches
  // inside the company answer 422 and records of another company answer 404. The reads at the end
  // show that neither environment's sections changed.
  const json home = make_environment("public", "Casa");
  const json elsewhere = make_environment("public", "Outro");
  const json section = add_section(home, "A");
  add_section(home, "B");
  const json foreign = add_section(elsewhere, "X");
  // The outsider makes an environment and a section in its own company, giving ids the owner's
  // requests must not reach.
  auto outside_company = call(Person::outsider, "POST", "/environment",
                              {{"name", "Deles"}, {"permission", "public"}, {"color", "#000"}});
  ASSERT_EQ(outside_company.status, 201) << outside_company.body;
  const json theirs = outside_company.json()["environment"];
  auto their_section = call(Person::outsider, "POST", "/pipeline",
                            {{"name", "Y"}, {"environment_id", theirs["id"]}, {"color", "#000"}});
  ASSERT_EQ(their_section.status, 201) << their_section.body;
  const std::string their_id = id_of(their_section.json()["pipeline"]);

  struct Case {
    std::string what;
    std::string method;
    std::string path;
    json body;
    long status;
  };
  const std::vector<Case> cases = {
      {"move naming another environment",
       "POST",
       "/pipeline/order/" + id_of(section),
       {{"sort", 1}, {"environment_id", elsewhere["id"]}},
       422},
      {"move naming another company",
       "POST",
       "/pipeline/order/" + id_of(section),
       {{"sort", 1}, {"environment_id", home["id"]}, {"enterprise_id", theirs["enterprise_id"]}},
       422},
      {"move a section of another environment here",
       "POST",
       "/pipeline/order/" + id_of(foreign),
       {{"sort", 0}, {"environment_id", home["id"]}},
       422},
      {"edit naming another environment",
       "PUT",
       "/pipeline/" + id_of(section),
       {{"name", "Z"}, {"environment_id", elsewhere["id"]}},
       422},
      {"move another company's section",
       "POST",
       "/pipeline/order/" + their_id,
       {{"sort", 0}, {"environment_id", home["id"]}},
       404},
      {"edit another company's section", "PUT", "/pipeline/" + their_id, {{"name", "Z"}}, 404},
      {"delete another company's section", "DELETE", "/pipeline/" + their_id, nullptr, 404},
      {"create in another company's environment",
       "POST",
       "/pipeline",
       {{"name", "Z"}, {"environment_id", theirs["id"]}},
       404},
      {"move a missing section", "POST", "/pipeline/order/999999", {{"sort", 0}}, 404},
  };
  for (const auto& c : cases) {
    auto result = call(Person::owner, c.method, c.path, c.body);
    EXPECT_EQ(result.status, c.status) << c.what << ": " << result.body;
  }
  EXPECT_EQ(section_names(home), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(section_names(elsewhere), (std::vector<std::string>{"X"}));
  // The outsider's own section is still there under its original name.
  EXPECT_EQ(
      call(Person::outsider, "GET", "/pipeline/" + id_of(theirs)).json()["pipelines"][0]["name"],
      "Y");
}

TEST_F(EnvironmentStructureTest, EditsNeverReorderAndNewSectionsGoLast) {
  // A new environment's sections take sorts 0 and 1 in creation order.
  const json environment = make_environment("private");
  const json a = add_section(environment, "A");
  const json b = add_section(environment, "B");
  EXPECT_EQ(a["sort"], 0);
  EXPECT_EQ(b["sort"], 1);

  // A stale position sent with a rename is ignored; only the name, colour and icon change.
  auto renamed = call(Person::owner, "PUT", "/pipeline/" + id_of(a),
                      {{"name", "  Feito  "},
                       {"sort", 9},
                       {"color", "#22c55e"},
                       {"photo", "✅"},
                       {"environment_id", environment["id"]}});
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  // The name is trimmed, and the stale sort 9 is ignored, so A stays at 0.
  EXPECT_EQ(renamed.json()["pipeline"]["name"], "Feito");
  EXPECT_EQ(renamed.json()["pipeline"]["sort"], 0);
  EXPECT_EQ(renamed.json()["pipeline"]["color"], "#22c55e");
  EXPECT_EQ(renamed.json()["pipeline"]["photo"], "✅");

  // B is hidden and A deleted. A second delete and an edit of the deleted section both answer 404,
  // yet its row stays with deleted_at set.
  ASSERT_EQ(call(Person::owner, "PUT", "/pipeline/hide/" + id_of(b), {{"hide", 1}}).status, 200);
  ASSERT_EQ(call(Person::owner, "DELETE", "/pipeline/" + id_of(a)).status, 200);
  EXPECT_EQ(call(Person::owner, "DELETE", "/pipeline/" + id_of(a)).status, 404);
  EXPECT_EQ(call(Person::owner, "PUT", "/pipeline/" + id_of(a), {{"name", "Z"}}).status, 404);
  EXPECT_EQ(query_number(
                service_.data_dir(),
                "SELECT COUNT(*) FROM pipelines WHERE deleted_at IS NOT NULL AND id = " + id_of(a)),
            1);

  // C gets sort 2 although only B is still live, so a deletion does not hand its position to new
  // sections.
  const json c = add_section(environment, "C");
  EXPECT_EQ(c["sort"], 2);
  const json listed = sections(environment);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["name"], "B");
  EXPECT_EQ(listed[0]["hide"], 1);
  EXPECT_EQ(listed[1]["name"], "C");

  // Read as view: B is hidden, so the first section the board shows is C.
  auto first = call(Person::view, "GET", "/pipeline/first/" + id_of(environment));
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json()["column"]["name"], "C");  // the first one the board shows
}

TEST_F(EnvironmentStructureTest, SectionFieldsAreChecked) {
  const json environment = make_environment("public");
  const json section = add_section(environment, "A");
  const std::string path = "/pipeline/" + id_of(section);
  // Each case starts from this body; the "no environment" case skips it so that environment_id is
  // absent.
  const json base = {{"environment_id", environment["id"]}, {"name", "Nova"}};
  struct Case {
    std::string what;
    std::string method;
    std::string path;
    json body;
    long status;
    std::string rejected;  // the field the 422 names
  };
  // json::update merges the changes over base, so a case replaces or adds keys without repeating
  // the rest.
  const auto with = [&](json changes) {
    json body = base;
    body.update(changes);
    return body;
  };
  // A three-digit colour such as "#AbC" is accepted with its case kept and makes the second
  // section. Five digits, colour words and icons that are not plain text are refused, as is hide
  // 2.
  const std::vector<Case> cases = {
      {"blank name", "POST", "/pipeline", with({{"name", "   "}}), 422, "name"},
      {"long name", "POST", "/pipeline", with({{"name", std::string(121, 'a')}}), 422, "name"},
      {"colour word", "POST", "/pipeline", with({{"color", "red"}}), 422, "color"},
      {"five digits", "POST", "/pipeline", with({{"color", "#12345"}}), 422, "color"},
      {"script icon", "POST", "/pipeline", with({{"photo", "javascript:alert(1)//x"}}), 422,
       "photo"},
      {"hide 2", "POST", "/pipeline", with({{"hide", 2}}), 422, "hide"},
      {"no environment", "POST", "/pipeline", {{"name", "Nova"}}, 422, "environment_id"},
      {"short colour", "POST", "/pipeline", with({{"color", "#AbC"}}), 201, ""},
      {"rename blank", "PUT", path, {{"name", ""}}, 422, "name"},
      {"order without sort", "POST", "/pipeline/order/" + id_of(section), json::object(), 422,
       "sort"},
      {"hide without value", "PUT", "/pipeline/hide/" + id_of(section), json::object(), 422,
       "hide"},
      {"columns not a list",
       "PUT",
       path + "/column-order",
       {{"column_order", "title"}},
       422,
       "column_order"},
      {"columns not texts",
       "PUT",
       path + "/column-order",
       {{"column_order", {1, 2}}},
       422,
       "column_order"},
      {"too many columns",
       "PUT",
       path + "/column-order",
       {{"column_order", std::vector<std::string>(201, "title")}},
       422,
       "column_order"},
      {"columns",
       "PUT",
       path + "/column-order",
       {{"column_order", {"title", "input_12", "priority"}}},
       200,
       ""},
  };
  for (const auto& c : cases) {
    auto result = call(Person::owner, c.method, c.path, c.body);
    EXPECT_EQ(result.status, c.status) << c.what << ": " << result.body;
    // The field is checked only when a 422 was both expected and given, so a wrong status is
    // reported once, by the line above.
    if (c.status == 422 && result.status == 422)
      EXPECT_TRUE(result.json()["errors"].contains(c.rejected)) << c.what << ": " << result.body;
  }
  const json listed = sections(environment);
  // Refused creations and edits leave only A and the short-colour section. A keeps its name
  // despite the blank rename and holds the column order from the last case.
  ASSERT_EQ(listed.size(), 2u);  // only the two accepted creations
  EXPECT_EQ(listed[0]["name"], "A");
  EXPECT_EQ(listed[0]["column_order"], json({"title", "input_12", "priority"}));
  EXPECT_EQ(listed[1]["color"], "#AbC");
}

TEST_F(EnvironmentStructureTest, FieldVisibilityTakesNativeKeysShortNamesAndTheHiddenFlag) {
  const json environment = make_environment("public");
  struct Case {
    json body;
    long status;
    std::string stored_key;  // the native key that changes, on success
    std::string option;
  };
  // Cases run in turn on one environment. Short names map to native keys: date becomes due_date,
  // tags becomes labels, responsibles becomes responsables. "hidden" true stores NONE and false
  // stores BOTH, and an explicit view_option wins over hidden, so phone ends as NONE. Names and
  // options are case-sensitive: "Date" and lowercase "both" are refused, as is a field given as a
  // number.
  const std::vector<Case> cases = {
      {{{"field", "title"}, {"view_option", "DETAIL"}}, 200, "title", "DETAIL"},
      {{{"field", "date"}, {"view_option", "CARD"}}, 200, "due_date", "CARD"},
      {{{"field", "dateCreate"}, {"view_option", "NONE"}}, 200, "created_at", "NONE"},
      {{{"field", "lastUpdated"}, {"view_option", "DETAIL"}}, 200, "status_changed_at", "DETAIL"},
      {{{"field", "dateConclusion"}, {"view_option", "CARD"}}, 200, "date_conclusion", "CARD"},
      {{{"field", "tags"}, {"view_option", "NONE"}}, 200, "labels", "NONE"},
      {{{"field", "responsibles"}, {"view_option", "CARD"}}, 200, "responsables", "CARD"},
      {{{"field", "email"}, {"hidden", true}}, 200, "email", "NONE"},
      {{{"field", "email"}, {"hidden", false}}, 200, "email", "BOTH"},
      {{{"field", "phone"}, {"view_option", "NONE"}, {"hidden", false}}, 200, "phone", "NONE"},
      {{{"field", "12"}, {"view_option", "NONE"}}, 422, "", ""},
      {{{"field", 12}, {"view_option", "NONE"}}, 422, "", ""},
      {{{"field", "Date"}, {"view_option", "NONE"}}, 422, "", ""},
      {{{"field", "due_date; DROP"}, {"view_option", "NONE"}}, 422, "", ""},
      {{{"field", "priority"}, {"view_option", "both"}}, 422, "", ""},
      {{{"field", "priority"}, {"view_option", "HIDDEN"}}, 422, "", ""},
      {{{"field", "priority"}}, 422, "", ""},
      {{{"view_option", "NONE"}}, 422, "", ""},
  };
  for (const auto& c : cases) {
    auto result = set_visibility(environment, c.body);
    EXPECT_EQ(result.status, c.status) << c.body.dump() << ": " << result.body;
    if (c.status == 200 && result.status == 200) {
      // The reply names the native key it stored, which is then read back from the environment
      // record.
      EXPECT_EQ(result.json()["field"], c.stored_key);
      EXPECT_EQ(view_option(environment, c.stored_key), c.option) << c.body.dump();
    }
  }
  // Refused requests changed nothing.
  EXPECT_EQ(view_option(environment, "priority"), "BOTH");
  // The visibility table holds only the nine keys the accepted cases touched, so no refused field
  // name was ever written.
  EXPECT_EQ(query_number(service_.data_dir(),
                         "SELECT COUNT(*) FROM environment_field_visibility WHERE field NOT IN "
                         "('title', 'due_date', 'created_at', 'status_changed_at', "
                         "'date_conclusion', 'labels', 'responsables', 'email', 'phone')"),
            0);
}

TEST_F(EnvironmentStructureTest, LabelsAreEditedAndDeleted) {
  const json environment = make_environment("public");
  const json elsewhere = make_environment("public", "Outro");
  const json urgent = add_label(environment, "Urgente");
  add_label(environment, "Cliente");
  const std::string tags = "/environment/" + id_of(environment) + "/tags";
  const std::string labels = "/labels-card/" + id_of(environment);
  // Both labels come back in creation order.
  EXPECT_EQ(label_names(labels), (std::vector<std::string>{"Urgente", "Cliente"}));

  // complete_access may edit a label; the spaces around its name are trimmed.
  auto edited = call(
      Person::complete_access, "PUT", "/label-card/" + id_of(urgent),
      {{"name", " Muito urgente "}, {"color", "#f9a825"}, {"environment_id", environment["id"]}});
  ASSERT_EQ(edited.status, 200) << edited.body;
  EXPECT_EQ(edited.json()["tag"]["name"], "Muito urgente");
  EXPECT_EQ(edited.json()["tag"]["color"], "#f9a825");
  // Naming another environment or giving a colour word is refused with 422, and edit may not
  // delete labels.
  EXPECT_EQ(call(Person::owner, "PUT", "/label-card/" + id_of(urgent),
                 {{"name", "X"}, {"environment_id", elsewhere["id"]}})
                .status,
            422);
  EXPECT_EQ(call(Person::owner, "PUT", "/label-card/" + id_of(urgent), {{"color", "blue"}}).status,
            422);
  EXPECT_EQ(call(Person::edit, "DELETE", "/label-card/" + id_of(urgent)).status, 403);

  // After deletion the label is gone: a second delete and an edit answer 404, and both list
  // routes, /labels-card and the environment's tags, show only Cliente.
  ASSERT_EQ(call(Person::owner, "DELETE", "/label-card/" + id_of(urgent)).status, 200);
  EXPECT_EQ(call(Person::owner, "DELETE", "/label-card/" + id_of(urgent)).status, 404);
  EXPECT_EQ(call(Person::owner, "PUT", "/label-card/" + id_of(urgent), {{"name", "Y"}}).status,
            404);
  EXPECT_EQ(label_names(labels), (std::vector<std::string>{"Cliente"}));
  EXPECT_EQ(label_names(tags), (std::vector<std::string>{"Cliente"}));
}

// Changes reach the other people on the environment's channel, never the requester's own socket.
TEST_F(EnvironmentStructureTest, ChangesReachOtherMembersOnTheEnvironmentChannel) {
  const json environment = make_environment("private");
  const json section = add_section(environment, "A");
  const std::string channel =
      "private-enterprise." + std::to_string(company_id()) + ".environment." + id_of(environment);
  const std::string secret = realtime_secret(service_.data_dir());
  // Two sockets on the same channel: member stands for the other people, and requester for the
  // socket that sends the changes.
  RealtimeClient member(service_.base_url());
  RealtimeClient requester(service_.base_url());
  member.subscribe(channel, secret);
  requester.subscribe(channel, secret);
  // Sends as the owner with an X-Socket-ID header naming requester's socket; the checks below
  // expect events caused this way to skip that socket. Any status of 300 or above fails.
  const auto from_requester = [&](const std::string& method, const std::string& path,
                                  const json& body) {
    auto result = api_.call(method, path, body, as(Person::owner).token,
                            {"X-Socket-ID: " + requester.socket_id()});
    EXPECT_LT(result.status, 300) << path << ": " << result.body;
  };

  struct Case {
    std::string method;
    std::string path;
    json body;
    std::string event;
    json payload;
  };
  const json id = environment["id"];
  // For the short name "tags", the visibility event carries the native key "labels" along with the
  // option.
  const std::vector<Case> cases = {
      {"POST",
       "/pipeline/order/" + id_of(section),
       {{"sort", 0}},
       "pipeline.updated",
       {{"environment_id", id}}},
      {"POST",
       "/label-card",
       {{"name", "Urgente"}, {"environment_id", id}},
       "environment.tags.updated",
       {{"environment_id", id}}},
      {"PUT",
       "/environment/" + id_of(environment) + "/field-visibility",
       {{"field", "tags"}, {"view_option", "CARD"}},
       "field.visibility.updated",
       {{"environment_id", id}, {"field", "labels"}, {"view_option", "CARD"}}},
  };
  for (const auto& c : cases) {
    from_requester(c.method, c.path, c.body);
    // member must get each event within 20 seconds, with data equal to the whole expected object.
    auto received = member.next(c.event, std::chrono::seconds(20), channel);
    ASSERT_TRUE(received.has_value()) << c.event;
    EXPECT_EQ((*received)["data"], c.payload) << c.event;
  }
  // A change made without the requester's socket: it reaches that socket, and nothing the
  // requester caused came before it (one channel's events arrive in order).
  ASSERT_EQ(set_visibility(environment, {{"field", "priority"}, {"view_option", "NONE"}}).status,
            200);
  // This change carries no socket header, so requester receives it. One channel's events come in
  // order, so any earlier event sent to requester would already be queued ahead of it, and the
  // zero-wait reads below must find none.
  auto first_heard = requester.next("field.visibility.updated", std::chrono::seconds(20), channel);
  ASSERT_TRUE(first_heard.has_value());
  EXPECT_EQ((*first_heard)["data"]["field"], "priority");
  for (const auto& c : cases)
    EXPECT_FALSE(requester.next(c.event, std::chrono::milliseconds(0), channel)) << c.event;
}

}  // namespace
}  // namespace tovu::testing
