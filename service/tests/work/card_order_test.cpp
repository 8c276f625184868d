/*
 * Tests reordering cards within and between sections through PUT /card/order, which takes a
 * placement id, a target section and an index. Most cases add titled items to a fresh section,
 * perform one move, and compare the section's titles as the owner sees them with an expected list.
 * A restricted item shows that the index is counted among the items the mover can see, while
 * hidden items keep their place. Further tests cover section-change history, running out of sort
 * gaps, concurrent movers, malformed bodies and the access matrix.
 */
#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "item_steps.hpp"

namespace tovu::testing {
namespace {

using nlohmann::json;

class CardOrderTest : public ItemFixture {
 protected:
  // to_position is taken as json so each caller decides the value sent. Here every caller passes
  // an integer.
  HttpResult order(Person person, int64_t pivot, int64_t section, const json& to_position) {
    return call(
        person, "PUT", "/card/order",
        {{"card_pivots_id", pivot}, {"pipeline_id", section}, {"to_position", to_position}});
  }
};

// Section "Fila" holds A B C D E; C is restricted, so "edit" sees A B D E. Each row moves one
// item as one person and names the order everyone with full sight then sees.
TEST_F(CardOrderTest, PlacesAtTheIndexAmongWhatTheMoverSees) {
  struct Row {
    std::string item;
    Person mover;
    int64_t to_position;
    bool to_other_section;
    std::vector<std::string> queue;  // "Fila" as the owner sees it afterwards
    std::vector<std::string> other;  // the second section afterwards
  };
  // The index counts among what the mover sees, excluding the moved item. In row one, edit sees B
  // D E once A is lifted, so index 2 lands A after D. The owner then sees B C D A E, with C kept
  // just after B. An index of 99 places the item last, and -3 places it first. The last row moves
  // A into the other section.
  const std::vector<Row> rows = {
      {"A", Person::edit, 2, false, {"B", "C", "D", "A", "E"}, {}},
      {"E", Person::edit, 0, false, {"E", "A", "B", "C", "D"}, {}},
      {"A", Person::edit, 99, false, {"B", "C", "D", "E", "A"}, {}},
      {"D", Person::edit, 1, false, {"A", "D", "B", "C", "E"}, {}},
      {"B", Person::edit, 2, false, {"A", "C", "D", "B", "E"}, {}},
      {"E", Person::owner, 1, false, {"A", "E", "B", "C", "D"}, {}},
      {"C", Person::owner, 0, false, {"C", "A", "B", "D", "E"}, {}},
      {"B", Person::edit, -3, false, {"B", "A", "C", "D", "E"}, {}},
      {"A", Person::edit, 0, true, {"B", "C", "D", "E"}, {"A"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item + " by " + person_name(row.mover) + " to " +
                 std::to_string(row.to_position));
    // Each row builds a fresh environment, so rows never see each other's moves.
    const json environment = make_environment("public");
    const int64_t queue = add_section(environment, "Fila")["id"];
    const int64_t other = add_section(environment, "Outra")["id"];
    std::map<std::string, json> items;
    for (const std::string title : {"A", "B", "C", "D", "E"})
      items[title] = add_item(Person::owner, environment, queue, title);
    // C is restricted only after all five exist; the assert below confirms edit's view before the
    // move.
    restrict(items["C"]["id"]);
    ASSERT_EQ(titles(Person::edit, queue), (std::vector<std::string>{"A", "B", "D", "E"}));

    auto moved = order(row.mover, pivot_of(items[row.item]), row.to_other_section ? other : queue,
                       row.to_position);
    ASSERT_EQ(moved.status, 200) << moved.body;
    // The reply carries the moved card and its placement with the new pipeline_id.
    EXPECT_EQ(moved.json()["card"]["id"], items[row.item]["id"]);
    EXPECT_EQ(moved.json()["card_pivot"]["pipeline_id"], row.to_other_section ? other : queue);
    EXPECT_EQ(titles(Person::owner, queue), row.queue);
    EXPECT_EQ(titles(Person::owner, other), row.other);
  }
}

TEST_F(CardOrderTest, ASectionChangeIsKeptInTheHistory) {
  const json environment = make_environment("public");
  const int64_t queue = add_section(environment, "Fila")["id"];
  const int64_t done = add_section(environment, "Feito")["id"];
  const json item = add_item(Person::owner, environment, queue, "A");
  const std::string card = id_text(item);
  // Reordering within the same section writes no 'move' history entry.
  ASSERT_EQ(order(Person::edit, pivot_of(item), queue, 0).status, 200);
  EXPECT_EQ(
      count("SELECT COUNT(*) FROM card_history WHERE card_id = " + card + " AND type = 'move'"), 0);
  ASSERT_EQ(order(Person::edit, pivot_of(item), done, 0).status, 200);
  // A section change writes one entry whose field is pipeline_id and whose old and new values are
  // the section names, not their ids.
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_history WHERE card_id = " + card +
                  " AND type = 'move' AND field = 'pipeline_id' AND new_value = 'Feito' AND "
                  "old_value = 'Fila'"),
            1);
}

// Repeated moves into the same gap use it up; the section is then spread again without
// changing its order. The model list is the truth.
TEST_F(CardOrderTest, KeepsTheOrderWhenGapsRunOut) {
  const json environment = make_environment("public");
  const int64_t queue = add_section(environment, "Fila")["id"];
  std::vector<std::string> model;
  std::map<std::string, int64_t> pivots;
  for (int i = 0; i < 6; ++i) {
    const std::string title = "T" + std::to_string(i);
    pivots[title] = pivot_of(add_item(Person::owner, environment, queue, title));
    model.push_back(title);
  }
  // Alternating the last two items into index 1 halves the same gap every time.
  for (int step = 0; step < 40; ++step) {
    // Even steps take the current last item and odd steps take the one before it. For example,
    // from T0..T5, step 0 gives T0 T5 T1 T2 T3 T4, then step 1 moves T3 to give T0 T3 T5 T1 T2 T4.
    const std::string title = model[model.size() - 1 - (step % 2)];
    const int64_t to_position = 1;
    ASSERT_EQ(order(Person::owner, pivots[title], queue, to_position).status, 200);
    // The model applies the same remove-then-insert-at-index rule the service is expected to
    // follow.
    model.erase(std::find(model.begin(), model.end(), title));
    model.insert(model.begin() + to_position, title);
    ASSERT_EQ(titles(Person::owner, queue), model) << "after step " << step;
  }
  // After 40 moves, all six placements still hold distinct sort values, so no two tie.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT sort_card) FROM card_pivots WHERE pipeline_id = " +
                  std::to_string(queue)),
            6);
}

