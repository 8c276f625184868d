/*
 * Builds the cast for work-area tests. SetUp signs up one account per Person and has the owner and
 * the outsider each create a company through the API. It then adds every other person to the
 * owner's company as "member" through direct SQL. call sends each person's token with their own
 * company's scope header, make_environment creates an environment and grants the four roles, and
 * expect_access runs a whole table of operations against fresh environments.
 */
#include "work_fixture.hpp"

namespace tovu::testing {

using nlohmann::json;

// The names are also the role strings that make_environment passes to grant, and the source of
// each email tag. The final return covers values outside the enumerators.
std::string person_name(Person person) {
  switch (person) {
    case Person::owner:
      return "owner";
    case Person::complete_access:
      return "complete_access";
    case Person::edit:
      return "edit";
    case Person::comment:
      return "comment";
    case Person::view:
      return "view";
    case Person::company_member:
      return "company member without a role";
    case Person::outsider:
      return "member of another company";
  }
  return "?";
}

namespace {

// Any status other than 201 throws, which stops SetUp.
json create_company(const Api& api, const SignedIn& user, const std::string& name) {
  auto created = api.post("/enterprise",
                          {{"name", name},
                           {"description", ""},
                           {"photo", ""},
                           {"links", json::array()},
                           {"is_new_enterprise", true}},
                          user.token);
  if (created.status != 201)
    throw std::runtime_error("company creation failed: " + created.body);
  return created.json()["enterprise"];
}

}  // namespace

void WorkFixture::SetUp() {
  for (Person person : kEveryone) {
    const std::string tag = person_name(person).substr(0, person_name(person).find(' '));
    people_[person] = sign_up(api_, tag + "@example.com", "Pessoa " + tag);
  }
  company_ = create_company(api_, as(Person::owner), "Acme");
  other_company_ = create_company(api_, as(Person::outsider), "Outra");
  for (Person person : kEveryone) {
    // The owner and the outsider are skipped, so the outsider belongs only to the company they
    // created.
    if (person != Person::owner && person != Person::outsider)
      join_company(company_id(), as(person).id, "member");
  }
}

void WorkFixture::join_company(int64_t company_id, int64_t user_id, const std::string& role) {
  run_sql(service_.data_dir(),
          "INSERT INTO enterprise_members (enterprise_id, user_id, role, created_at) VALUES (" +
              std::to_string(company_id) + ", " + std::to_string(user_id) + ", '" + role +
              "', '2026-01-01T00:00:00.000000Z')");
}

SignedIn WorkFixture::add_company_member(const std::string& email, const std::string& name) {
  SignedIn person = sign_up(api_, email, name);
  join_company(company_id(), person.id, "member");
  return person;
}

HttpResult WorkFixture::call(Person person, const std::string& method, const std::string& path,
                             const json& body) const {
  // The outsider's requests carry their own company's uuid, so they act from inside another
  // company.
  const json& company = person == Person::outsider ? other_company_ : company_;
  return api_.call(method, path, body, as(person).token,
                   {"X-Enterprise-Id: " + company["uuid"].get<std::string>()});
}

json WorkFixture::make_environment(const std::string& visibility, const std::string& name) {
  auto created = call(Person::owner, "POST", "/environment",
                      {{"name", name},
                       {"user_id", as(Person::owner).id},
                       {"enterprise_id", company_id()},
                       {"permission", visibility},
                       {"photo", ""},
                       {"color", "#3b82f6"},
                       {"folder_id", nullptr},
                       {"lead", true}});
  if (created.status != 201)
    throw std::runtime_error("environment creation failed: " + created.body);
  json environment = created.json()["environment"];
  const int64_t id = environment["id"];
  // The owner and company_member get no grant, so company_member stays a company member with no
  // role here. Each role string equals the person's name, for example "edit".
  for (Person person : {Person::complete_access, Person::edit, Person::comment, Person::view})
    grant(id, person, person_name(person));
  return environment;
}

void WorkFixture::grant(int64_t environment_id, Person person, const std::string& role) {
  auto granted =
      call(Person::owner, "POST", "/permission-environment",
           {{"environment_id", environment_id}, {"user_id", as(person).id}, {"permission", role}});
  // Unlike creation, a grant must answer 200; anything else throws.
  if (granted.status != 200)
    throw std::runtime_error("granting " + role + " failed: " + granted.body);
}

void WorkFixture::expect_access(const std::vector<AccessRow>& rows,
                                const std::map<std::string, Operation>& operations) {
  for (const auto& row : rows) {
    const Operation& operation = operations.at(row.operation);
    // row.statuses is indexed by position in kEveryone, so its order must match that array.
    for (size_t i = 0; i < kEveryone.size(); ++i) {
      const Person person = kEveryone[i];
      // Each cell gets a new environment, so an operation by one person (a deletion, say) cannot
      // change the next cell. A row of seven people makes seven environments and 28 grants.
      const json environment = make_environment(row.visibility, row.operation);
      const HttpResult result = operation(*this, person, environment);
      EXPECT_EQ(result.status, row.statuses[i])
          << row.operation << " on a " << row.visibility << " environment by "
          << person_name(person) << ": " << result.body;
    }
  }
}

}  // namespace tovu::testing
