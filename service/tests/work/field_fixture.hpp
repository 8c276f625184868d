/*
 * Test helpers for fields and their values, built on the shared work fixture. Sections and custom
 * fields are created through the API as the owner, items are inserted directly into the database,
 * and values are written and read back through the input endpoints. add_card calls add_section
 * when the environment has no section yet, and numbers its items with a counter per fixture.
 * create_field and write_value start from a default body that the caller's extra keys override,
 * while add_section and add_field throw on any answer other than 201.
 */
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "work_fixture.hpp"

namespace tovu::testing {

// Gives a record's numeric id as text for paths and SQL; the json library throws if id is missing
// or not a number.
inline std::string id_text(const nlohmann::json& record) {
  return std::to_string(record["id"].get<int64_t>());
}

// Environments with a section, items in them and custom fields, made through the API by the
// environment's owner.
class FieldFixture : public WorkFixture {
 protected:
  // Throws instead of returning the result, so a failed setup stops the test with the response
  // body in the message.
  nlohmann::json add_section(const nlohmann::json& environment) {
    auto created =
        call(Person::owner, "POST", "/pipeline",
             {{"name", "Fila"}, {"environment_id", environment["id"]}, {"color", "#abc"}});
    if (created.status != 201)
      throw std::runtime_error("section creation failed: " + created.body);
    return created.json()["pipeline"];
  }

  // An item in the environment's first section, written straight to the database: these tests
  // are about its fields, not about how items are made.
  nlohmann::json add_card(const nlohmann::json& environment, const std::string& title) {
    auto sections = call(Person::owner, "GET", "/pipeline/" + id_text(environment)).json();
    // Uses the first section listed for the environment, creating one only when the list is empty.
    const nlohmann::json pipeline =
        sections["pipelines"].empty() ? add_section(environment) : sections["pipelines"][0];
    // The counter keeps uuids distinct within one fixture; for example, the third item in
    // environment 7 gets card-3-7.
    const std::string uuid = "card-" + std::to_string(++cards_made_) + "-" + id_text(environment);
    const std::string now = "'2026-01-01T00:00:00.000000Z'";
    std::string quoted_title;
    // Doubles each single quote so the title fits inside an SQL string literal: it's becomes
    // it''s.
    for (char c : title)
      quoted_title += c == '\'' ? std::string("''") : std::string(1, c);
    run_sql(service_.data_dir(),
            "INSERT INTO cards (uuid, enterprise_id, user_id, title, status_changed_at, "
            "created_at, updated_at) VALUES ('" +
                uuid + "', " + environment["enterprise_id"].dump() + ", " +
                std::to_string(as(Person::owner).id) + ", '" + quoted_title + "', " + now + ", " +
                now + ", " + now + ")");
    // Reads back the id the database gave the new row, looked up by its uuid.
    const std::string id =
        sql_value(service_.data_dir(), "SELECT id FROM cards WHERE uuid = '" + uuid + "'").value();
    // Links the item to the environment and section, marks that environment as its default and
    // uses the counter as its sort position.
    run_sql(service_.data_dir(),
            "INSERT INTO card_pivots (card_id, environment_id, pipeline_id, sort_card, "
            "default_environment, created_at, updated_at) VALUES (" +
                id + ", " + id_text(environment) + ", " + id_text(pipeline) + ", " +
                std::to_string(cards_made_) + ", 1, " + now + ", " + now + ")");
    // Returns only the keys the tests use, built locally rather than read back from the API.
    return {{"id", std::stoll(id)}, {"uuid", uuid}, {"title", title}};
  }

  // Restricts an item to the people with "complete_access" in its environments.
  void restrict(const nlohmann::json& card) {
    run_sql(service_.data_dir(), "UPDATE cards SET restricted = 1 WHERE id = " + id_text(card));
  }

  HttpResult create_field(Person person, const nlohmann::json& environment,
                          const nlohmann::json& extra) {
    nlohmann::json body = {{"name", "Campo"},
                           {"type", "text"},
                           {"enterprise_id", environment["enterprise_id"]},
                           {"sort", 0},
                           {"options", nlohmann::json::array()},
                           {"hide", 0},
                           {"environment_id", environment["id"]},
                           {"relation_environment_id", nullptr}};
    // update overwrites matching keys with those from extra and adds the rest, so a test sends
    // only what it varies.
    body.update(extra);
    return call(person, "POST", "/environment/input", body);
  }

  nlohmann::json add_field(const nlohmann::json& environment, const nlohmann::json& extra) {
    auto created = create_field(Person::owner, environment, extra);
    if (created.status != 201)
      throw std::runtime_error("field creation failed: " + created.body);
    return created.json()["input"];
  }

  HttpResult write_value(Person person, const nlohmann::json& card, const nlohmann::json& field,
                         const nlohmann::json& extra) {
    nlohmann::json body = {{"content", "null"},
                           {"option_select_id", nullptr},
                           {"input_card_id", field["id"]},
                           {"card_id", card["id"]},
                           {"content_id", 0},
                           {"relation_card_id", nullptr},
                           {"relation_environment_id", nullptr}};
    // Same override rule as in create_field: keys in extra replace the defaults above.
    body.update(extra);
    return call(person, "PUT", "/inputs/add-content", body);
  }

  // The item's value of a field as the detail reads it; null when it has none.
  nlohmann::json value_of(const nlohmann::json& card, const nlohmann::json& field,
                          Person person = Person::owner) {
    // Reads all values of the item and returns the first one whose input_card_id equals the
    // field's id.
    auto read = call(person, "GET", "/inputs/find-by-card-id/" + id_text(card));
    EXPECT_EQ(read.status, 200) << read.body;
    const nlohmann::json body = read.json();
    for (const auto& value : body["content"])
      if (value["input_card_id"] == field["id"])
        return value;
    return nullptr;
  }

 private:
  // Counts the items add_card has made in this fixture; it is incremented before use, so the first
  // item is number 1.
  int cards_made_ = 0;
};

}  // namespace tovu::testing
