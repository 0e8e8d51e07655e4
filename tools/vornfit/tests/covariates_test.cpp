// The covariates of the cases as a design: numbers as they are, other
// columns as dummies of their levels after the first in sorted order.
#include <gtest/gtest.h>

#include "data/covariates.h"
#include "test_files.h"

namespace vornfit {
namespace {

TEST(Covariates, NumbersStayAndCategoriesBecomeDummiesOfTheLevelsAfterTheFirst) {
  CovariateCoder coder("f.csv", {"age", "site"});
  const std::vector<std::vector<std::string>> cases{{"41", "b"}, {"NA", "a"}, {"2.5e1", "c"}, {"-3", "a"}, {"7", ""}};
  std::vector<bool> kept;
  for (const auto& f : cases) kept.push_back(coder.add(f));
  EXPECT_EQ(kept, (std::vector<bool>{true, false, true, true, false}));
  const CovariateDesign d = coder.design();
  EXPECT_EQ(d.names, (std::vector<std::string>{"age", "site=b", "site=c"}));
  EXPECT_EQ(d.rows, (std::vector<std::vector<double>>{{41, 1, 0}, {25, 0, 1}, {-3, 0, 0}}));
  EXPECT_EQ(d.terms, (std::vector<std::string>{"age", "site", "site"}));
  EXPECT_EQ(covariate_terms(d.names, {"age", "site"}), d.terms);
}

// A factor's dummies are found by the columns that made them, whatever
// their names hold; a design that does not follow the columns leaves each
// column its own.
TEST(MembershipWald, TheFactorsOfADesignAreTheColumnsThatMadeIt) {
  struct Case {
    std::vector<std::string> names, covariates, terms;
  };
  const std::vector<Case> cases{
      {{"age", "sex=M", "grade=2", "grade=3"}, {"age", "sex", "grade"}, {"age", "sex", "grade", "grade"}},
      {{"a=b=1", "a=b=2", "c"}, {"a=b", "c"}, {"a=b", "a=b", "c"}},
      {{"age", "sex=M"}, {}, {"age", "sex=M"}},
      {{"age", "sex=M"}, {"sex", "age"}, {"age", "sex=M"}},
  };
  for (const Case& c : cases) EXPECT_EQ(covariate_terms(c.names, c.covariates), c.terms) << c.names[0];
}

TEST(Covariates, AColumnThatCannotBeACovariateIsRefused) {
  struct Case {
    std::vector<std::string> values;
    std::string message;
  };
  std::vector<std::string> many;
  for (int k = 0; k < 51; ++k) many.push_back("level" + std::to_string(k));
  const std::vector<Case> cases{
      {{"3", "3", "3"}, "f.csv: --covariates: column \"x\" has one value in every case kept, which tells the classes nothing"},
      {many, "f.csv: --covariates: column \"x\" has 51 levels, more than the 50 a categorical covariate may have"}};
  for (const Case& c : cases) {
    CovariateCoder coder("f.csv", {"x"});
    for (const std::string& v : c.values) coder.add(std::vector<std::string>{v});
    EXPECT_EQ(testing::error_of([&] { coder.design(); }), c.message);
  }
}

}  // namespace
}  // namespace vornfit
