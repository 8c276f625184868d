/*
 * Test helpers on top of WorkFixture that make sections, items and subtasks through the HTTP API
 * as a chosen Person, and read back the order of a section's items. Each helper sends one call and
 * checks its status with a gtest expectation, so a failed step is reported but the test goes on
 * with whatever JSON came back. restrict is the exception: it uses ASSERT, which returns from
 * restrict at once. count reads the service's data directory directly with SQL.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "work_fixture.hpp"

namespace tovu::testing {

// Steps the item tests share: sections, items and subtasks made through the API, and the order
// a section shows to one person.
class ItemFixture : public WorkFixture {
 protected:
  static std::string id_text(const nlohmann::json& record) {
    return std::to_string(record["id"].get<int64_t>());
  }
  static int64_t pivot_of(const nlohmann::json& card) {
    // Only the first entry of card_pivots is read.
    return card["card_pivots"][0]["id"].get<int64_t>();
  }

  nlohmann::json add_section(const nlohmann::json& environment, const std::string& name) {
    auto created = call(
        Person::owner, "POST", "/pipeline",
        {{"name", name}, {"environment_id", environment["id"]}, {"color", "#3b82f6"}, {"hide", 0}});
    EXPECT_EQ(created.status, 201) << created.body;
    return created.json()["pipeline"];
  }

  nlohmann::json add_item(Person person, const nlohmann::json& environment, int64_t section,
                          const std::string& title,
                          nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json body = {{"title", title},
                           {"environment_id", environment["id"]},
                           {"pipeline_id", section},
                           {"top", false}};
    // update overwrites keys already in body, so extra can replace defaults such as pipeline_id or
    // top.
    body.update(extra);
    auto created = call(person, "POST", "/card", body);
    // Both 200 and 201 are accepted as a successful create.
    EXPECT_TRUE(created.status == 200 || created.status == 201) << created.body;
    return created.json()["card"];
  }

  nlohmann::json add_subtask(const nlohmann::json& environment, int64_t parent,
                             const std::string& title, bool checklist = false) {
    // The section 0 passed here is replaced by the null pipeline_id in extra, so the subtask is
    // made under its parent with no section.
    return add_item(
        Person::owner, environment, 0, title,
        {{"pipeline_id", nullptr}, {"parent_card_id", parent}, {"checklist", checklist ? 1 : 0}});
  }

  // Restricted: below "complete_access" only the listed people see it.
  void restrict(int64_t card_id, const std::vector<int64_t>& allowed = {}) {
    // With the default empty list, the request still sends allowed_user_ids, as an empty array.
    auto changed = call(Person::owner, "PUT", "/card/" + std::to_string(card_id) + "/visibility",
                        {{"restricted", true}, {"allowed_user_ids", allowed}});
    ASSERT_EQ(changed.status, 200) << changed.body;
  }

  // The titles of a section's items, in board order, as `person` sees them.
  std::vector<std::string> titles(Person person, int64_t section) {
    // Only one page of up to 100 items is read, so a larger section would come back cut short.
    auto page = call(person, "GET", "/pipeline/cards/" + std::to_string(section) + "?per_page=100");
    EXPECT_EQ(page.status, 200) << page.body;
    std::vector<std::string> names;
    for (const auto& placement : page.json()["data"])
      names.push_back(placement["card"]["title"]);
    return names;
  }

  int64_t count(const std::string& sql) { return query_number(service_.data_dir(), sql); }
};

}  // namespace tovu::testing