// Several people dragging at once never lose, duplicate or tie a placement.
TEST_F(CardOrderTest, ConcurrentMovesKeepAPermutation) {
  const json environment = make_environment("public");
  const int64_t queue = add_section(environment, "Fila")["id"];
  std::vector<int64_t> pivots;
  std::set<std::string> expected;
  for (int i = 0; i < 12; ++i) {
    const std::string title = "T" + std::to_string(i);
    pivots.push_back(pivot_of(add_item(Person::owner, environment, queue, title)));
    expected.insert(title);
  }
  std::vector<std::thread> movers;
  std::atomic<int> failures = 0;
  // Three people who can all order in a public environment, each on its own thread.
  const std::array people = {Person::owner, Person::complete_access, Person::edit};
  for (size_t worker = 0; worker < people.size(); ++worker)
    movers.emplace_back([&, worker] {
      for (int step = 0; step < 15; ++step) {
        // The placement index is (worker*5 + step*7) % 12; worker 1 at step 2 picks (5+14)%12 = 7.
        // The position (step*3 + worker) % 13 runs from 0 to 12, one past the last index.
        const int64_t pivot = pivots[(worker * 5 + step * 7) % pivots.size()];
        // failures is atomic because all three threads may increment it at once.
        if (order(people[worker], pivot, queue, (step * 3 + worker) % 13).status != 200)
          ++failures;
      }
    });
  for (auto& mover : movers)
    mover.join();
  EXPECT_EQ(failures, 0);
  const auto after = titles(Person::owner, queue);
  // Equal size plus equal sets means no title was lost or duplicated.
  EXPECT_EQ(after.size(), expected.size());
  EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), expected);
  // Twelve distinct sort values means no two placements tie.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT sort_card) FROM card_pivots WHERE pipeline_id = " +
                  std::to_string(queue)),
            12);
}

