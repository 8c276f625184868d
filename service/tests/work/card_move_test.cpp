/*
 * Tests moving a card to another environment, turning a card into a subtask, and sharing a card
 * across environments through extra placements (card pivots). The fixture writes field, option and
 * value rows straight into the service's database with run_sql, and reads each new row's id back
 * with MAX(id). Labels and moves go through the HTTP API via call. Each test builds its own
 * environments, sections and items, then checks the response status and the rows left behind using
 * count queries.
 */
#include <gtest/gtest.h>

#include "item_steps.hpp"

namespace tovu::testing {
namespace {

using nlohmann::json;

// Adds raw-row helpers and a move wrapper on top of ItemFixture; every inserted timestamp column
// gets the literal 'x'.
class CardMoveTest : public ItemFixture {
 protected:
  // Field definitions and values have their own routes elsewhere; these tests only need rows.
  int64_t add_field(const json& environment, const std::string& name, const std::string& type) {
    run_sql(service_.data_dir(),
            "INSERT INTO input_cards (environment_id, enterprise_id, name, type, created_at, "
            "updated_at) VALUES (" +
                id_text(environment) + ", " + std::to_string(company_id()) + ", '" + name + "', '" +
                type + "', 'x', 'x')");
    // The new id is read back as MAX(id). This holds because the tests insert one row at a time,
    // in sequence.
    return count("SELECT MAX(id) FROM input_cards");
  }
  int64_t add_option(int64_t field, const std::string& text) {
    run_sql(service_.data_dir(),
            "INSERT INTO option_selects (input_card_id, content, created_at, updated_at) VALUES (" +
                std::to_string(field) + ", '" + text + "', 'x', 'x')");
    // Same read-back as add_field, so the returned id is the option just inserted.
    return count("SELECT MAX(id) FROM option_selects");
  }
  // With no option, option_select_id is written as SQL NULL. Text and number fields therefore
  // carry only content, while select fields carry an option id and empty content.
  void set_value(const json& card, int64_t field, const std::string& content,
                 std::optional<int64_t> option = std::nullopt) {
    run_sql(service_.data_dir(),
            "INSERT INTO content_inputs (card_id, input_card_id, content, option_select_id, "
            "created_at, updated_at) VALUES (" +
                id_text(card) + ", " + std::to_string(field) + ", '" + content + "', " +
                (option ? std::to_string(*option) : "NULL") + ", 'x', 'x')");
  }
  // Creates the label as the owner in the given environment and reads its id from "tag"."id" in
  // the 201 body. Passing a null card leaves the label unattached, which is how the destination's
  // "bug" label is made.
  int64_t add_label_to(const json& environment, const json& card, const std::string& name) {
    auto created =
        call(Person::owner, "POST", "/label-card",
             {{"name", name}, {"color", "#d32f2f"}, {"environment_id", environment["id"]}});
    EXPECT_EQ(created.status, 201) << created.body;
    const int64_t label = created.json()["tag"]["id"];
    if (!card.is_null()) {
      auto put = call(Person::owner, "POST", "/label-card-active",
                      {{"card_id", card["id"]}, {"label_card_id", label}, {"active", 1}});
      EXPECT_EQ(put.status, 200) << put.body;
    }
    return label;
  }
  // Every move sends copy_data and copy_files set to true, so these tests always take the copying
  // path. The section argument is the destination pipeline id.
  HttpResult move(Person person, const json& card, const json& destination, int64_t section) {
    return call(person, "PUT", "/card/move-environment",
                {{"card_id", card["id"]},
                 {"pipeline_id", section},
                 {"destination_environment_id", destination["id"]},
                 {"options", {{"copy_data", true}, {"copy_files", true}}}});
  }
};

// Values go to the destination's field of the same name and type, choices to the option of the
// same text, labels by name; whatever finds no match is written into the history.
TEST_F(CardMoveTest, AMoveKeepsOrRecordsEveryValueAndLabel) {
  const json origin = make_environment("public", "Origem");
  const json destination = make_environment("public", "Destino");
  const int64_t from_section = add_section(origin, "Fila")["id"];
  const int64_t to_section = add_section(destination, "Chegada")["id"];
  const json card = add_item(Person::owner, origin, from_section, "Pedido");
  const json child = add_subtask(origin, card["id"], "Parte");

  // Each origin field probes one matching case. "Cliente" against " cliente " shows that case and
  // surrounding spaces are ignored. "Valor" is a number here but a date in the destination, so a
  // matching name with a different type is no match. "Só aqui" has no destination counterpart.
  // "Nível" exists on both sides, but its chosen option "Alto" is absent there.
  const int64_t client_a = add_field(origin, "Cliente", "text");
  const int64_t amount_a = add_field(origin, "Valor", "number");
  const int64_t phase_a = add_field(origin, "Fase", "select");
  const int64_t only_a = add_field(origin, "Só aqui", "text");
  const int64_t lost_option_a = add_field(origin, "Nível", "select");
  const int64_t client_b = add_field(destination, " cliente ", "text");
  add_field(destination, "Valor", "date");
  const int64_t phase_b = add_field(destination, "Fase", "select");
  const int64_t level_b = add_field(destination, "Nível", "select");
  add_option(level_b, "Baixo");
  // The destination option "nova" differs from the origin's "Nova" only in case; the check after
  // the loop expects the moved choice to point at it.
  const int64_t new_b = add_option(phase_b, "nova");
  set_value(card, client_a, "Acme");
  set_value(card, amount_a, "10");
  // add_option runs before set_value's insert, so the option id exists when the value row
  // references it.
  set_value(card, phase_a, "", add_option(phase_a, "Nova"));
  set_value(card, only_a, "x");
  set_value(card, lost_option_a, "", add_option(lost_option_a, "Alto"));
  // The subtask's own value on "Cliente" is checked later to have landed on client_b, the
  // destination's field.
  set_value(child, client_a, "Sub");
  add_label_to(origin, card, "Bug");
  add_label_to(origin, card, "Só A");
  // bug_b lives only in the destination and is attached to nothing; the origin label "Bug" should
  // be matched to it by name regardless of case.
  const int64_t bug_b = add_label_to(destination, nullptr, "bug");

  // The move is made by Person::edit, not the owner.
  auto moved = move(Person::edit, card, destination, to_section);
  ASSERT_EQ(moved.status, 200) << moved.body;
  EXPECT_EQ(titles(Person::owner, to_section), std::vector<std::string>{"Pedido"});
  EXPECT_TRUE(titles(Person::owner, from_section).empty());

  const std::string id = id_text(card);
  // Values that find a match move to the destination field and leave no history entry. Values that
  // find none stay on their origin field id (amount_a, only_a, lost_option_a) and get exactly one
  // removal entry.
  struct Row {
    std::string name;
    std::string stored_on;  // the field the value sits on afterwards
    bool recorded;          // a history entry names it
  };
  const std::vector<Row> rows = {
      {"Cliente", std::to_string(client_b), false},   {"Valor", std::to_string(amount_a), true},
      {"Fase", std::to_string(phase_b), false},       {"Só aqui", std::to_string(only_a), true},
      {"Nível", std::to_string(lost_option_a), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(count("SELECT COUNT(*) FROM content_inputs WHERE card_id = " + id +
                    " AND input_card_id = " + row.stored_on),
              1);
    // Removal entries for values carry type 'remove', field 'custom_input', and the origin field's
    // name in field_label.
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_history WHERE card_id = " + id +
                    " AND type = 'remove' AND field = 'custom_input' AND field_label = '" +
                    row.name + "'"),
              row.recorded ? 1 : 0);
  }
  // count returns the single selected value, here the option id of the one row on phase_b.
  EXPECT_EQ(count("SELECT option_select_id FROM content_inputs WHERE card_id = " + id +
                  " AND input_card_id = " + std::to_string(phase_b)),
            new_b);
  // The subtree follows: the subtask's value moved too.
  EXPECT_EQ(count("SELECT COUNT(*) FROM content_inputs WHERE card_id = " + id_text(child) +
                  " AND input_card_id = " + std::to_string(client_b)),
            1);
  // After the move, the subtask keeps no placement in the origin environment.
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_pivots WHERE card_id = " + id_text(child) +
                  " AND environment_id = " + id_text(origin)),
            0);
  // Labels: "Bug" found "bug"; "Só A" had no match, came off and was recorded.
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_labels WHERE card_id = " + id +
                  " AND label_card_id = " + std::to_string(bug_b)),
            1);
  // Exactly one label remains on the card, so "Só A" was taken off.
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_labels WHERE card_id = " + id), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_history WHERE card_id = " + id +
                  " AND type = 'remove' AND field = 'label' AND old_value = 'Só A'"),
            1);
  // The move itself is recorded with the destination section's name as new_value.
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_history WHERE card_id = " + id +
                  " AND type = 'move' AND new_value = 'Chegada'"),
            1);
}

