#pragma once

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "work_fixture.hpp"

namespace tovu::testing {

inline std::string id_text(const nlohmann::json& record) {
  return std::to_string(record["id"].get<int64_t>());
}

// Environments with a section, items in them and custom fields, made through the API by the
// environment's owner.
class FieldFixture : public WorkFixture {
 protected:
  nlohmann::json add_section(const nlohmann::json& environment) {
    auto created =
        call(Person::owner, "POST", "/pipeline",
             {{"name", "Fila"}, {"environment_id", environment["id"]}, {"color", "#abc"}});
    if (created.status != 201)
      throw std::runtime_error("section creation failed: " + created.body);
    return created.json()["pipeline"];
  }

  nlohmann::json add_card(const nlohmann::json& environment, const std::string& title,
                          Person person = Person::owner) {
    auto section = call(Person::owner, "GET", "/pipeline/" + id_text(environment)).json();
    nlohmann::json pipeline =
        section["pipelines"].empty() ? add_section(environment) : section["pipelines"][0];
    auto created = call(person, "POST", "/card",
                        {{"title", title},
                         {"description", ""},
                         {"environment_id", environment["id"]},
                         {"pipeline_id", pipeline["id"]},
                         {"parent_card_id", nullptr},
                         {"checklist", 0},
                         {"top", false},
                         {"responsables", nlohmann::json::array()},
                         {"due_date", nullptr}});
    if (created.status != 201 && created.status != 200)
      throw std::runtime_error("item creation failed: " + created.body);
    return created.json()["card"];
  }

  // Restricts an item to the people with "complete_access" (and the listed ones).
  void restrict(const nlohmann::json& card) {
    auto changed = call(Person::owner, "PUT", "/card/" + id_text(card) + "/visibility",
                        {{"restricted", true}, {"allowed_user_ids", nlohmann::json::array()}});
    if (changed.status != 200)
      throw std::runtime_error("restricting failed: " + changed.body);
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
    body.update(extra);
    return call(person, "PUT", "/inputs/add-content", body);
  }

  // The item's value of a field as the detail reads it; null when it has none.
  nlohmann::json value_of(const nlohmann::json& card, const nlohmann::json& field,
                          Person person = Person::owner) {
    auto read = call(person, "GET", "/inputs/find-by-card-id/" + id_text(card));
    EXPECT_EQ(read.status, 200) << read.body;
    for (const auto& value : read.json()["content"])
      if (value["input_card_id"] == field["id"])
        return value;
    return nullptr;
  }
};

}  // namespace tovu::testing