TEST_F(CardOrderTest, RefusesForeignSectionsAndBadBodies) {
  const json environment = make_environment("public");
  const json elsewhere = make_environment("public", "Outro");
  const int64_t queue = add_section(environment, "Fila")["id"];
  const int64_t foreign = add_section(elsewhere, "Alheia")["id"];
  const json item = add_item(Person::owner, environment, queue, "A");
  const int64_t pivot = pivot_of(item);
  struct Row {
    std::string name;
    json body;
    long status;
  };
  // An unknown placement gets 404. Every other malformed or foreign value, including text, an
  // object, a missing position and an array body, gets 422.
  const std::vector<Row> rows = {
      {"section of another environment",
       {{"card_pivots_id", pivot}, {"pipeline_id", foreign}, {"to_position", 0}},
       422},
      {"unknown placement",
       {{"card_pivots_id", 987654}, {"pipeline_id", queue}, {"to_position", 0}},
       404},
      {"text for a placement",
       {{"card_pivots_id", "1 OR 1=1"}, {"pipeline_id", queue}, {"to_position", 0}},
       422},
      {"object for a section",
       {{"card_pivots_id", pivot}, {"pipeline_id", {{"$gt", 0}}}, {"to_position", 0}},
       422},
      {"missing position", {{"card_pivots_id", pivot}, {"pipeline_id", queue}}, 422},
      {"text position",
       {{"card_pivots_id", pivot}, {"pipeline_id", queue}, {"to_position", "'; DROP TABLE x"}},
       422},
      {"array body", json::array({1, 2}), 422},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto answer = call(Person::owner, "PUT", "/card/order", row.body);
    EXPECT_EQ(answer.status, row.status) << answer.body;
  }
  // After every refusal, A is still in its original section.
  EXPECT_EQ(titles(Person::owner, queue), std::vector<std::string>{"A"});
}

TEST_F(CardOrderTest, MovingNeedsEditAndSightOfTheItem) {
  // Each operation builds its own section and items inside the environment that expect_access
  // supplies. "order" moves B to the top past A; "order restricted" moves a restricted item.
  const std::map<std::string, Operation> operations = {
      {"order",
       [this](WorkFixture& fixture, Person person, const json& environment) {
         const int64_t queue = add_section(environment, "Fila")["id"];
         add_item(Person::owner, environment, queue, "A");
         const json item = add_item(Person::owner, environment, queue, "B");
         return fixture.call(
             person, "PUT", "/card/order",
             {{"card_pivots_id", pivot_of(item)}, {"pipeline_id", queue}, {"to_position", 0}});
       }},
      {"order restricted",
       [this](WorkFixture& fixture, Person person, const json& environment) {
         const int64_t queue = add_section(environment, "Fila")["id"];
         const json item = add_item(Person::owner, environment, queue, "B");
         restrict(item["id"]);
         return fixture.call(
             person, "PUT", "/card/order",
             {{"card_pivots_id", pivot_of(item)}, {"pipeline_id", queue}, {"to_position", 0}});
       }},
  };
  // owner, complete_access, edit, comment, view, company member, other company
  expect_access(
      {
          {"order", "public", {200, 200, 200, 403, 403, 200, 404}},
          {"order", "private", {200, 200, 200, 403, 403, 403, 404}},
          {"order restricted", "public", {200, 200, 403, 403, 403, 403, 404}},
      },
      operations);
}

}  // namespace
}  // namespace tovu::testing