TEST_F(CardMoveTest, AMoveNeedsEditInBothEnvironments) {
  struct Row {
    std::string destination_role;
    long status;
  };
  // Only the destination role varies; the mover keeps whatever the fixture grants Person::edit
  // elsewhere.
  const std::vector<Row> rows = {{"view", 403}, {"comment", 403}, {"edit", 200}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.destination_role);
    // Fresh environments each iteration, so a grant from an earlier row never carries over.
    const json origin = make_environment("private", "Origem");
    const json destination = make_environment("private", "Destino");
    grant(destination["id"], Person::edit, row.destination_role);
    const json card = add_item(Person::owner, origin, add_section(origin, "Fila")["id"], "A");
    auto answer = move(Person::edit, card, destination, add_section(destination, "B")["id"]);
    EXPECT_EQ(answer.status, row.status) << answer.body;
    // A refused move leaves the card's origin placement in place (1); a successful one removes it
    // (0).
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_pivots WHERE card_id = " + id_text(card) +
                    " AND environment_id = " + id_text(origin)),
              row.status == 200 ? 0 : 1);
  }
  const json origin = make_environment("private", "Origem");
  const json elsewhere = make_environment("private", "Outro");
  const json card = add_item(Person::owner, origin, add_section(origin, "Fila")["id"], "A");
  // The section belongs to the origin, not the destination, so the body is refused with 422 even
  // for the owner.
  auto foreign_section = move(Person::owner, card, elsewhere, add_section(origin, "Mesma")["id"]);
  EXPECT_EQ(foreign_section.status, 422) << foreign_section.body;
  // Person::view gets 403, while Person::outsider below gets 404 for the same request shape.
  auto view_only = move(Person::view, card, elsewhere, add_section(elsewhere, "B")["id"]);
  EXPECT_EQ(view_only.status, 403) << view_only.body;
  auto outsider = move(Person::outsider, card, elsewhere, add_section(elsewhere, "C")["id"]);
  EXPECT_EQ(outsider.status, 404) << outsider.body;
}

