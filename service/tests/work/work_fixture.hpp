#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api.hpp"

namespace tovu::testing {

// Who acts in the work area's tests: one person per environment role, a member of the company
// with no role of their own, and a member of another company.
enum class Person { owner, complete_access, edit, comment, view, company_member, outsider };
inline constexpr std::array kEveryone = {
    Person::owner, Person::complete_access, Person::edit,    Person::comment,
    Person::view,  Person::company_member,  Person::outsider};
std::string person_name(Person person);

class WorkFixture;

// One request of an access table, made by `person` on a fresh `environment` record.
using Operation = std::function<HttpResult(WorkFixture& fixture, Person person,
                                           const nlohmann::json& environment)>;

// The statuses one operation answers each person (in kEveryone's order) on an environment of
// one visibility.
struct AccessRow {
  std::string operation;
  std::string visibility;  // "public" or "private"
  std::array<long, kEveryone.size()> statuses;
};

// A fresh service with a company of those people, set up through the API (company membership,
// which has no API yet, straight in the database). Environments come from make_environment.
class WorkFixture : public ::testing::Test {
 public:
  const SignedIn& as(Person person) const { return people_.at(person); }
  int64_t company_id() const { return company_["id"].get<int64_t>(); }
  int64_t other_company_id() const { return other_company_["id"].get<int64_t>(); }

  // A request from `person` with their token and their company's scope header, as the web
  // client sends it.
  HttpResult call(Person person, const std::string& method, const std::string& path,
                  const nlohmann::json& body = nullptr) const;

  // An environment of the company made by the owner ("public" or "private"), with each role
  // given to its person. Answers its record as the owner reads it.
  nlohmann::json make_environment(const std::string& visibility,
                                  const std::string& name = "Projeto");
  // Gives `person` a role in an environment, as its owner.
  void grant(int64_t environment_id, Person person, const std::string& role);
  // Runs every cell of the table on an environment of its own (make_environment) and reports
  // each status that differs, naming the operation, the visibility and the person.
  void expect_access(const std::vector<AccessRow>& rows,
                     const std::map<std::string, Operation>& operations);
  // Adds a new member to the company (plain "member" role) and answers them signed in.
  SignedIn add_company_member(const std::string& email, const std::string& name);

  ServiceProcess service_;
  Api api_{service_};

 protected:
  void SetUp() override;

 private:
  void join_company(int64_t company_id, int64_t user_id, const std::string& role);

  std::map<Person, SignedIn> people_;
  nlohmann::json company_;
  nlohmann::json other_company_;
};

}  // namespace tovu::testing
