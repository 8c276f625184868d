/*
 * Tests the folder and sidebar endpoints: nesting depth, re-parenting on delete, edit rules,
 * company roles, filing environments at positions in the caller's layout map, checks on that map,
 * favourites and what each person's sidebar shows. FoldersTest adds request helpers over
 * WorkFixture, and most of them create as the owner. Tree, collect and tree_of flatten a sidebar
 * answer into name-keyed maps, so a whole tree can be compared in one expectation. records_in and
 * ids_of pull environment records and ids out of the same answer.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "realtime_client.hpp"
#include "work_fixture.hpp"

namespace tovu::testing {
namespace {

using nlohmann::json;

class FoldersTest : public WorkFixture {
 protected:
  // parent_id is sent as JSON null when no parent is given, and the company defaults to the
  // fixture's own company. The emoji is fixed.
  HttpResult create_folder(Person person, const std::string& name,
                           std::optional<int64_t> parent = std::nullopt,
                           std::optional<int64_t> company = std::nullopt) {
    return call(person, "POST", "/folder",
                {{"name", name},
                 {"parent_id", parent ? json(*parent) : json()},
                 {"enterprise_id", company.value_or(company_id())},
                 {"emoji", "📁"}});
  }
  // A folder made by the company's owner; its id.
  int64_t folder(const std::string& name, std::optional<int64_t> parent = std::nullopt) {
    auto created = create_folder(Person::owner, name, parent);
    EXPECT_EQ(created.status, 201) << created.body;
    // Reported with EXPECT, not ASSERT, so a failed create still lets the test run on and report
    // further.
    return created.json()["folder"]["id"].get<int64_t>();
  }
  // The target is text, so tests can pass an id, the word null for the root, or leave the
  // parameter out.
  HttpResult move_folder(Person person, int64_t folder, const std::string& to) {
    return call(person, "GET",
                "/folder/move-folder-to-folder?folder_id=" + std::to_string(folder) +
                    "&folder_to_id=" + to);
  }
  HttpResult move_item(Person person, int64_t environment, std::optional<int64_t> target,
                       std::optional<int64_t> position = std::nullopt) {
    // A missing target is sent as null, meaning the root; position is only sent when given, so the
    // server's default placement can be tested.
    json body = {{"item_type", "environment"},
                 {"item_id", environment},
                 {"target_folder_id", target ? json(*target) : json()}};
    if (position)
      body["position"] = *position;
    return call(person, "POST", "/folder/move-item", body);
  }
  json sidebar(Person person) {
    // Asks for the caller's own user id, so it only reads a sidebar the person may see.
    auto answer = call(person, "GET",
                       "/folder?enterprise_id=" + std::to_string(company_id()) +
                           "&user_id=" + std::to_string(as(person).id));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json();
  }
  // An environment's id, filed by the owner into `target` (the root when none).
  int64_t environment_in(std::optional<int64_t> target, const std::string& visibility = "public",
                         const std::string& name = "Projeto") {
    const int64_t id = make_environment(visibility, name)["id"];
    // Nothing is moved for the root, since a new environment starts there.
    if (target) {
      EXPECT_EQ(move_item(Person::owner, id, target).status, 200);
    }
    return id;
  }
};

// Every folder of a sidebar answer by name, with its parent's name ("" at the root), and the
// names of the environments filed in it ("/" holds the root ones).
struct Tree {
  // Keyed by folder name, so folder names must be unique within a test.
  std::map<std::string, std::string> parent_of;
  // The root's environments are listed under "/", which no folder name in these tests uses.
  std::map<std::string, std::vector<std::string>> environments_in;
};

void collect(const json& folder, const std::string& parent, Tree& tree) {
  const std::string name = folder["name"];
  tree.parent_of[name] = parent;
  // A folder has a null parent_id exactly when it was found at the top level.
  EXPECT_EQ(folder["parent_id"].is_null(), parent.empty()) << name;
  for (const auto& environment : folder["environments"])
    tree.environments_in[name].push_back(environment["name"]);
  for (const auto& child : folder["children"])
    collect(child, name, tree);
}

Tree tree_of(const json& sidebar) {
  Tree tree;
  // Top-level folders come wrapped in an object under the key folder.
  for (const auto& wrapped : sidebar["folders"])
    collect(wrapped["folder"], "", tree);
  for (const auto& environment : sidebar["environments"])
    tree.environments_in["/"].push_back(environment["name"]);
  return tree;
}

// Every environment record a sidebar answer holds, in folders, at the root and as favourites.
std::vector<json> records_in(const json& sidebar) {
  std::vector<json> records;
  // Held in std::function because a lambda cannot call itself by name otherwise.
  std::function<void(const json&)> walk = [&](const json& folder) {
    for (const auto& environment : folder["environments"])
      records.push_back(environment);
    for (const auto& child : folder["children"])
      walk(child);
  };
  for (const auto& wrapped : sidebar["folders"])
    walk(wrapped["folder"]);
  // Root and favourite lists are added too, so a favourite environment appears twice in the
  // result.
  for (const char* list : {"environments", "favorite_environments"})
    for (const auto& environment : sidebar[list])
      records.push_back(environment);
  return records;
}

std::vector<int64_t> ids_of(const json& environments) {
  std::vector<int64_t> ids;
  // Keeps the answer's order, so comparisons also check the ordering.
  for (const auto& environment : environments)
    ids.push_back(environment["id"]);
  return ids;
}

TEST_F(FoldersTest, DepthStopsAtTheFourthLevelAndFoldersNeverEnterThemselves) {
  // a, b, c and d form a four-level chain, e has one child f, and g is a lone root folder.
  const int64_t a = folder("a");
  const int64_t b = folder("b", a);
  const int64_t c = folder("c", b);
  const int64_t d = folder("d", c);
  const int64_t e = folder("e");
  const int64_t f = folder("f", e);
  const int64_t g = folder("g");
  // Made by the other company's member, so only the company boundary can explain the refusals that
  // use it.
  const int64_t foreign =
      create_folder(Person::outsider, "x", std::nullopt, other_company_id()).json()["folder"]["id"];
  const auto id = [](int64_t folder) { return std::to_string(folder); };

  struct Case {
    std::string what;
    std::function<HttpResult()> request;
    long status;
  };
  // In order: the refusals leave the tree as it was, the moves at the end build on each other.
  const std::vector<Case> cases = {
      {"create below the fourth level", [&] { return create_folder(Person::owner, "deep", d); },
       422},
      {"create on the fourth level", [&] { return create_folder(Person::owner, "h", c); }, 201},
      {"create below another company's folder",
       [&] { return create_folder(Person::owner, "alien", foreign); }, 422},
      {"move a folder whose child would land on a fifth level",
       [&] { return move_folder(Person::owner, e, id(c)); }, 422},
      {"move a folder into its descendant", [&] { return move_folder(Person::owner, a, id(d)); },
       422},
      {"move a folder into itself", [&] { return move_folder(Person::owner, a, id(a)); }, 422},
      {"move into another company's folder",
       [&] { return move_folder(Person::owner, a, id(foreign)); }, 422},
      {"move a folder into its child", [&] { return move_folder(Person::owner, e, id(f)); }, 422},
      {"move a leaf into itself", [&] { return move_folder(Person::owner, g, id(g)); }, 422},
      {"move a leaf below the fourth level", [&] { return move_folder(Person::owner, g, id(d)); },
       422},
      {"move without a target",
       [&] {
         // Leaves out folder_to_id entirely, which differs from sending null for the root.
         return call(Person::owner, "GET", "/folder/move-folder-to-folder?folder_id=" + id(g));
       },
       422},
      {"move a leaf onto the fourth level", [&] { return move_folder(Person::owner, g, id(c)); },
       200},
      {"move a folder with a child to the third level",
       [&] { return move_folder(Person::owner, e, id(b)); }, 200},
      {"move a subtree to the root", [&] { return move_folder(Person::owner, b, "null"); }, 200},
      {"move a subtree three levels high back below a root folder",
       [&] { return move_folder(Person::owner, b, id(a)); }, 200},
  };
  // EXPECT, not ASSERT, so every step runs and the later moves still build on the earlier ones.
  for (const auto& step : cases) {
    const auto answer = step.request();
    EXPECT_EQ(answer.status, step.status) << step.what << ": " << answer.body;
  }

  // The trace runs as follows. g moves under c (level 4). e moves under b, so e is on level 3 and
  // f on level 4. b goes to the root, lifting c, d, e, f, g and h one level. Then b goes back
  // under a, which restores the depths. The refused steps changed nothing.
  const std::map<std::string, std::string> expected = {
      {"a", ""}, {"b", "a"}, {"c", "b"}, {"d", "c"}, {"h", "c"}, {"g", "c"}, {"e", "b"}, {"f", "e"},
  };
  EXPECT_EQ(tree_of(sidebar(Person::owner)).parent_of, expected);
}

TEST_F(FoldersTest, DeletingAFolderMovesWhatItHeldToItsParent) {
  const int64_t top = folder("top");
  const int64_t middle = folder("middle", top);
  folder("inner", middle);
  // A private environment, so the broadcast below must not carry its name.
  const int64_t held = environment_in(middle, "private", "held");
  environment_in(top, "public", "beside");

  RealtimeClient watcher(service_.base_url());
  // Subscribed before the delete, so the move event cannot be missed.
  watcher.subscribe("private-enterprise." + std::to_string(company_id()),
                    realtime_secret(service_.data_dir()));
  ASSERT_EQ(call(Person::owner, "DELETE", "/folder/" + std::to_string(middle)).status, 200);
  auto tree = tree_of(sidebar(Person::owner));
  // middle is gone, and both its child folder and its environment now hang from top.
  EXPECT_EQ(tree.parent_of, (std::map<std::string, std::string>{{"top", ""}, {"inner", "top"}}));
  // The moved environment is listed ahead of the one top already held.
  EXPECT_EQ(tree.environments_in["top"], (std::vector<std::string>{"held", "beside"}));
  // The company hears that the environment moved, without the name of a private one.
  const auto news = watcher.next("environment.updated");
  ASSERT_TRUE(news.has_value());
  // The event holds only the id, with no name or other fields of the private environment.
  EXPECT_EQ(news->at("data")["environment"], (json{{"id", held}}));

  ASSERT_EQ(call(Person::owner, "DELETE", "/folder/" + std::to_string(top)).status, 200);
  tree = tree_of(sidebar(Person::owner));
  // Deleting a root folder sends its contents to the root.
  EXPECT_EQ(tree.parent_of, (std::map<std::string, std::string>{{"inner", ""}}));
  EXPECT_EQ(tree.environments_in["/"], (std::vector<std::string>{"held", "beside"}));
  // A second delete of the same folder gets 404.
  EXPECT_EQ(call(Person::owner, "DELETE", "/folder/" + std::to_string(top)).status, 404);
}

TEST_F(FoldersTest, EditingChangesNameAndIconButNeverTheParent) {
  const int64_t parent = folder("parent");
  const int64_t edited = folder("before", parent);
  const std::string path = "/folder/" + std::to_string(edited);
  // parent_id null is sent on purpose: an edit must ignore it instead of moving the folder to the
  // root.
  auto answer =
      call(Person::owner, "PUT", path,
           {{"name", "  after  "}, {"parent_id", nullptr}, {"emoji", "🚀"}, {"color", "#ff0000"}});
  ASSERT_EQ(answer.status, 200) << answer.body;
  // The name comes back with its surrounding spaces trimmed.
  EXPECT_EQ(answer.json()["folder"]["name"], "after");
  EXPECT_EQ(answer.json()["folder"]["parent_id"], parent);
  EXPECT_EQ(answer.json()["folder"]["emoji"], "🚀");
  EXPECT_EQ(answer.json()["folder"]["color"], "#ff0000");

  // Limits checked: a name must be non-blank, non-null, at most 255 characters and on one line;
  // emoji and colour allow at most 32 characters.
  const std::vector<std::pair<std::string, json>> refused = {
      {"blank name", {{"name", " \t "}}},
      {"null name", {{"name", nullptr}}},
      {"name past 255 characters", {{"name", std::string(256, 'n')}}},
      {"name with a line break", {{"name", "a\nb"}}},
      {"emoji past 32 characters", {{"emoji", std::string(33, 'e')}}},
      {"colour past 32 characters", {{"color", std::string(33, 'c')}}},
  };
  for (const auto& [what, body] : refused)
    EXPECT_EQ(call(Person::owner, "PUT", path, body).status, 422) << what;
  // A blank name is refused on create as well as on edit.
  EXPECT_EQ(create_folder(Person::owner, "   ").status, 422);
  // No refused edit was applied: the folder is still named after, under parent.
  EXPECT_EQ(tree_of(sidebar(Person::owner)).parent_of,
            (std::map<std::string, std::string>{{"parent", ""}, {"after", "parent"}}));
}

TEST_F(FoldersTest, FolderWritesBelongToTheCompanysOwnersAndManagers) {
  // Gives the complete_access person the company role manager, so that row tests a manager, not an
  // environment role.
  run_sql(service_.data_dir(), "UPDATE enterprise_members SET role = 'manager' WHERE user_id = " +
                                   std::to_string(as(Person::complete_access).id));
  const int64_t target = folder("target");
  struct Case {
    Person person;
    // Expected statuses for the four writes, in the order each row of the loop performs them.
    long create, edit, move, remove;
  };
  const std::vector<Case> cases = {
      {Person::owner, 201, 200, 200, 200},
      {Person::complete_access, 201, 200, 200, 200},  // a manager of the company
      {Person::edit, 403, 403, 403, 403},             // plain members, whatever their roles
      {Person::company_member, 403, 403, 403, 403},
      {Person::outsider, 403, 404, 404, 404},
  };
  for (const auto& c : cases) {
    const std::string who = person_name(c.person);
    // Each person works on a folder the owner made just for them, so one row's delete never
    // touches the next row.
    const int64_t mine = folder("mine " + who);
    const std::string path = "/folder/" + std::to_string(mine);
    EXPECT_EQ(create_folder(c.person, "new " + who).status, c.create) << who;
    EXPECT_EQ(call(c.person, "PUT", path, {{"name", "renamed"}}).status, c.edit) << who;
    EXPECT_EQ(move_folder(c.person, mine, std::to_string(target)).status, c.move) << who;
    EXPECT_EQ(call(c.person, "DELETE", path).status, c.remove) << who;
  }
  // Reading the sidebar is for every member.
  EXPECT_EQ(tree_of(sidebar(Person::company_member)).parent_of.count("target"), 1u);
}

TEST_F(FoldersTest, FilingPlacesTheEnvironmentAtItsPositionInTheCallersLayout) {
  const int64_t shelf = folder("shelf");
  // Three environments filed into shelf one after another, which sets their starting order.
  const std::vector<int64_t> placed = {environment_in(shelf), environment_in(shelf),
                                       environment_in(shelf)};
  const int64_t moved = environment_in(std::nullopt);
  const int64_t left = environment_in(std::nullopt);
  const int64_t right = environment_in(std::nullopt);
  // An empty key reads the top-level layout map; a folder key reads that folder's sort map. Only
  // ambiente_ keys are kept; sorting by position and stripping the nine-character prefix turns
  // them into environment ids.
  const auto shown_in = [&](const std::string& key_of_list) {
    const json style = sidebar(Person::owner)["sidebar_style"];
    const json& list = key_of_list.empty() ? style : style[key_of_list]["sort"];
    std::vector<std::pair<double, int64_t>> order;
    for (const auto& [key, position] : list.items())
      if (key.starts_with("ambiente_"))
        order.emplace_back(position.get<double>(), std::stoll(key.substr(9)));
    std::sort(order.begin(), order.end());
    std::vector<int64_t> ids;
    for (const auto& [position, id] : order)
      ids.push_back(id);
    return ids;
  };
  const std::string shelf_key = "folder_" + std::to_string(shelf);
  ASSERT_EQ(shown_in(shelf_key), placed);

  struct Case {
    std::optional<int64_t> position;
    std::vector<int64_t> order;
  };
  // Position 0 files first and 2 files third. No position and 99 both file last, and -4 files
  // first.
  const std::vector<Case> cases = {
      {0, {moved, placed[0], placed[1], placed[2]}},
      {2, {placed[0], placed[1], moved, placed[2]}},
      {std::nullopt, {placed[0], placed[1], placed[2], moved}},
      {99, {placed[0], placed[1], placed[2], moved}},
      {-4, {moved, placed[0], placed[1], placed[2]}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(move_item(Person::owner, moved, shelf, c.position).status, 200);
    EXPECT_EQ(shown_in(shelf_key), c.order) << "position " << c.position.value_or(-1);
    // Each round moves the environment back to root position 1, between left and right, so shelf
    // starts every round with its three.
    ASSERT_EQ(move_item(Person::owner, moved, std::nullopt, 1).status, 200);
    EXPECT_EQ(shown_in(""), (std::vector<int64_t>{left, moved, right}));
  }
  auto tree = tree_of(sidebar(Person::owner));
  // After the loop shelf again holds just its three environments.
  EXPECT_EQ(tree.environments_in["shelf"].size(), 3u);

  const int64_t foreign =
      create_folder(Person::outsider, "x", std::nullopt, other_company_id()).json()["folder"]["id"];
  const int64_t hidden = make_environment("private")["id"];
  struct Refusal {
    std::string what;
    HttpResult answer;
    long status;
  };
  // The requests run while this list is built, in order. The complete_access row really files the
  // environment into shelf; the rows after it do not depend on where it sits.
  const std::vector<Refusal> refusals = {
      {"a folder as the item",
       call(Person::owner, "POST", "/folder/move-item",
            {{"item_type", "folder"}, {"item_id", shelf}, {"target_folder_id", nullptr}}),
       422},
      {"another company's folder", move_item(Person::owner, moved, foreign), 422},
      {"a role below complete_access", move_item(Person::edit, moved, shelf), 403},
      {"complete_access", move_item(Person::complete_access, moved, shelf), 200},
      {"a member without a role in a private one", move_item(Person::company_member, hidden, shelf),
       403},
      {"another company", move_item(Person::outsider, moved, std::nullopt), 404},
  };
  for (const auto& r : refusals)
    EXPECT_EQ(r.answer.status, r.status) << r.what << ": " << r.answer.body;
}

TEST_F(FoldersTest, TheLayoutMapIsCheckedAndARefusalKeepsTheStoredOne) {
  const auto store = [&](const json& style) {
    // Stored as a view role, since the layout map belongs to the caller and not to the
    // environment.
    return call(Person::view, "PUT", "/folder/sidebar-style",
                {{"sidebar_style", style}, {"enterprise_id", company_id()}});
  };
  // Adds ambiente_ entries until the dumped map reaches at least the given number of bytes.
  const auto map_of_size = [](size_t bytes) {
    json style = json::object();
    for (int n = 1; style.dump().size() < bytes; ++n)
      style["ambiente_" + std::to_string(n)] = n;
    return style;
  };
  // A folder entry may be a number or an object with position, is_open and sort; environment
  // entries are numbers, fractions included.
  const json good = {
      {"folder_3",
       {{"position", 0}, {"is_open", true}, {"sort", {{"ambiente_7", 1}, {"folder_4", 0}}}}},
      {"folder_4", 2},
      {"ambiente_9", 1.5}};
  auto stored = store(good);
  ASSERT_EQ(stored.status, 200) << stored.body;
  EXPECT_EQ(stored.json()["data"], good);
  const json large = map_of_size(60 * 1024);
  // 60 KiB is accepted, and good is then stored again so the final check compares with it.
  ASSERT_EQ(store(large).status, 200);
  ASSERT_EQ(store(good).status, 200);

  const std::vector<std::pair<std::string, json>> refused = {
      {"a list", json::array({1, 2})},
      {"text", "folder_1"},
      {"null", nullptr},
      {"an unknown key", {{"pasta_1", 1}}},
      {"an id that is not a number", {{"ambiente_x", 1}}},
      {"an id with a leading zero", {{"folder_01", 1}}},
      {"an environment as an object", {{"ambiente_1", {{"position", 1}}}}},
      {"a folder as text", {{"folder_1", "1"}}},
      {"a position as text", {{"folder_1", {{"position", "1"}}}}},
      {"is_open as a number", {{"folder_1", {{"is_open", 1}}}}},
      {"sort as a list", {{"folder_1", {{"sort", json::array()}}}}},
      {"an unknown key in sort", {{"folder_1", {{"sort", {{"card_1", 1}}}}}}},
      {"a sort position as text", {{"folder_1", {{"sort", {{"ambiente_2", "1"}}}}}}},
      {"an unknown member of a folder", {{"folder_1", {{"colour", "red"}}}}},
      {"more than 64 KiB", map_of_size(64 * 1024 + 1)},
  };
  for (const auto& [what, style] : refused) {
    const auto answer = store(style);
    EXPECT_EQ(answer.status, 422) << what;
    EXPECT_TRUE(answer.json()["errors"].contains("sidebar_style")) << what << ": " << answer.body;
  }
  // After every refusal the stored map is still good.
  EXPECT_EQ(sidebar(Person::view)["sidebar_style"], good);
  // Each person keeps their own map.
  EXPECT_EQ(sidebar(Person::edit)["sidebar_style"], json::object());
}

TEST_F(FoldersTest, AFavouriteTakesTheWantedStateAndTogglesWithoutOne) {
  const int64_t environment = make_environment("private")["id"];
  const std::string path = "/environment/" + std::to_string(environment) + "/favorite";
  struct Case {
    json body;
    bool favorite;
  };
  // The explicit value is idempotent: true twice stays true. A null body toggles, taking true to
  // false and back. false twice stays false. An empty object carries no favorite key, so it also
  // toggles, false to true.
  const std::vector<Case> cases = {
      {{{"favorite", true}}, true},
      {{{"favorite", true}}, true},
      {nullptr, false},
      {nullptr, true},
      {{{"favorite", false}}, false},
      {{{"favorite", false}}, false},
      {json::object(), true},
  };
  for (const auto& c : cases) {
    auto answer = call(Person::view, "POST", path, c.body);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json(), (json{{"favorite", c.favorite}, {"environment_id", environment}}))
        << c.body;
    EXPECT_EQ(ids_of(sidebar(Person::view)["favorite_environments"]),
              c.favorite ? std::vector<int64_t>{environment} : std::vector<int64_t>{})
        << c.body;
  }
  // The value must be a JSON boolean, not a string.
  EXPECT_EQ(call(Person::view, "POST", path, {{"favorite", "yes"}}).status, 422);
  // A company member without a role in this private environment gets 403; another company gets
  // 404.
  EXPECT_EQ(call(Person::company_member, "POST", path, {{"favorite", true}}).status, 403);
  EXPECT_EQ(call(Person::outsider, "POST", path, {{"favorite", true}}).status, 404);
  // Another person's favourites are their own.
  EXPECT_EQ(sidebar(Person::edit)["favorite_environments"], json::array());
}

TEST_F(FoldersTest, TheSidebarShowsOnlyWhatTheCallerMaySee) {
  const int64_t top = folder("top");
  const int64_t sub = folder("sub", top);
  const int64_t at_root = environment_in(std::nullopt, "public", "root public");
  const int64_t in_sub = environment_in(sub, "public", "sub public");
  const int64_t in_top = environment_in(top, "public", "top public");
  environment_in(top, "private", "top private");
  create_folder(Person::outsider, "their folder", std::nullopt, other_company_id());
  // The company member favours three public environments: one at the root, one in sub and one in
  // top.
  for (int64_t favorite : {at_root, in_sub, in_top})
    call(Person::company_member, "POST", "/environment/" + std::to_string(favorite) + "/favorite",
         {{"favorite", true}});

  // A role shows a private environment; a company member without one sees the public ones.
  auto seen = tree_of(sidebar(Person::view));
  // The view role shows the private environment as well, listed after the public one.
  EXPECT_EQ(seen.environments_in["top"], (std::vector<std::string>{"top public", "top private"}));
  const json members = sidebar(Person::company_member);
  seen = tree_of(members);
  EXPECT_EQ(seen.parent_of, (std::map<std::string, std::string>{{"top", ""}, {"sub", "top"}}));
  EXPECT_EQ(seen.environments_in["top"], (std::vector<std::string>{"top public"}));
  EXPECT_EQ(seen.environments_in["sub"], (std::vector<std::string>{"sub public"}));
  EXPECT_EQ(seen.environments_in["/"], (std::vector<std::string>{"root public"}));
  // Favourites: filed directly in a root folder first, then deeper, then at the root.
  EXPECT_EQ(ids_of(members["favorite_environments"]),
            (std::vector<int64_t>{in_top, in_sub, at_root}));
  EXPECT_EQ(members["sidebar_style"], json::object());

  // One folder's page: its environments the caller may see, the first of them, its path.
  auto page = call(Person::company_member, "GET", "/folder/" + std::to_string(sub));
  // The folder page is for a company member, who sees only public environments.
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_EQ(page.json()["folder"]["name"], "sub");
  EXPECT_EQ(ids_of(page.json()["folder"]["environments"]), (std::vector<int64_t>{in_sub}));
  // environment is the first visible environment of the folder.
  EXPECT_EQ(page.json()["environment"]["id"], in_sub);
  // The breadcrumb runs from the root folder down to the folder asked for.
  EXPECT_EQ(page.json()["breadcrumb"],
            (json::array({{{"id", top}, {"name", "top"}, {"type", "FOLDER"}},
                          {{"id", sub}, {"name", "sub"}, {"type", "FOLDER"}}})));
  page = call(Person::company_member, "GET", "/folder/" + std::to_string(top));
  EXPECT_EQ(ids_of(page.json()["folder"]["environments"]), (std::vector<int64_t>{in_top}));

  // Each record is the one the environment list answers, field settings and escapes included.
  environment_in(sub, "public", "Café 🚀");
  // Names with non-ASCII characters, quotes and backslashes check that records survive escaping.
  environment_in(sub, "public", "a \"quoted\" \\ name");
  // Field-visibility rows for one environment, so the compared records include field settings.
  run_sql(service_.data_dir(),
          "INSERT INTO environment_field_visibility (environment_id, field, view_option, "
          "updated_at) VALUES (" +
              std::to_string(in_top) + ", 'due_date', 'NONE', '2026-01-01'), (" +
              std::to_string(in_top) + ", 'labels', 'CARD', '2026-01-01')");
  for (Person person : {Person::view, Person::company_member}) {
    auto listed =
        call(person, "GET", "/environment/user?enterprise_id=" + std::to_string(company_id()));
    ASSERT_EQ(listed.status, 200) << listed.body;
    std::map<int64_t, json> by_id;
    const json answer = listed.json();
    for (const auto& record : answer["environments"])
      by_id[record["id"].get<int64_t>()] = record;
    // Sidebar records and environment-list records must be equal field for field.
    const auto records = records_in(sidebar(person));
    // The company member's three favourites appear once in their folders or at the root and again
    // in the favourite list; the view role has no favourites.
    EXPECT_EQ(records.size(), by_id.size() + (person == Person::company_member ? 3 : 0));
    for (const auto& record : records)
      EXPECT_EQ(record, by_id[record["id"].get<int64_t>()]) << person_name(person);
  }

  const std::string ours = "/folder?enterprise_id=" + std::to_string(company_id());
  struct Refusal {
    std::string what;
    HttpResult answer;
    long status;
  };
  // Another company and another person's sidebar answer 403; folder pages that are another
  // company's or missing answer 404.
  const std::vector<Refusal> refusals = {
      {"another company's sidebar", call(Person::outsider, "GET", ours), 403},
      {"another person's sidebar",
       call(Person::view, "GET", ours + "&user_id=" + std::to_string(as(Person::edit).id)), 403},
      {"another company's folder page",
       call(Person::outsider, "GET", "/folder/" + std::to_string(top)), 404},
      {"a missing folder page", call(Person::owner, "GET", "/folder/999999"), 404},
  };
  for (const auto& r : refusals)
    EXPECT_EQ(r.answer.status, r.status) << r.what << ": " << r.answer.body;
}

}  // namespace
}  // namespace tovu::testing