TEST_F(CardMoveTest, MakingASubtaskRefusesCyclesAndHiddenParents) {
  const json environment = make_environment("public");
  const int64_t section = add_section(environment, "Fila")["id"];
  const json top = add_item(Person::owner, environment, section, "Topo");
  const json child = add_subtask(environment, top["id"], "Filho");
  const json grandchild = add_subtask(environment, child["id"], "Neto");
  const json hidden = add_item(Person::owner, environment, section, "Oculto");
  restrict(hidden["id"]);
  const json other = add_item(Person::owner, environment, section, "Outro");
  struct Row {
    std::string name;
    json moved;
    json parent;
    long status;
  };
  // All rows act on the same items, in order. Only the last row succeeds, so each earlier refusal
  // must leave the tree unchanged. A hidden parent gets the same 422 as an unknown id, and a text
  // parent id is refused as well.
  const std::vector<Row> rows = {
      {"under itself", top, top["id"], 422},
      {"under its grandchild", top, grandchild["id"], 422},
      {"under a hidden item", other, hidden["id"], 422},
      {"under an unknown item", other, 987654, 422},
      {"text parent", other, "1 OR 1=1", 422},
      {"under a visible item", other, child["id"], 200},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // pipeline_id is sent as null alongside the new parent.
    auto answer = call(Person::edit, "PUT", "/task/move-subtask/" + id_text(row.moved),
                       {{"pipeline_id", nullptr}, {"parent_card_id", row.parent}});
    EXPECT_EQ(answer.status, row.status) << answer.body;
  }
  // The two refused moves of top left it without a parent.
  EXPECT_TRUE(sql_value(service_.data_dir(), "SELECT parent_card_id FROM cards WHERE id = " +
                                                 id_text(top)) == std::nullopt);
  // The one accepted row put other under child.
  EXPECT_EQ(count("SELECT parent_card_id FROM cards WHERE id = " + id_text(other)),
            child["id"].get<int64_t>());
}

TEST_F(CardMoveTest, PlacementsAreOnePerEnvironmentAndTheLastOneStays) {
  const json home = make_environment("public", "Casa");
  const json shared = make_environment("public", "Compartilhado");
  const int64_t home_section = add_section(home, "Fila")["id"];
  const int64_t shared_section = add_section(shared, "Entrada")["id"];
  const int64_t shared_other = add_section(shared, "Saída")["id"];
  const json card = add_item(Person::owner, home, home_section, "A");
  // A second placement in the shared environment, not its default one.
  const json share = {{"card_id", card["id"]},
                      {"environment_id", shared["id"]},
                      {"pipeline_id", shared_section},
                      {"sort_card", 0},
                      {"default_environment", false}};

  auto added = call(Person::edit, "POST", "/card/addcardpivot", share);
  ASSERT_EQ(added.status, 201) << added.body;
  const int64_t pivot = added.json()["card_pivot"]["id"];
  EXPECT_EQ(titles(Person::owner, shared_section), std::vector<std::string>{"A"});
  // Posting the same body again is refused with 422, since a card holds at most one placement per
  // environment.
  EXPECT_EQ(call(Person::edit, "POST", "/card/addcardpivot", share).status, 422);

  // Moving the shared placement to a section of the card's home environment is refused.
  auto wrong_section =
      call(Person::edit, "PUT", "/cardpivot/update-pipeline-id/" + std::to_string(pivot),
           {{"pipeline_id", home_section}, {"sort_card", "0"}});
  EXPECT_EQ(wrong_section.status, 422) << wrong_section.body;
  auto moved = call(Person::edit, "PUT", "/cardpivot/update-pipeline-id/" + std::to_string(pivot),
                    {{"pipeline_id", shared_other}, {"sort_card", "0"}});
  ASSERT_EQ(moved.status, 200) << moved.body;
  EXPECT_EQ(titles(Person::owner, shared_other), std::vector<std::string>{"A"});

  // Deleting a placement needs edit; Person::view gets 403.
  EXPECT_EQ(call(Person::view, "DELETE", "/card/deletepivot/" + std::to_string(pivot)).status, 403);
  EXPECT_EQ(call(Person::edit, "DELETE", "/card/deletepivot/" + std::to_string(pivot)).status, 200);
  // After the shared placement is gone, the home placement is the card's last. Deleting it is
  // refused, and the count confirms one placement remains.
  auto last = call(Person::edit, "DELETE", "/card/deletepivot/" + std::to_string(pivot_of(card)));
  EXPECT_EQ(last.status, 422) << last.body;
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_pivots WHERE card_id = " + id_text(card)), 1);
}

}  // namespace
}  // namespace tovu::testing
